/*
 * Checks the scan for unstorable characters against a table of texts and their expected first
 * find, and checks the wording of the refusal message.
 */
#include "editing/storable_characters.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlCharactersTest, FindsTheFirstCharacterXmlCannotHold) {
  const struct {
    std::u16string text;
    char32_t found;  // 0: every character can be stored
  } cases[] = {
      {u"", 0},
      {u"tab\t LF\n CR\r space", 0},
      {u"\u00E9 \uD7FF \uE000 \uFFFD", 0},
      {u"pair \U0001F600 \U0010FFFF", 0},
      {u"a\u0001b\u0002", 0x01},
      {u"\u0008", 0x08},
      {u"\u000B", 0x0B},
      {u"\u000C", 0x0C},
      {u"\u000E", 0x0E},
      {u"\u001F", 0x1F},
      {u"x\uFFFE", 0xFFFE},
      {u"x\uFFFF", 0xFFFF},
      {std::u16string(u"high at the end ") + char16_t(0xD83D), 0xD83D},
      {std::u16string(u"low alone ") + char16_t(0xDE00) + u"x", 0xDE00},
      {std::u16string(u"high, then no low ") + char16_t(0xD83D) + u"x", 0xD83D},
      {std::u16string(u"two highs ") + char16_t(0xD83D) + char16_t(0xD83D) + char16_t(0xDE00), 0xD83D},
  };
  // found starts at 0 for each case, so a text with nothing to report must also leave it untouched
  // for the second expectation to hold.
  for (const auto& c : cases) {
    char32_t found = 0;
    // Streaming the expected code point names the case when an expectation fails.
    EXPECT_EQ(FindUnstorableCharacter(c.text, &found), c.found != 0) << static_cast<unsigned>(c.found);
    EXPECT_EQ(found, c.found);
  }
}

TEST(XmlCharactersTest, ReasonNamesTheCharacter) {
  EXPECT_EQ(UnstorableCharacterReason(0x01), "U+0001 cannot be stored in a document");
  EXPECT_EQ(UnstorableCharacterReason(0xFFFE), "U+FFFE cannot be stored in a document");
  // Only a surrogate code point gets the extra note; U+FFFE gets the plain message.
  EXPECT_EQ(UnstorableCharacterReason(0xDC00), "U+DC00 (an unpaired surrogate) cannot be stored in a document");
}

}  // namespace
