/*
 * Drives both value exports end to end against a small .docx written afresh for each test. The
 * tests check every delivered type, the different buffer rules of wide and narrow text, date
 * units, and the empty result for input that names no usable document. SetUp and TearDown both
 * clear the document cache, so no test reads a parse left by another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"

namespace {

class ValueRetrieval : public ::testing::Test {
 protected:
  void SetUp() override {
    // This clear comes before writing the file, so values come from the document just written and
    // not from a cached earlier parse.
    ClearDocumentCache();
    ASSERT_TRUE(WriteDocx(
        path_, DocxWith({
                   {"docProps/core.xml", CoreXml("<dc:title>Quarterly report</dc:title>"
                                                 "<dc:creator>\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0 Caf\xC3\xA9</dc:creator>"
                                                 "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2019-03-05T11:22:33Z"
                                                 "</dcterms:created>")},
                   {"docProps/app.xml", AppXml("<Pages>0</Pages><Words>42</Words>")},
                   {"word/settings.xml", SettingsXml("<w:trackRevisions/><w:linkStyles/>")},
               })));
  }
  void TearDown() override { ClearDocumentCache(); }

  int Wide(int field, int unit, void* buffer, int maxlen) {
    return ContentGetValueW(widePath_.c_str(), field, unit, buffer, maxlen, 0);
  }
  int Narrow(int field, int unit, void* buffer, int maxlen) {
    return ContentGetValue(path_.c_str(), field, unit, buffer, maxlen, 0);
  }

  // Declaration order matters here: path_ is built from dir_ and widePath_ from path_, and members
  // are initialised in the order they are declared.
  TempDir dir_;
  std::string path_ = dir_.File("report.docx");
  std::u16string widePath_ = U16(path_);
};

TEST_F(ValueRetrieval, WideTextIsCutToTheBufferNarrowTextIsAllOrNothing) {
  char16_t wide[64];
  // sizeof wide is 128 bytes, which is 64 UTF-16 units.
  EXPECT_EQ(Wide(FIELD_TITLE, 0, wide, sizeof wide), ft_stringw);
  EXPECT_EQ(std::u16string(wide), u"Quarterly report");
  // Eight bytes give four units, and one of them holds the NUL, so three characters show: "Qua".
  EXPECT_EQ(Wide(FIELD_TITLE, 0, wide, 8), ft_stringw);
  EXPECT_EQ(std::u16string(wide), u"Qua");
  // One byte is zero units of room, so there is not even space for the NUL, and the result is
  // empty.
  EXPECT_EQ(Wide(FIELD_TITLE, 0, wide, 1), ft_fieldempty);

  char narrow[64];
  // The title is 16 bytes and needs 17 with its NUL. With 8 the narrow form gives nothing, and
  // with 17 it fits exactly.
  EXPECT_EQ(Narrow(FIELD_TITLE, 0, narrow, 8), ft_fieldempty);
  EXPECT_EQ(Narrow(FIELD_TITLE, 0, narrow, 17), ft_string);
  EXPECT_STREQ(narrow, "Quarterly report");
}

TEST_F(ValueRetrieval, TextOutsideTheNarrowCodePage) {
  char16_t wide[64];
  ASSERT_EQ(Wide(FIELD_AUTHOR, 0, wide, sizeof wide), ft_stringw);
  EXPECT_EQ(std::u16string(wide), u"\u0410\u043D\u043D\u0430 Caf\u00E9");
  char narrow[64];
  // The narrow text goes through the platform's narrow encoding, so its expected bytes differ by
  // platform.
  ASSERT_EQ(Narrow(FIELD_AUTHOR, 0, narrow, sizeof narrow), ft_string);
#if defined(_WIN32)
  // Code page 1252 lacks Cyrillic: those letters become its default character.
  EXPECT_STREQ(narrow, "???? Caf\xE9");
#else
  EXPECT_STREQ(narrow, "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0 Caf\xC3\xA9");
#endif
}

TEST_F(ValueRetrieval, NumbersBooleansAndChoices) {
  int32_t number = -1;
  EXPECT_EQ(Wide(FIELD_REVISION_NUMBER, 0, &number, sizeof number), ft_numeric_32);
  EXPECT_EQ(number, 0);
  // The fixture states a page count of 0 and gets no value, while the absent revision number and
  // comments give 0.
  EXPECT_EQ(Wide(FIELD_PAGES, 0, &number, sizeof number), ft_fieldempty);
  EXPECT_EQ(Wide(FIELD_WORDS, 0, &number, sizeof number), ft_numeric_32);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(Wide(FIELD_NUMBER_OF_COMMENTS, 0, &number, sizeof number), ft_numeric_32);
  EXPECT_EQ(number, 0);

  unsigned char flag[8];
  // The 0xEE fill shows that the boolean really wrote its four zero bytes.
  std::memset(flag, 0xEE, sizeof flag);
  EXPECT_EQ(Wide(FIELD_COMPATIBILITY_MODE, 0, flag, sizeof flag), ft_boolean);
  EXPECT_EQ(std::memcmp(flag, "\0\0\0\0", 4), 0);

  char choice[64];
  // Choices are written as narrow text by both exports, so the same char buffer works for each.
  EXPECT_EQ(Wide(FIELD_TRACK_CHANGES_ENABLED_DISABLED, 0, choice, sizeof choice), ft_multiplechoice);
  EXPECT_STREQ(choice, "Enabled");
  EXPECT_EQ(Narrow(FIELD_TRACK_CHANGES_ENABLED_DISABLED, 0, choice, sizeof choice), ft_multiplechoice);
  EXPECT_STREQ(choice, "Enabled");
  EXPECT_EQ(Wide(FIELD_AUTO_UPDATE_STYLES, 0, choice, sizeof choice), ft_multiplechoice);
  EXPECT_STREQ(choice, "Yes");
  EXPECT_EQ(Wide(FIELD_ANONYMISATION, 0, choice, sizeof choice), ft_multiplechoice);
  EXPECT_STREQ(choice, "No");
}

TEST_F(ValueRetrieval, DatesAsFileTimesOrDisplayText) {
  // Unit 0 delivers a file time, the 64-bit count split into low and high 32-bit halves.
  HostFileTime ft{};
  ASSERT_EQ(Wide(FIELD_CREATED, 0, &ft, sizeof ft), ft_datetime);
  // 2019-03-05T11:22:33Z in 100 ns units since 1601.
  uint64_t value = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  EXPECT_EQ(value, 131962585530000000ull);

  char16_t wide[64];
  // Other units ask for display text. Unit 4 gives the year, unit 10 gives a ten-character text,
  // and unit 13 gives no value.
  ASSERT_EQ(Wide(FIELD_CREATED, 4, wide, sizeof wide), ft_stringw);
  EXPECT_EQ(std::u16string(wide), u"2019");
  ASSERT_EQ(Wide(FIELD_CREATED, 10, wide, sizeof wide), ft_stringw);
  EXPECT_EQ(std::u16string(wide).size(), 10u);
  EXPECT_EQ(Wide(FIELD_CREATED, 13, wide, sizeof wide), ft_fieldempty);
  char narrow[64];
  ASSERT_EQ(Narrow(FIELD_CREATED, 10, narrow, sizeof narrow), ft_string);
  EXPECT_EQ(std::strlen(narrow), 10u);
  // Five bytes cannot hold ten characters plus the NUL, and narrow text is never cut, so the
  // result is empty.
  EXPECT_EQ(Narrow(FIELD_CREATED, 10, narrow, 5), ft_fieldempty);
  // The fixture has no modified date.
  EXPECT_EQ(Wide(FIELD_MODIFIED, 0, &ft, sizeof ft), ft_fieldempty);
}

TEST_F(ValueRetrieval, WhatIsNoDocumentHasNoValues) {
  char16_t wide[64];
  // A null name is refused by both exports before any evaluation.
  EXPECT_EQ(ContentGetValueW(nullptr, FIELD_TITLE, 0, wide, sizeof wide, 0), ft_fieldempty);
  EXPECT_EQ(ContentGetValue(nullptr, FIELD_TITLE, 0, wide, sizeof wide, 0), ft_fieldempty);
  EXPECT_EQ(ContentGetValueW(U16(dir_.File("missing.docx")).c_str(), FIELD_TITLE, 0, wide, sizeof wide, 0),
            ft_fieldempty);
  // Field indexes 34 and -1 give an empty result rather than a crash.
  EXPECT_EQ(Wide(34, 0, wide, sizeof wide), ft_fieldempty);
  EXPECT_EQ(Wide(-1, 0, wide, sizeof wide), ft_fieldempty);
  // The same bytes under another extension give no value, so the name decides whether the file is
  // read at all.
  const std::string other = dir_.File("report.xlsx");
  ASSERT_TRUE(WriteFileBytes(other, ReadFileBytes(path_)));
  EXPECT_EQ(ContentGetValue(other.c_str(), FIELD_TITLE, 0, wide, sizeof wide, 0), ft_fieldempty);
}

// A text far longer than the buffer: only its start is converted, and the
// cut still never splits a surrogate pair.
TEST_F(ValueRetrieval, LongTextsAreCutWithoutConvertingThemWhole) {
  // Four megabytes of 'x' after the pair: the wide path converts only four bytes per unit of room,
  // never the whole title.
  constexpr size_t kTitleSize = 4u * 1024 * 1024;
  const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E, a surrogate pair in UTF-16
  const std::string path = dir_.File("long.docx");
  ASSERT_TRUE(
      WriteDocx(path, DocxWith({{"docProps/core.xml",
                                 CoreXml("<dc:title>ab" + clef + std::string(kTitleSize, 'x') + "</dc:title>")}})));
  const std::u16string wide = U16(path);
  // With room of r units, at most r-1 are shown. At maxlen 8 there is room for 4 units, so 3 would
  // show, but the third is the pair's high half and is dropped, leaving "ab". At maxlen 10, 4
  // units show, which is the whole pair.
  const struct {
    int maxlen;
    std::u16string shown;
  } cuts[] = {
      {2, u""}, {6, u"ab"}, {8, u"ab"}, {10, u"ab\U0001D11E"}, {12, u"ab\U0001D11Ex"},
  };
  for (const auto& cut : cuts) {
    // Eight units is 16 bytes, more than any maxlen tried, so a write past maxlen would not
    // overrun the array.
    char16_t buffer[8];
    ASSERT_EQ(ContentGetValueW(wide.c_str(), FIELD_TITLE, 0, buffer, cut.maxlen, 0), ft_stringw) << cut.maxlen;
    EXPECT_EQ(std::u16string(buffer), cut.shown) << cut.maxlen;
  }
  char narrow[64];
  // A title over four megabytes is more than four bytes per byte of the 64-byte room, so it is
  // refused before any conversion.
  EXPECT_EQ(ContentGetValue(path.c_str(), FIELD_TITLE, 0, narrow, sizeof narrow, 0), ft_fieldempty);
}

TEST_F(ValueRetrieval, NamesOutsideTheAnsiCodePageOpenNormally) {
  // The wide export turns the name into UTF-8 with ToPackagePath, so non-ASCII characters do not
  // block opening the file.
  const std::string unusual = dir_.File("\xE6\x97\xA5\xE6\x9C\xAC \xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.docx");
  ASSERT_TRUE(WriteFileBytes(unusual, ReadFileBytes(path_)));
  char16_t wide[64];
  ASSERT_EQ(ContentGetValueW(U16(unusual).c_str(), FIELD_TITLE, 0, wide, sizeof wide, 0), ft_stringw);
  EXPECT_EQ(std::u16string(wide), u"Quarterly report");
}

}  // namespace
