// A document another program holds open without sharing is never replaced;
// an edited document keeps what belongs to the file rather than to its
// bytes (creation time, attributes), with the edit lock in place.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "platform/wide_path-win32.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"

namespace {

// Another handle holds the document open with share mode 0 while a string field and a
// multiple-choice field are set; each set must fail with ft_fileerror, and the file must end byte
// for byte as before, with no .tmp file beside it.
TEST(HeldOpenDocument, ChangesFailAndLeaveItAsItWas) {
  TempDir dir;
  const std::string path = dir.File("held.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>Before</dc:title>")}})));
  const std::string before = ReadFileBytes(path);
  std::wstring wide;
  ASSERT_TRUE(ToWide(path, &wide));
  // Share mode 0 refuses every other open of the file, for reading as well as writing, until
  // CloseHandle below releases it.
  HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  ClearDocumentCache();
  std::u16string name = U16(path);
  char16_t title[] = u"After";
  const char enabled[] = "Enabled";
  // The multiple-choice value goes in as plain char text, not UTF-16, so this exercises a second
  // value path besides ft_stringw.
  EXPECT_EQ(ContentSetValueW(name.c_str(), FIELD_TITLE, 0, ft_stringw, title, 0), ft_fileerror);
  EXPECT_EQ(ContentSetValueW(name.c_str(), FIELD_TRACK_CHANGES_ENABLED_DISABLED, 0, ft_multiplechoice,
                             const_cast<char*>(enabled), 0),
            ft_fileerror);
  CloseHandle(held);

  // Compared only after the handle is closed, since ReadFileBytes could not open the file while it
  // was held.
  EXPECT_EQ(ReadFileBytes(path), before);
  // The document still reads as an archive with the fixture's 4 entries, so the failed edits left
  // it intact.
  EXPECT_EQ(ListEntries(path).size(), 4u);
  WIN32_FIND_DATAW found;
  std::wstring pattern;
  ASSERT_TRUE(ToWide(dir.File("*.tmp"), &pattern));
  // Any match for *.tmp in the folder means a temporary copy outlived the failed edits.
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "no temporary file is left behind";
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

// 2001-02-03 04:05:06 UTC as a file time: far from any time a test runs at.
constexpr uint64_t kOldTime = 126256467060000000ull;

// Gives the document an old creation time plus the hidden and archive attributes, records which of
// these the system itself keeps, then edits and expects the kept ones to survive.
TEST(ReplacedDocument, KeepsItsCreationTimeAndAttributes) {
  TempDir dir;
  const std::string path = dir.File("kept.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>Before</dc:title>")}})));
  std::wstring wide;
  ASSERT_TRUE(ToWide(path, &wide));
  // FILE_WRITE_ATTRIBUTES is the only access SetFileTime needs on this handle.
  HANDLE handle = CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  FILETIME created;
  // FILETIME splits the 64-bit count into halves: the cast keeps the low 32 bits, and the shift by
  // 32 leaves the high ones.
  created.dwLowDateTime = static_cast<DWORD>(kOldTime);
  created.dwHighDateTime = static_cast<DWORD>(kOldTime >> 32);
  ASSERT_TRUE(SetFileTime(handle, &created, nullptr, nullptr));
  CloseHandle(handle);
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data));
  // Read back before any edit, so a value the system drops on its own is not blamed on the
  // replace.
  const bool timeKept =
      ((uint64_t{data.ftCreationTime.dwHighDateTime} << 32) | data.ftCreationTime.dwLowDateTime) == kOldTime;
  const bool hiddenKept = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  std::cout << "[ NOTE     ] this system keeps a creation time set by a program: " << (timeKept ? "yes" : "no")
            << "; the hidden attribute: " << (hiddenKept ? "yes" : "no") << "\n";

  ClearDocumentCache();
  std::u16string name = U16(path);
  char16_t title[] = u"After";
  ASSERT_EQ(ContentSetValueW(name.c_str(), FIELD_TITLE, 0, ft_stringw, title, 0), ft_setsuccess);

  ASSERT_TRUE(GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data));
  const uint64_t createdNow = (uint64_t{data.ftCreationTime.dwHighDateTime} << 32) | data.ftCreationTime.dwLowDateTime;
  // What the system itself cannot keep (Wine keeps neither on some file
  // systems) no replace can: those checks say so instead of failing.
  if (timeKept) {
    EXPECT_EQ(createdNow, kOldTime);
  }
  if (hiddenKept) {
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
  }
  // The archive attribute is checked on every system, whatever the note above reported.
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE);
  if (!timeKept || !hiddenKept) {
    // The skip comes after the checks, so the ones that could run still count.
    GTEST_SKIP() << "this system cannot keep " << (timeKept ? "" : "a creation time set by a program ")
                 << (hiddenKept ? "" : "the hidden attribute ") << "even without an edit: only the rest was checked";
  }
  // The new bytes are there, and nothing beside them.
  ClearDocumentCache();
  // sizeof value is 128 bytes, twice the 64 UTF-16 units, and that byte size is what
  // ContentGetValueW is given.
  char16_t value[64] = {};
  EXPECT_EQ(ContentGetValueW(name.c_str(), FIELD_TITLE, 0, value, sizeof value, 0), ft_stringw);
  EXPECT_EQ(std::u16string(value), u"After");
  // Exactly one entry: the replace left no temporary file behind.
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"kept.docx"});
}

TEST(LinkedDocument, ALinkStaysALinkAndItsTargetIsEdited) {
  TempDir dir;
  const std::string target = dir.File("target.docx");
  const std::string link = dir.File("link.docx");
  ASSERT_TRUE(WriteDocx(target, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>Before</dc:title>")}})));
  std::wstring wideTarget, wideLink;
  ASSERT_TRUE(ToWide(target, &wideTarget));
  ASSERT_TRUE(ToWide(link, &wideLink));
  // 2: SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE (developer mode).
  if (!CreateSymbolicLinkW(wideLink.c_str(), wideTarget.c_str(), 2)) {
    GTEST_SKIP() << "this system makes no symbolic links for this user (error " << GetLastError() << ")";
  }
  // Opening through the link shows that it resolves; a link that cannot be opened through would
  // make a failed edit meaningless.
  HANDLE through = CreateFileW(wideLink.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (through == INVALID_HANDLE_VALUE) {
    GTEST_SKIP() << "this system makes a symbolic link it cannot open through (error " << GetLastError() << ")";
  }
  CloseHandle(through);
  ClearDocumentCache();
  std::u16string name = U16(link);
  char16_t title[] = u"After";
  ASSERT_EQ(ContentSetValueW(name.c_str(), FIELD_TITLE, 0, ft_stringw, title, 0), ft_setsuccess);
  // The link path still carries the reparse-point attribute, so the edit did not replace the link
  // with a plain file.
  EXPECT_TRUE(GetFileAttributesW(wideLink.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  ClearDocumentCache();
  char16_t value[64] = {};
  // Read through the target's own path: the edit must have reached the file the link names.
  EXPECT_EQ(ContentGetValueW(U16(target).c_str(), FIELD_TITLE, 0, value, sizeof value, 0), ft_stringw);
  EXPECT_EQ(std::u16string(value), u"After");
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"link.docx", "target.docx"}));
}

}  // namespace
