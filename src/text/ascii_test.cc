/*
 * Tests the ASCII helpers: only A to Z fold, in either character width; each byte widens to one
 * unit; and prefix and suffix checks work with and without case.
 */
#include "text/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(Ascii, FoldsOnlyTheTwentySixLetters) {
  // '@', '[', '`' and '{' sit just outside the letter ranges and must stay as they are, as must
  // non-ASCII bytes.
  EXPECT_EQ(LowerAscii(std::string("WinCMD.INI \xC3\x89@[`{")), "wincmd.ini \xC3\x89@[`{");
  EXPECT_EQ(LowerAscii(u'Z'), u'z');
  EXPECT_EQ(LowerAscii(u'\u00C9'), u'\u00C9');
  EXPECT_TRUE(EqualsIgnoringAsciiCase(std::u16string_view(u"Configuration"), u"CONFIGURATION"));
  // Only ASCII letters fold, so these two accented letters stay unequal.
  EXPECT_FALSE(EqualsIgnoringAsciiCase(std::u16string_view(u"\u00C9"), u"\u00E9"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("word/Document.xml", "word/document.xm"));
  EXPECT_TRUE(EqualsIgnoringAsciiCase("word/Document.xml", "WORD/document.XML"));
}

TEST(Ascii, WidensEachByteToOneUnit) {
  EXPECT_EQ(WidenAscii("deu"), u"deu");
  EXPECT_EQ(WidenAscii(""), u"");
  // WidenAscii goes through unsigned char, so a byte of 0xE9 becomes the unit 0x00E9 and not a
  // sign-extended value.
  EXPECT_EQ(WidenAscii("\xE9"), std::u16string(1, u'\u00E9'));
}

TEST(Ascii, PrefixesAndSuffixes) {
  EXPECT_TRUE(StartsWith("<?xml version", "<?xml"));
  EXPECT_FALSE(StartsWith("<?x", "<?xml"));
  // An empty prefix always matches.
  EXPECT_TRUE(StartsWith("anything", ""));
  const char buffer[] = "<!--x-->";
  EXPECT_TRUE(StartsWith(buffer, buffer + 4, "<!--"));
  // Only three bytes are in range, fewer than the prefix has.
  EXPECT_FALSE(StartsWith(buffer, buffer + 3, "<!--"));
  EXPECT_TRUE(EndsWith("C:\\x\\contplug.ini", "contplug.ini"));
  EXPECT_FALSE(EndsWith("ini", "contplug.ini"));
  EXPECT_TRUE(EndsWithIgnoringAsciiCase("Report.DOCX", ".docx"));
  // The size check comes before substr, so a text shorter than the suffix is simply false.
  EXPECT_FALSE(EndsWithIgnoringAsciiCase("docx", ".docx"));
  EXPECT_FALSE(EndsWithIgnoringAsciiCase("Report.docm", ".docx"));
}

}  // namespace
