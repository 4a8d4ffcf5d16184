/*
 * Checks ReadProfileString against one ini text and one UTF-16 file on every platform, and against
 * UTF-8 files on POSIX only, each test writing its file into a fresh temporary folder. The
 * expected values follow the Win32 profile reader's rules: blanks trimmed, one pair of quotes
 * dropped, the first section and key of a name winning, and the result cut to capacity - 1
 * characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"
#include "text/text_codec.h"

namespace {

// The second [first] header repeats the first section's name in other case, so Other must not be
// found; [Second] uses bare LF line ends and its last line has none.
const char kIni[] =
    "; settings of a test\r\n"
    "[First]\r\n"
    "Plain=value\r\n"
    "  Spaced   =   padded value   \r\n"
    "Quoted=\"  inside quotes  \"\r\n"
    "Single='single'\r\n"
    "Inner=say \"hi\" now\r\n"
    "Empty=\r\n"
    "MIXEDcase=Mixed\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    ";Hidden=from a comment\r\n"
    "NoEquals\r\n"
    "\r\n"
    "[first]\r\n"
    "Other=in the second section of that name\r\n"
    "[Second]\n"
    "Key=two\n"
    "Last=no line end";

struct ProfileCase {
  const char16_t* section;
  const char16_t* key;
  // Buffer size in characters including the terminator; results hold at most capacity - 1.
  size_t capacity;
  std::u16string expected;
};

TEST(ReadProfileString, FollowsTheRulesOfTheWindowsReader) {
  TempDir dir;
  const std::string path = dir.File("test.ini");
  ASSERT_TRUE(WriteFileBytes(path, std::string(kIni)));
  // Quotes go before the cut, so Quoted at capacity 5 keeps four characters of "  inside quotes
  // ", that is "  in"; the fallback is cut as well, "(none)" at 4 giving "(no", and capacity 1
  // leaves nothing.
  const ProfileCase cases[] = {
      {u"First", u"Plain", 260, u"value"},
      {u"FIRST", u"plain", 260, u"value"},
      {u"First", u"mixedCase", 260, u"Mixed"},
      {u"First", u"Spaced", 260, u"padded value"},
      {u"First", u"Quoted", 260, u"  inside quotes  "},
      {u"First", u"Single", 260, u"single"},
      {u"First", u"Inner", 260, u"say \"hi\" now"},
      {u"First", u"Empty", 260, u""},
      {u"First", u"Dup", 260, u"first"},
      {u"First", u"Hidden", 260, u"(none)"},
      {u"First", u"NoEquals", 260, u"(none)"},
      {u"First", u"Other", 260, u"(none)"},
      {u"Second", u"Key", 260, u"two"},
      {u"Second", u"Last", 260, u"no line end"},
      {u"Second", u"Plain", 260, u"(none)"},
      {u"Third", u"Key", 260, u"(none)"},
      {u"First", u"Plain", 4, u"val"},
      {u"First", u"Plain", 6, u"value"},
      {u"First", u"Quoted", 5, u"  in"},
      {u"Third", u"Key", 4, u"(no"},
      {u"First", u"Plain", 1, u""},
  };
  for (const ProfileCase& c : cases) {
    EXPECT_EQ(ReadProfileString(path, c.section, c.key, u"(none)", c.capacity), c.expected)
        << "[" << WideToUtf8(c.section) << "] " << WideToUtf8(c.key) << " capacity " << c.capacity;
  }
}

TEST(ReadProfileString, GivesTheFallbackForAMissingFile) {
  TempDir dir;
  EXPECT_EQ(ReadProfileString(dir.File("missing.ini"), u"A", u"B", u"fallback", 260), u"fallback");
  // The fallback is cut like a value: capacity 5 keeps "fall".
  EXPECT_EQ(ReadProfileString(dir.File("missing.ini"), u"A", u"B", u"fallback", 5), u"fall");
  EXPECT_EQ(ReadProfileString(dir.File("missing.ini"), u"A", u"B", u"", 260), u"");
}

TEST(ReadProfileString, ReadsUtf16WithAByteOrderMark) {
  TempDir dir;
  const std::string path = dir.File("wide.ini");
  ASSERT_TRUE(WriteFileBytes(
      path, host_test::Utf16LeFile("[rus]\r\nCancel=Отмена\r\nGröße=  groß  \r\n[deu]\r\nCancel=Abbrechen\r\n")));
  // Sections and keys match regardless of ASCII case, and "  groß  " loses its surrounding blanks.
  EXPECT_EQ(ReadProfileString(path, u"RUS", u"cancel", u"", 260), u"Отмена");
  EXPECT_EQ(ReadProfileString(path, u"rus", u"Größe", u"", 260), u"groß");
  EXPECT_EQ(ReadProfileString(path, u"deu", u"Cancel", u"", 260), u"Abbrechen");
  EXPECT_EQ(ReadProfileString(path, u"deu", u"OK", u"OK", 260), u"OK");
}

#if !defined(_WIN32)
// Windows reads a file without a byte order mark in the ANSI code page; the
// POSIX reader takes UTF-8, with or without the mark.
TEST(ReadProfileString, ReadsUtf8WithOrWithoutAByteOrderMark) {
  TempDir dir;
  const std::string text = "[pol]\nError=Błąd\n";
  ASSERT_TRUE(WriteFileBytes(dir.File("plain.ini"), text));
  ASSERT_TRUE(WriteFileBytes(dir.File("marked.ini"), "\xEF\xBB\xBF" + text));
  EXPECT_EQ(ReadProfileString(dir.File("plain.ini"), u"pol", u"Error", u"", 260), u"Błąd");
  EXPECT_EQ(ReadProfileString(dir.File("marked.ini"), u"pol", u"Error", u"", 260), u"Błąd");
}

// Broken sequences follow the codec's one rule: a U+FFFD for each byte of an
// overlong form, one for a sequence cut short; the line goes on after them.
TEST(ReadProfileString, ReplacesBrokenUtf8AsTheCodecDoes) {
  TempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("broken.ini"),
                             "[pol]\nError=a\xC0\xAF"
                             "b\xE2\x82 c\nNext=d\n"));
  // \xC0\xAF is an overlong form giving two U+FFFD, \xE2\x82 is cut short giving one, and the next
  // line is still read.
  EXPECT_EQ(ReadProfileString(dir.File("broken.ini"), u"pol", u"Error", u"", 260), u"a\uFFFD\uFFFDb\uFFFD c");
  EXPECT_EQ(ReadProfileString(dir.File("broken.ini"), u"pol", u"Next", u"", 260), u"d");
}
#endif

}  // namespace
