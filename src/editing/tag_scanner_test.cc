/*
 * Exercises each scanning function on short literal texts, mostly checking offsets by finding the
 * expected substring, across quotes, blanks, name prefixes, skipped markup and range limits.
 */
#include "editing/tag_scanner.h"

#include <gtest/gtest.h>

namespace {

TEST(TagScannerTest, ReadTagNameStopsAtBlankSlashOrBracket) {
  const std::string text = "<w:zoom w:percent=\"100\"/><a/><b>x</b><c\td>";
  EXPECT_EQ(ReadTagName(text, 1), "w:zoom");
  EXPECT_EQ(ReadTagName(text, text.find("<a/>") + 1), "a");
  EXPECT_EQ(ReadTagName(text, text.find("<b>") + 1), "b");
  EXPECT_EQ(ReadTagName(text, text.find("<c") + 1), "c");
  // At the end of the text the name is empty, with no read past the string.
  EXPECT_EQ(ReadTagName(text, text.size()), "");
}

TEST(TagScannerTest, FindTagEndRespectsQuotes) {
  // The first value holds a '>', and the second holds a double quote and a '>' inside single
  // quotes, so only the '>' before "rest" ends the tag.
  const std::string text = "<a x=\"1>2\" y='\">'>rest";
  EXPECT_EQ(FindTagEnd(text, 0), static_cast<long long>(text.find(">rest")));
  // An unclosed quote takes in every later '>', so no tag end is found.
  EXPECT_EQ(FindTagEnd("<a x=\"open>", 0), -1);
  EXPECT_EQ(FindTagEnd("<a", 0), -1);
}

TEST(TagScannerTest, SelfClosingAllowsBlanksBeforeTheBracket) {
  const std::string a = "<a/>";
  const std::string b = "<a x=\"1\" / \n>";
  const std::string c = "<a x=\"/\">";
  EXPECT_TRUE(IsSelfClosingTag(a, 0, 3));
  EXPECT_TRUE(IsSelfClosingTag(b, 0, b.size() - 1));
  EXPECT_FALSE(IsSelfClosingTag(c, 0, c.size() - 1));
}

TEST(TagScannerTest, FindsElementAndItsContent) {
  // The value "<b>" inside the first b's start tag must not end that tag, and <x:a/> is passed
  // over because its name is not listed.
  const std::string text = "<r><x:a/><b q=\"<b>\">in<c/></b><b>second</b></r>";
  ElementSpan span;
  ASSERT_TRUE(FindElementInText(text, {"nope", "b"}, 0, text.size(), &span));
  EXPECT_EQ(span.matched, 1u);
  EXPECT_EQ(span.start, text.find("<b q"));
  EXPECT_EQ(text.substr(span.contentStart, span.contentEnd - span.contentStart), "in<c/>");
  // end lies just after the first </b>, which is where the second b begins.
  EXPECT_EQ(span.end, text.find("<b>second"));
  EXPECT_FALSE(span.selfClosing);

  ASSERT_TRUE(FindElementInText(text, {"x:a"}, 0, text.size(), &span));
  EXPECT_TRUE(span.selfClosing);
  EXPECT_EQ(text.substr(span.start, span.end - span.start), "<x:a/>");
}

TEST(TagScannerTest, EndTagWithBlanksBeforeItsBracketIsRecognised) {
  // The blanks and newline before '>' still close dc:title, and the later dc:titleX, which shares
  // its prefix, stays outside the span.
  const std::string text = "<r><dc:title>Old</dc:title\n ><dc:titleX>no</dc:titleX></r>";
  ElementSpan span;
  ASSERT_TRUE(FindElementInText(text, {"dc:title"}, 0, text.size(), &span));
  EXPECT_EQ(text.substr(span.contentStart, span.contentEnd - span.contentStart), "Old");
  EXPECT_EQ(span.end, text.find("<dc:titleX>"));
}

TEST(TagScannerTest, EndTagOfALongerNameDoesNotCloseTheElement) {
  const std::string text = "<r><a>x</ab></a></r>";
  ElementSpan span;
  ASSERT_TRUE(FindElementInText(text, {"a"}, 0, text.size(), &span));
  EXPECT_EQ(text.substr(span.contentStart, span.contentEnd - span.contentStart), "x</ab>");
}

TEST(TagScannerTest, SkipsEndTagsDeclarationsAndLongerNames) {
  const std::string text = "<?xml version=\"1.0\"?><!-- c --></a><ab/><a>1</a>";
  ElementSpan span;
  ASSERT_TRUE(FindElementInText(text, {"a"}, 0, text.size(), &span));
  EXPECT_EQ(span.start, text.find("<a>"));
}

TEST(TagScannerTest, RangeLimitsTheSearch) {
  const std::string text = "<r><a>1</a></r><a>2</a>";
  ElementSpan span;
  // Start tag beyond the range.
  EXPECT_FALSE(FindElementInText(text, {"a"}, 11, 15, &span));
  // End tag beyond the range.
  EXPECT_FALSE(FindElementInText(text, {"a"}, 0, 7, &span));
  // With to at 8 the end tag starts at offset 7, inside the range, so the element is found even
  // though it ends past `to`.
  EXPECT_TRUE(FindElementInText(text, {"a"}, 0, 8, &span));
  // An unterminated start tag ends the search instead of moving on.
  EXPECT_FALSE(FindElementInText("<a x=\"1></a><a>2</a>", {"a"}, 0, 20, &span));
  EXPECT_FALSE(FindElementInText("<a>no end", {"a"}, 0, 9, &span));
}

TEST(TagScannerTest, RootContent) {
  const std::string text = "<?xml?>\n<w:settings a=\"1\">\n  <w:zoom/>\n</w:settings >";
  size_t start = 0;
  size_t end = 0;
  ElementSpan root;
  ASSERT_TRUE(FindRootContent(text, {"w:settings", "settings"}, &start, &end, &root));
  // The blank in "</w:settings >" still closes the root, and the content keeps its newlines and
  // indentation.
  EXPECT_EQ(text.substr(start, end - start), "\n  <w:zoom/>\n");
  EXPECT_EQ(root.start, text.find("<w:settings"));

  EXPECT_TRUE(FindRootContent("<settings></settings>", {"w:settings", "settings"}, &start, &end));
  EXPECT_EQ(start, end);
  // A self-closing root has no content range to splice into.
  EXPECT_FALSE(FindRootContent("<w:settings/>", {"w:settings", "settings"}, &start, &end));
  EXPECT_FALSE(FindRootContent("<w:settings>", {"w:settings"}, &start, &end));
  // Only whole listed names match, so x:settings is neither w:settings nor settings.
  EXPECT_FALSE(FindRootContent("<x:settings></x:settings>", {"w:settings", "settings"}, &start, &end));
}

}  // namespace
