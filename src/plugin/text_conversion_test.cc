/*
 * Tests the UTF-8 and UTF-16 codec as the plug-in header brings it, the conversion of the host's
 * UTF-16 file names to package paths, and the choice-field lookups. The codec replaces bad input,
 * but ToPackagePath refuses it, and the tests pin both behaviours.
 */
#include "plugin/text_conversion.h"

#include <gtest/gtest.h>

#include "plugin/choices.h"
#include "plugin/field_catalogue.h"

namespace {

TEST(TextConversion, Utf8AndUtf16RoundTrip) {
  const std::string samples[] = {"", "plain", "caf\xC3\xA9", "\xD0\x9F\xD1\x80\xD0\xB8", "\xF0\x9F\x98\x80 emoji",
                                 "\xE2\x82\xAC 5"};
  for (const std::string& s : samples) {
    std::u16string wide;
    ASSERT_TRUE(Utf8ToWide(s, &wide));
    EXPECT_EQ(WideToUtf8(wide), s);
  }
  // A four-byte UTF-8 sequence comes out as a high and a low surrogate, two UTF-16 units for one
  // character.
  std::u16string wide;
  Utf8ToWide("\xF0\x9F\x98\x80", &wide);
  EXPECT_EQ(wide, std::u16string({0xD83D, 0xDE00}));
}

TEST(TextConversion, InvalidInputIsReplacedNotRejected) {
  std::u16string wide;
  // The literal is split so that the hex escape cannot absorb the following 'b'. Each bad byte,
  // including a lead byte with nothing after it, becomes exactly one replacement unit.
  ASSERT_TRUE(Utf8ToWide("a\xFF" "b\xC3", &wide));
  EXPECT_EQ(wide, std::u16string({u'a', 0xFFFD, u'b', 0xFFFD}));
  // Utf8ToWide reads its input through c_str(), so conversion stops at the first NUL and the "cd"
  // after it is dropped.
  ASSERT_TRUE(Utf8ToWide(std::string("ab\0cd", 5), &wide));
  EXPECT_EQ(wide, u"ab");
  // A lone low surrogate is replaced on the way to UTF-8, not passed through.
  EXPECT_EQ(WideToUtf8(std::u16string({u'x', 0xDC00})), "x\xEF\xBF\xBD");
}

TEST(TextConversion, PackagePathIsUtf8OfTheHostName) {
  std::string path;
  EXPECT_FALSE(ToPackagePath(nullptr, &path));
  // ASCII, including the backslashes, is copied byte for byte, and each other character gets its
  // UTF-8 bytes.
  ASSERT_TRUE(ToPackagePath(u"C:\\Docs\\\u00FCbersicht \u65E5\u672C.docx", &path));
  EXPECT_EQ(path, "C:\\Docs\\\xC3\xBC" "bersicht \xE6\x97\xA5\xE6\x9C\xAC.docx");
  // A high surrogate followed by '.' is no pair. ToPackagePath then fails rather than replacing
  // it, unlike the codec.
  const char16_t lone[] = {u'a', 0xD800, u'.', 0};
  EXPECT_FALSE(ToPackagePath(lone, &path));
}

TEST(Choices, TextsOfEachChoiceField) {
  EXPECT_STREQ(ChoiceText(FIELD_AUTO_UPDATE_STYLES, 0), "Yes");
  EXPECT_STREQ(ChoiceText(FIELD_AUTO_UPDATE_STYLES, 7), "No");
  EXPECT_STREQ(ChoiceText(FIELD_ANONYMISATION, 0), "No");
  EXPECT_STREQ(ChoiceText(FIELD_ANONYMISATION, 3), "Personal information, Date and time");
  EXPECT_STREQ(ChoiceText(FIELD_ANONYMISATION, 9), "No");
  EXPECT_STREQ(ChoiceText(FIELD_TRACK_CHANGES_ENABLED_DISABLED, 1), "Disabled");
  // A field without choices gives an empty text, never a null pointer.
  EXPECT_STREQ(ChoiceText(FIELD_TITLE, 0), "");
}

TEST(Choices, IndexFromTextOrNumber) {
  const char dateAndTime[] = "Date and time";
  const char enabled[] = "Enabled";
  const char other[] = "Maybe";
  // The same void* argument carries either a pointer to the choice text or a small number cast to
  // a pointer. The expectations pin the index each form gives, with -1 for no match.
  EXPECT_EQ(ChoiceIndex(FIELD_ANONYMISATION, dateAndTime, 4), 2);
  EXPECT_EQ(ChoiceIndex(FIELD_ANONYMISATION, reinterpret_cast<void*>(4), 4), 3);
  EXPECT_EQ(ChoiceIndex(FIELD_ANONYMISATION, reinterpret_cast<void*>(5), 4), -1);
  EXPECT_EQ(ChoiceIndex(FIELD_ANONYMISATION, reinterpret_cast<void*>(1), 4), 1);
  EXPECT_EQ(ChoiceIndex(FIELD_AUTO_UPDATE_STYLES, enabled, 2), -1);
  EXPECT_EQ(ChoiceIndex(FIELD_TRACK_CHANGES_ENABLED_DISABLED, enabled, 2), 0);
  EXPECT_EQ(ChoiceIndex(FIELD_TRACK_CHANGES_ENABLED_DISABLED, other, 2), -1);
  EXPECT_EQ(ChoiceIndex(FIELD_TRACK_CHANGES_ENABLED_DISABLED, nullptr, 2), -1);
  // A small integer value is not taken as text, so it resolves to null, while a real string
  // resolves to itself.
  EXPECT_EQ(ResolveChoiceText(reinterpret_cast<void*>(0x1234)), nullptr);
  EXPECT_STREQ(ResolveChoiceText(dateAndTime), "Date and time");
}

}  // namespace
