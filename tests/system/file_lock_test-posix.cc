// Two processes editing different fields of one document at the same moment
// both keep their change: the second waits for the first one's lock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "contract/host_interface.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"
#include "support/host_fields.h"
#include "support/host_test_support.h"

namespace {

// A child that edits once the start pipe closes; its exit code says whether
// the edit succeeded.
pid_t StartEditor(const int startPipe[2], const std::string& path, int field, const std::string& text) {
  pid_t child = fork();
  if (child == 0) {
    close(startPipe[1]);  // else the pipe never closes
    char byte;
    while (read(startPipe[0], &byte, 1) > 0) {
    }
    _exit(SetTextFieldAsHost(path, field, text) == ft_setsuccess ? 0 : 1);
  }
  return child;
}

bool EndedWell(pid_t child) {
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileLockProcesses, TwoProcessesEditingOneDocumentKeepBothChanges) {
  TempDir logs;
  host_test::ScopedLogFolder logFolder(logs.path());
  TempDir dir;
  const std::string path = dir.File("r.docx");
  ASSERT_TRUE(
      WriteDocx(path, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>T</dc:title><dc:subject>S</dc:subject>")}})));
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string title = "T" + std::to_string(round);
    const std::string subject = "S" + std::to_string(round);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t a = StartEditor(start, path, FIELD_TITLE, title);
    pid_t b = StartEditor(start, path, FIELD_SUBJECT, subject);
    close(start[0]);
    close(start[1]);  // both go
    EXPECT_TRUE(EndedWell(a));
    EXPECT_TRUE(EndedWell(b));
    ASSERT_EQ(TextFieldAsHost(path, FIELD_TITLE), title);
    ASSERT_EQ(TextFieldAsHost(path, FIELD_SUBJECT), subject);
  }
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"r.docx"});
}

}  // namespace
