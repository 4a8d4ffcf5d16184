/*
 * Checks the scanner of xml_scanner.h. ReadXmlToken must take comments, CDATA, processing
 * instructions and the document type each as one token, and must reject unterminated or malformed
 * markup. FindXmlElement, FindXmlRoot and ForEachXmlStartTag are checked as they build on it.
 * Tokens renders a text's token stream as strings so a case can list what it expects, and Content
 * cuts out an element's inner bytes. The lookups are checked for all three outcomes (kFound,
 * kAbsent and kFailed), where kAbsent must mean the range was read to its end, and the last test
 * compares the start tags found with the tree tinyxml2 parses from each XML part of a corpus.
 */
#include "xml/xml_scanner.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/corpus_entries.h"

namespace {

using Kind = XmlTokenKind;

// The tokens of a text, as "kind:bytes" with tags shown as "kind=name".
std::vector<std::string> Tokens(const std::string& text, bool* complete) {
  std::vector<std::string> shown;
  XmlToken token;
  size_t at = 0;
  *complete = true;
  // Reads token after token from offset 0. *complete stays true only when the tokens cover the
  // whole text; it goes false at the first byte where no token can be read, and the tokens before
  // that byte are still returned.
  while (at < text.size()) {
    if (!ReadXmlToken(text, at, &token)) {
      *complete = false;
      break;
    }
    // The table is indexed by the kind's integer value, so its order has to follow the enumerators
    // of XmlTokenKind.
    static const char* const kNames[] = {"text", "start", "empty", "end", "comment", "cdata", "pi", "decl"};
    std::string item = kNames[static_cast<int>(token.kind)];
    // Tags show only their name, so blanks and attributes inside them do not enter the expected
    // strings: "< a\n/>" becomes "empty=a".
    if (token.kind == Kind::kStartTag || token.kind == Kind::kEmptyElementTag || token.kind == Kind::kEndTag) {
      item += "=" + text.substr(token.nameStart, token.nameEnd - token.nameStart);
    } else {
      item += ":" + text.substr(token.start, token.end - token.start);
    }
    shown.push_back(item);
    // token.end is one past the token's last byte, so the next read starts right after it and no
    // byte is read twice.
    at = token.end;
  }
  return shown;
}

TEST(XmlScannerTest, MarkupThatIsNoElementIsOneToken) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"declaration, comment holding tags, root",
       "<?xml version=\"1.0\"?><!-- <a>x</a> --><r/>",
       {"pi:<?xml version=\"1.0\"?>", "comment:<!-- <a>x</a> -->", "empty=r"}},
      {"CDATA holding tags and a comment opener",
       "<r><![CDATA[<a><!--]]></r>",
       {"start=r", "cdata:<![CDATA[<a><!--]]>", "end=r"}},
      {"processing instruction holding a tag", "<r><?pi <a>?></r>", {"start=r", "pi:<?pi <a>?>", "end=r"}},
      {"document type with an internal subset",
       "<!DOCTYPE r SYSTEM \"a>b\" [ <!ENTITY e \"<a>\"> <!-- ]> <a> --> <?p ]>?> ]><r/>",
       {"decl:<!DOCTYPE r SYSTEM \"a>b\" [ <!ENTITY e \"<a>\"> <!-- ]> <a> --> <?p ]>?> ]>", "empty=r"}},
      {"quoted > and / in attribute values", "<a x=\"1>2\" y='/>'>t</a >", {"start=a", "text:t", "end=a"}},
      {"blanks after <, before /> and in end tags", "< a\n/>< b></b\t\n>", {"empty=a", "start=b", "end=b"}},
      {"glued attributes, blanks around =", "<a x='1'y = \"2\"/>", {"empty=a"}},
      {"names by tinyxml2's rules", "<w:p._-9 \xC3\xA9:x='1'/>", {"empty=w:p._-9"}},
      {"> in text is text", "<a>1 > 0</a>", {"start=a", "text:1 > 0", "end=a"}},
  };
  // Each case must be tokenised to its end with exactly the listed tokens; the label names the
  // case that differs.
  for (const Case& c : cases) {
    bool complete = false;
    EXPECT_EQ(Tokens(c.text, &complete), c.tokens) << c.label;
    EXPECT_TRUE(complete) << c.label;
  }
}

TEST(XmlScannerTest, UnterminatedOrMalformedMarkupIsNoToken) {
  const char* const texts[] = {
      "<!-- <a/>", "<!-->", "<![CDATA[<a/>]>", "<?pi ?",  "<!DOCTYPE r [ <!ENTITY e 'x'> >",
      "<a x=\"1>", "<a",    "<a x>",           "<a x=1>", "<1a/>",
      "< >",       "</a/>", "<a/ >",
  };
  XmlToken token;
  // Each text is cut off or breaks a rule at its first token: "<a x>" has an attribute with no
  // value, "<a x=1>" an unquoted value, "<1a/>" a name starting with a digit, and "</a/>" a slash
  // after an end tag's name.
  for (const char* text : texts) EXPECT_FALSE(ReadXmlToken(text, 0, &token)) << text;
  // tinyxml2 reads a part only up to its first NUL byte.
  EXPECT_FALSE(ReadXmlToken(std::string("<a x=\"\0\"/>", 10), 0, &token));
  // The NUL ends the part inside the comment, so its closing "-->" is never seen.
  EXPECT_FALSE(ReadXmlToken(std::string("<!--\0-->", 8), 0, &token));
  // A NUL as the very first byte leaves nothing to read.
  EXPECT_FALSE(ReadXmlToken(std::string("\0<a/>", 5), 0, &token));
  // Reading at the text's end gives no token.
  EXPECT_FALSE(ReadXmlToken("<a/>", 4, &token));
}

std::string Content(const std::string& text, const XmlElementSpan& span) {
  return text.substr(span.contentStart, span.contentEnd - span.contentStart);
}

TEST(XmlScannerTest, FindsTheRealElementAtAnyDepth) {
  struct Case {
    const char* label;
    std::string text;
    std::string found;  // the whole element found
  } cases[] = {
      {"commented out first", "<r><!-- <t>old</t> --><t>new</t></r>", "<t>new</t>"},
      {"inside CDATA first", "<r><x><![CDATA[<t>old</t>]]></x><y><t/></y></r>", "<t/>"},
      {"after a processing instruction holding it", "<r><?p <t>x</t>?><t a='1'>v</t></r>", "<t a='1'>v</t>"},
      {"nested in one of the same name", "<r><t>1<t>2</t>3</t><t>4</t></r>", "<t>1<t>2</t>3</t>"},
      {"end tag with blanks", "<r><t>1</t \r\n><t>2</t></r>", "<t>1</t \r\n>"},
      {"quoted > in the start tag", "<r><t v=\"a>b\" w='/>'>x</t></r>", "<t v=\"a>b\" w='/>'>x</t>"},
      {"a longer name is another element", "<r><tt>1</tt><t>2</t></r>", "<t>2</t>"},
  };
  for (const Case& c : cases) {
    XmlElementSpan span;
    // The first name occurs in no text, so every hit must report matched 1, the index of "t".
    // nameEnd two bytes past start covers "<t".
    ASSERT_EQ(FindXmlElement(c.text, {"x:none", "t"}, 0, c.text.size(), &span), XmlSearch::kFound) << c.label;
    EXPECT_EQ(c.text.substr(span.start, span.end - span.start), c.found) << c.label;
    EXPECT_EQ(span.matched, 1u) << c.label;
    EXPECT_EQ(span.nameEnd, span.start + 2) << c.label;
  }

  const std::string text = "<r><t a='1'>in<c/></t><e/></r>";
  XmlElementSpan span;
  // The content of a non-empty element runs from after its start tag to before its end tag, and
  // keeps child markup whole.
  ASSERT_EQ(FindXmlElement(text, {"t"}, 0, text.size(), &span), XmlSearch::kFound);
  EXPECT_FALSE(span.selfClosing);
  EXPECT_EQ(Content(text, span), "in<c/>");
  ASSERT_EQ(FindXmlElement(text, {"e"}, 0, text.size(), &span), XmlSearch::kFound);
  EXPECT_TRUE(span.selfClosing);
  // An empty-element tag has no content, so both content bounds sit at the element's end.
  EXPECT_EQ(span.contentStart, span.end);
  EXPECT_EQ(span.contentEnd, span.end);
}

TEST(XmlScannerTest, AbsentOnlyWhenTheRangeWasReadToItsEnd) {
  struct Case {
    const char* label;
    std::string text;
    size_t from;
    size_t to;
    XmlSearch expected;
  } cases[] = {
      {"only commented out", "<r><!-- <t/> --><![CDATA[<t/>]]><?t <t/>?></r>", 0, std::string::npos,
       XmlSearch::kAbsent},
      {"start tag beyond the range", "<r><a/></r><t/>", 3, 11, XmlSearch::kAbsent},
      {"end tag beyond the range", "<r><t>1</t></r>", 0, 8, XmlSearch::kFailed},
      {"unterminated comment before it", "<r><!-- x <t>1</t></r>", 0, std::string::npos, XmlSearch::kFailed},
      {"unterminated start tag before it", "<r><a x=\"1></a><t/></r>", 0, std::string::npos, XmlSearch::kFailed},
      {"end tag that does not match", "<r><t>x</tt></t></r>", 0, std::string::npos, XmlSearch::kFailed},
      {"no end tag", "<r><t>x", 0, std::string::npos, XmlSearch::kFailed},
      {"a stray < in text", "<r>a < b<t/></r>", 0, std::string::npos, XmlSearch::kFailed},
  };
  for (const Case& c : cases) {
    XmlElementSpan span;
    // to bounds where the search may look. In "<r><t>1</t></r>" with to 8, t's start tag lies
    // inside but its element ends at 11, so the result is kFailed, not kAbsent; kAbsent is kept
    // for ranges scanned to their end with no match.
    EXPECT_EQ(FindXmlElement(c.text, {"t"}, c.from, c.to, &span), c.expected) << c.label;
  }
}

TEST(XmlScannerTest, RootContent) {
  const std::vector<std::string> names = {"w:settings", "settings"};
  const std::string text =
      "\xEF\xBB\xBF<?xml?>\n<!DOCTYPE w:settings [<!ENTITY a '<w:settings>'>]><!--<w:settings>-->"
      "<w:settings a=\"1>\">\n  <w:zoom/>\n</w:settings >";
  XmlElementSpan root;
  // The byte order mark, the declaration, the entity value and the comment all hold or precede
  // "w:settings" text, yet only the start tag outside them counts as the root.
  ASSERT_EQ(FindXmlRoot(text, names, &root), XmlSearch::kFound);
  EXPECT_EQ(Content(text, root), "\n  <w:zoom/>\n");
  EXPECT_EQ(root.start, text.find("<w:settings a"));

  // "settings" is the second name, so matched is 1.
  ASSERT_EQ(FindXmlRoot("<settings></settings>", names, &root), XmlSearch::kFound);
  EXPECT_EQ(root.matched, 1u);
  ASSERT_EQ(FindXmlRoot("<w:settings/>", names, &root), XmlSearch::kFound);
  EXPECT_TRUE(root.selfClosing);
  // Elements of other names before it are passed over, as tinyxml2's lookup by name does.
  ASSERT_EQ(FindXmlRoot("<x><w:settings/></x><settings>1</settings>", names, &root), XmlSearch::kFound);
  // 20 is the length of "<x><w:settings/></x>", so the w:settings nested in x is passed over and
  // the later top-level settings element is found.
  EXPECT_EQ(root.start, 20u);
  // Names are compared as written, prefix included, so x:settings matches neither name.
  EXPECT_EQ(FindXmlRoot("<x:settings></x:settings>", names, &root), XmlSearch::kAbsent);
  EXPECT_EQ(FindXmlRoot("", names, &root), XmlSearch::kAbsent);
  // An unclosed root, an unterminated comment or an end tag before any start tag gives kFailed
  // rather than kAbsent.
  EXPECT_EQ(FindXmlRoot("<w:settings>", names, &root), XmlSearch::kFailed);
  EXPECT_EQ(FindXmlRoot("<!-- <w:settings></w:settings>", names, &root), XmlSearch::kFailed);
  EXPECT_EQ(FindXmlRoot("</x><w:settings></w:settings>", names, &root), XmlSearch::kFailed);
}

TEST(XmlScannerTest, AttributesOfEveryStartTag) {
  const std::string text = "<?p a='no'?><r a=\"1\"><!-- <c a='no'/> --><e b='2>'c = \"3\"/></r x='end tags have none'>";
  std::vector<std::string> seen;
  // Only real start tags and empty-element tags are visited; the processing instruction, the
  // commented-out tag and the end tag give none.
  ASSERT_TRUE(ForEachXmlStartTag(text, [&](const XmlToken& tag, const std::vector<XmlAttribute>& attributes) {
    std::string item = text.substr(tag.nameStart, tag.nameEnd - tag.nameStart);
    for (const XmlAttribute& a : attributes) {
      // Each attribute is shown with its opening quote character before the value. The value
      // bounds exclude both quotes, so b='2>' is shown as "b='2>".
      item += " " + text.substr(a.nameStart, a.nameEnd - a.nameStart) + "=" + a.quote +
              text.substr(a.valueStart, a.valueEnd - a.valueStart);
    }
    seen.push_back(item);
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"r a=\"1", "e b='2> c=\"3"}));

  int visits = 0;
  // The walk returns false at the unterminated comment but still visits the tag read before it, so
  // visits is 1.
  EXPECT_FALSE(
      ForEachXmlStartTag("<a/><!-- <b/>", [&](const XmlToken&, const std::vector<XmlAttribute>&) { ++visits; }));
  EXPECT_EQ(visits, 1);
}

// The element names of a parsed tree in document order.
void TreeNames(const tinyxml2::XMLElement* element, std::vector<std::string>* names) {
  // Sibling by sibling, each element's name goes before its children's, which is the order in
  // which their start tags appear in the text.
  for (; element; element = element->NextSiblingElement()) {
    names->push_back(element->Name());
    TreeNames(element->FirstChildElement(), names);
  }
}

// Every XML part of the real documents that tinyxml2 reads is tokenised to
// its end, with the same elements in the same order, and its root is found.
TEST(XmlScannerTest, AgreesWithTinyxml2OnTheCorpus) {
  const std::string dir = CorpusDir();
  // Without the corpus folder the test is skipped instead of failing.
  if (!CorpusFolderExists(dir)) GTEST_SKIP() << "corpus folder not found: " << dir;
  int parts = 0;
  ForEachCorpusEntry(dir, [&](const std::string& path, const std::string& name, const std::string& text) {
    // Only entries whose names contain ".xml" or ".rels" are compared.
    if (name.find(".xml") == std::string::npos && name.find(".rels") == std::string::npos) return;
    tinyxml2::XMLDocument document;
    // Parts tinyxml2 rejects are skipped, so the scanner is held to tinyxml2 only where tinyxml2
    // reads the whole part.
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) return;
    ++parts;
    std::vector<std::string> expected;
    TreeNames(document.FirstChildElement(), &expected);
    std::vector<std::string> seen;
    EXPECT_TRUE(ForEachXmlStartTag(text,
                                   [&](const XmlToken& tag, const std::vector<XmlAttribute>&) {
                                     seen.push_back(text.substr(tag.nameStart, tag.nameEnd - tag.nameStart));
                                   }))
        << path << ": " << name;
    EXPECT_EQ(seen, expected) << path << ": " << name;
    XmlElementSpan root;
    if (!expected.empty()) {
      // The first name in document order is the root's, looked up as written.
      EXPECT_EQ(FindXmlRoot(text, {expected[0]}, &root), XmlSearch::kFound) << path << ": " << name;
    }
  });
  // At least one part must have been compared, so an empty corpus fails.
  EXPECT_GT(parts, 0);
}

}  // namespace
