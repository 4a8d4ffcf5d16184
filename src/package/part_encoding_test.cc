/*
 * Runs detection, conversion and the declaration rewrite on every combination of byte order and
 * mark, and checks that texts which are not UTF-16 come back unchanged.
 */
#include "package/part_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Widens each ASCII byte to a 16-bit unit with a zero high byte in the chosen order, led by the
// matching mark if asked; "ab" little endian with a mark gives FF FE 61 00 62 00.
std::string Wide(const std::string& ascii, bool little, bool mark) {
  std::string bytes = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
  for (char c : ascii) {
    bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return bytes;
}

TEST(PartEncoding, ConvertsUtf16OfEitherByteOrder) {
  // The declaration still says UTF-16 here because plain conversion leaves it alone, and the 'é'
  // comes out as its UTF-8 bytes C3 A9.
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\xC3\xA9</a>";
  // "é" is one 16-bit unit: written by hand after the ASCII part.
  struct Case {
    const char* label;
    std::string bytes;
    PartEncoding encoding;
  };
  const std::string ascii = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>";
  // The mark-less cases are detected only because the text opens with "<?" in 16-bit units, which
  // the declaration supplies.
  const Case cases[] = {
      {"little endian with a mark", Wide(ascii, true, true) + std::string("\xE9\0", 2) + Wide("</a>", true, false),
       PartEncoding::kUtf16LittleEndian},
      {"big endian with a mark", Wide(ascii, false, true) + std::string("\0\xE9", 2) + Wide("</a>", false, false),
       PartEncoding::kUtf16BigEndian},
      {"little endian without a mark", Wide(ascii, true, false) + std::string("\xE9\0", 2) + Wide("</a>", true, false),
       PartEncoding::kUtf16LittleEndian},
      {"big endian without a mark", Wide(ascii, false, false) + std::string("\0\xE9", 2) + Wide("</a>", false, false),
       PartEncoding::kUtf16BigEndian},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectPartEncoding(c.bytes), c.encoding) << c.label;
    std::string text = c.bytes;
    ASSERT_TRUE(ConvertUtf16PartToUtf8(&text)) << c.label;
    EXPECT_EQ(text, xml) << c.label;
    // The conversion above already changed text, so the rewrite test starts again from the raw
    // bytes.
    text = c.bytes;
    MakeEditablePartText(&text);
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA9</a>") << c.label;
  }
}

TEST(PartEncoding, LeavesOtherTextsAsTheyAre) {
  // Each is kUtf8OrLegacy: the empty and one-byte texts are too short for a mark, EF BB BF is the
  // UTF-8 mark rather than a UTF-16 one, and a lone FF has no second byte.
  const std::string texts[] = {"", "<", "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", "<?xml version='1.0'?><a/>", "\xFF"};
  for (const std::string& original : texts) {
    EXPECT_EQ(DetectPartEncoding(original), PartEncoding::kUtf8OrLegacy);
    std::string text = original;
    EXPECT_FALSE(ConvertUtf16PartToUtf8(&text));
    MakeEditablePartText(&text);
    EXPECT_EQ(text, original);
  }
  // Without an encoding in its declaration a converted part needs none: UTF-8 is the default.
  std::string text = Wide("<?xml version='1.0'?><a/>", true, true);
  MakeEditablePartText(&text);
  EXPECT_EQ(text, "<?xml version='1.0'?><a/>");
  // Big endian with a mark, spaces around '=' and single quotes: the parser steps over the spaces
  // and replaces only the lowercase value.
  text = Wide("<?xml version='1.0' encoding = 'utf-16'?><a/>", false, true);
  MakeEditablePartText(&text);
  EXPECT_EQ(text, "<?xml version='1.0' encoding = 'UTF-8'?><a/>");
}

}  // namespace
