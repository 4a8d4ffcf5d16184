#include "editing/xml_escaping.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlEscapingTest, TextEscapesMarkupButKeepsQuotes) {
  EXPECT_EQ(EscapeXmlText("<a&b>"), "&lt;a&amp;b&gt;");
  EXPECT_EQ(EscapeXmlText("say \"it's\""), "say \"it's\"");
  EXPECT_EQ(EscapeXmlText("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(EscapeXmlText(""), "");
  // A literal CR would read back as LF; tab and LF are kept as they are.
  EXPECT_EQ(EscapeXmlText("a\r\nb\tc\r"), "a&#13;\nb\tc&#13;");
}

TEST(XmlEscapingTest, AttributeEscapesOnlyItsOwnQuote) {
  EXPECT_EQ(EscapeXmlAttribute("O'Brien \"Bob\" & <Co>", '"'), "O'Brien &quot;Bob&quot; &amp; &lt;Co&gt;");
  EXPECT_EQ(EscapeXmlAttribute("O'Brien \"Bob\" & <Co>", '\''), "O&apos;Brien \"Bob\" &amp; &lt;Co&gt;");
  // Attribute-value normalisation turns literal ones into spaces.
  EXPECT_EQ(EscapeXmlAttribute("a\r\nb\tc", '"'), "a&#13;&#10;b&#9;c");
}

TEST(XmlEscapingTest, UnescapeReferences) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"&#65;&#x41;&#X41;", "AAA"},
      {"&#233;", "\xC3\xA9"},
      {"&#x20AC;", "\xE2\x82\xAC"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"a&#x110000;b", "ab"},                // beyond Unicode: vanishes
      {"&#6a5;", "&#6a5;"},                  // letter among decimal digits
      {"&#x;", "&#x;"},                      // "#x" alone is read as decimal and fails
      {"&#;", "&#;"},                        // no digit
      {"&nbsp;", "&nbsp;"},                  // unknown name
      {"&AMP;", "&AMP;"},                    // names are case-sensitive
      {"&;", "&;"},                          // empty name
      {"Tom & Jerry", "Tom & Jerry"},        // no semicolon after the ampersand
      {"&lt;&amp; & x &", "<& & x &"},       // references before the last ";" still count
      {"&amplt;", "&amplt;"},                // whole name must match
      {"&amp;lt;", "&lt;"},                  // one pass only
      {"a & b &amp; c;", "a & b &amp; c;"},  // the name runs to the first ";", blanks included
      {"&# 65;", "A"},                       // strtoul accepts leading blanks
      {"&#x0x41;", "A"},                     // and a 0x prefix in hexadecimal
  };
  for (const Case& c : cases) EXPECT_EQ(UnescapeXml(c.in), c.out) << c.in;
}

// An author value of megabytes of bare "&" (a few kilobytes once deflated in
// a package) once kept the renaming busy for minutes: every "&" searched the
// rest of the value for a ";" again. Without a ";" the rest reads as written.
TEST(XmlEscapingTest, UnescapeOfManyBareAmpersandsReadsThemAsWritten) {
  const std::string bare(16u << 20, '&');
  EXPECT_EQ(UnescapeXml("&quot;" + bare), "\"" + bare);
}

TEST(XmlEscapingTest, EscapeThenUnescapeRoundTrips) {
  const std::string text = "R&D <\"Team\"> 'o' \xC3\xA9\r\n\t";
  EXPECT_EQ(UnescapeXml(EscapeXmlText(text)), text);
  EXPECT_EQ(UnescapeXml(EscapeXmlAttribute(text, '"')), text);
  EXPECT_EQ(UnescapeXml(EscapeXmlAttribute(text, '\'')), text);
}

}  // namespace
