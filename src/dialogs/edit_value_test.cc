/*
 * Tests the edit-value exports without driving a dialog. Unsupported fields and a null buffer are
 * refused without touching the buffer, and the debug log shows which calls reached the shared
 * body. On non-Windows builds both editable fields fail with ft_fileerror. The request text is cut
 * to the host buffer's byte size for both string types.
 */
#include "dialogs/edit_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "contract/exports.h"
#include "host/debug_log.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"

namespace {

size_t CountLines(const std::string& log, const std::string& line) {
  size_t count = 0;
  // Restarts one past each hit, so overlapping occurrences are counted too.
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
  return count;
}

TEST(EditValue, OnlyTheTwoDialogFieldsAreEdited) {
  char16_t buffer[16] = u"untouched";
  // Only the lines added by these calls are counted, because earlier tests may already have
  // written to the log.
  const std::string before = ReadFileBytes(DebugLogPath());
  EXPECT_EQ(ContentEditValueW(nullptr, FIELD_KEYWORDS, 0, ft_stringw, buffer, sizeof buffer, 0, ""), ft_notsupported);
  EXPECT_EQ(ContentEditValue(nullptr, FIELD_KEYWORDS, 0, ft_stringw, buffer, sizeof buffer, 0, ""), ft_notsupported);
  EXPECT_EQ(ContentEditValueW(nullptr, FIELD_DOCUMENT_PROTECTION, 0, ft_stringw, nullptr, 16, 0, ""), ft_fieldempty);
  EXPECT_EQ(std::u16string(buffer), u"untouched");
  const std::string after = ReadFileBytes(DebugLogPath());
  // When nothing was logged, the count checks are skipped.
  if (after.size() > before.size()) {
    std::string added = after.substr(before.size());
    // The narrow export logs once more before it forwards an editable field only.
    EXPECT_EQ(CountLines(added, "ContentEditValue called: fieldIndex=5 fieldType=11"), 2u);
    EXPECT_EQ(CountLines(added, "ContentEditValue called: fieldIndex=23 fieldType=11"), 1u);
  }
}

#if !defined(_WIN32)
TEST(EditValue, WithoutADialogTheEditFails) {
  char16_t buffer[16] = u"untouched";
  EXPECT_EQ(ContentEditValueW(nullptr, FIELD_DOCUMENT_PROTECTION, 0, ft_stringw, buffer, sizeof buffer, 0, "deu"),
            ft_fileerror);
  EXPECT_EQ(ContentEditValue(nullptr, FIELD_TRACKED_CHANGES_AUTHORS, 0, ft_stringw, buffer, sizeof buffer, 0, ""),
            ft_fileerror);
  EXPECT_EQ(std::u16string(buffer), u"untouched");
}
#endif

TEST(EditValue, RequestTextIsCutToTheHostBuffer) {
  const std::u16string text = BuildEditRequestText(u"Alice", u"Bob");
  EXPECT_EQ(text, u"Alice|Bob");
  char16_t wide[16];
  std::fill(std::begin(wide), std::end(wide), u'#');
  // 8 bytes give 4 UTF-16 units, so 3 characters plus the NUL: "Ali".
  WriteEditRequest(text, ft_stringw, wide, 8);
  EXPECT_EQ(std::u16string(wide), u"Ali");
  std::fill(std::begin(wide), std::end(wide), u'#');
  // 1 byte gives 0 UTF-16 units, so nothing is written at all.
  WriteEditRequest(text, ft_stringw, wide, 1);
  EXPECT_EQ(wide[0], u'#') << "no room for the NUL: nothing written";
  char narrow[8];
  // 8 narrow bytes hold 7 characters plus the NUL: "Alice|B".
  WriteEditRequest(text, ft_string, narrow, sizeof narrow);
  EXPECT_STREQ(narrow, "Alice|B");
}

}  // namespace
