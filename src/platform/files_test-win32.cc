// A document another program holds open without sharing is never replaced.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "analysis/document_cache.h"
#include "platform/wide_path-win32.h"
#include "plugin/exports.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"

namespace {

TEST(HeldOpenDocument, ChangesFailAndLeaveItAsItWas) {
  TempDir dir;
  const std::string path = dir.File("held.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>Before</dc:title>")}})));
  const std::string before = ReadFileBytes(path);
  std::wstring wide;
  ASSERT_TRUE(ToWide(path, &wide));
  // Share mode 0 lets no other handle read, write or delete the file while this one is open, so
  // the editor's own opens of the document fail.
  HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  ClearDocumentCache();
  std::u16string name = U16(path);
  char16_t title[] = u"After";
  const char enabled[] = "Enabled";
  // A text field and a multiple-choice field are both tried; each must report ft_fileerror rather
  // than a partial success.
  EXPECT_EQ(ContentSetValueW(name.c_str(), FIELD_TITLE, 0, ft_stringw, title, 0), ft_fileerror);
  EXPECT_EQ(ContentSetValueW(name.c_str(), FIELD_TRACK_CHANGES_ENABLED_DISABLED, 0, ft_multiplechoice,
                             const_cast<char*>(enabled), 0),
            ft_fileerror);
  // The handle is closed before the checks, or the test's own reads of the file would be refused
  // too.
  CloseHandle(held);

  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(ListEntries(path).size(), 4u);
  WIN32_FIND_DATAW found;
  std::wstring pattern;
  // Any file matching *.tmp in the folder means a failed edit left its temporary copy behind.
  ASSERT_TRUE(ToWide(dir.File("*.tmp"), &pattern));
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "no temporary file is left behind";
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

}  // namespace
