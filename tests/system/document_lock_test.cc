// Two editors of one document never lose one another's change: threads of
// one process wait for each other, and an editor that finds the document
// held for longer than the bound gives up and changes nothing.
#include "package/document_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "contract/host_interface.h"
#include "platform/platform.h"
#include "platform/test_control.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"
#include "support/host_fields.h"
#include "support/host_test_support.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Each test starts from a fresh package with title T and subject S, and an empty cache.
class DocumentLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("r.docx");
    ASSERT_TRUE(WriteDocx(
        path_, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>T</dc:title><dc:subject>S</dc:subject>")}})));
    ClearDocumentCache();
  }
  void TearDown() override {
    // The wait bound is changed through a free function, so the default is restored here and later
    // tests do not inherit a shortened bound.
    SetDocumentLockWait(kDocumentLockWaitMilliseconds);
    ClearDocumentCache();
  }
  TempDir logs_;
  host_test::ScopedLogFolder logFolder_{logs_.path()};
  TempDir dir_;
  std::string path_;
};

TEST_F(DocumentLockTest, TwoThreadsEditingOneDocumentKeepBothChanges) {
  // Fifty rounds vary how the two threads interleave.
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string title = "T" + std::to_string(round);
    const std::string subject = "S" + std::to_string(round);
    std::atomic<bool> go{false};
    int titleResult = -1;
    int subjectResult = -1;
    // Both threads spin on go, so their sets start as close together as possible.
    std::thread a([&] {
      while (!go) std::this_thread::yield();
      titleResult = SetTextFieldAsHost(path_, FIELD_TITLE, title);
    });
    std::thread b([&] {
      while (!go) std::this_thread::yield();
      subjectResult = SetTextFieldAsHost(path_, FIELD_SUBJECT, subject);
    });
    go = true;
    a.join();
    b.join();
    ASSERT_EQ(titleResult, ft_setsuccess);
    ASSERT_EQ(subjectResult, ft_setsuccess);
    // Both new values must be on disk. A set that rewrote the package from a copy read before the
    // other set finished would undo that other change.
    ASSERT_EQ(TextFieldAsHost(path_, FIELD_TITLE), title);
    ASSERT_EQ(TextFieldAsHost(path_, FIELD_SUBJECT), subject);
  }
  // No temporary or leftover file remains beside the document.
  EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"r.docx"});
}

TEST_F(DocumentLockTest, AnEditorWaitsForTheHolderAndGivesUpAfterTheBound) {
  const std::string before = ReadFileBytes(path_);
  std::string resolved = path_;
  DocumentEditLock held;
  // Held here so that the set below finds the document already taken.
  ASSERT_TRUE(held.Acquire(&resolved));

  // Held past the bound: refused, nothing changed.
  SetDocumentLockWait(300);
  Clock::time_point start = Clock::now();
  EXPECT_EQ(SetTextFieldAsHost(path_, FIELD_TITLE, "Refused"), ft_fileerror);
  // The refusal comes only after the whole bound has passed.
  EXPECT_GE(Clock::now() - start, milliseconds(300));
  EXPECT_TRUE(ReadFileBytes(path_) == before);
  EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"r.docx"});

  // Released while the editor waits: it goes ahead then.
  SetDocumentLockWait(kDocumentLockWaitMilliseconds);
  // The holder releases the lock 300 ms later, well inside the default bound.
  std::thread release([&] {
    std::this_thread::sleep_for(milliseconds(300));
    held.Release();
  });
  start = Clock::now();
  EXPECT_EQ(SetTextFieldAsHost(path_, FIELD_TITLE, "Waited"), ft_setsuccess);
  // 250 rather than 300 leaves room for timer slack.
  EXPECT_GE(Clock::now() - start, milliseconds(250));
  release.join();
  EXPECT_EQ(TextFieldAsHost(path_, FIELD_TITLE), "Waited");
}

}  // namespace
