/*
 * Checks that tree building ignores markup that only looks like elements and rejects unbalanced or
 * over-deep input. It also checks that all-keep edits reproduce the text exactly, while drops,
 * unwraps and insertions touch only their own elements.
 */
#include "xml/xml_element_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlElementTreeTest, NamesElementsByNamespaceAndRefusesWhatDoesNotClose) {
  const std::string text =
      "<?xml version=\"1.0\"?><!-- <w:x> --><a:root xmlns:a=\"http://schemas.openxmlformats.org/wordprocessingml/"
      "2006/main\"><a:p x=\"&gt;\"><![CDATA[<a:q>]]><b:p xmlns:b=\"urn:b\"/></a:p><a:r/></a:root>";
  XmlElementTree tree;
  ASSERT_TRUE(BuildXmlElementTree(text, &tree));
  ASSERT_EQ(tree.nodes.size(), 4u);
  EXPECT_EQ(tree.roots, std::vector<int>{0});
  EXPECT_TRUE(XmlNodeIs(tree.nodes[1], XmlNamespace::kWordprocessing, "p"));
  EXPECT_EQ(tree.nodes[2].space, XmlNamespace::kOther);
  EXPECT_TRUE(tree.nodes[3].selfClosing);
  EXPECT_EQ(tree.nodes[0].children, (std::vector<int>{1, 3}));
  EXPECT_EQ(text.substr(tree.nodes[1].start, tree.nodes[1].end - tree.nodes[1].start),
            "<a:p x=\"&gt;\"><![CDATA[<a:q>]]><b:p xmlns:b=\"urn:b\"/></a:p>");

  // Crossed tags, an unclosed element, a stray end tag, an unclosed child and an unterminated
  // quote each fail.
  for (const std::string bad : {"<a><b></a></b>", "<a>", "</a>", "<a><b/>", "<a x='1></a>"}) {
    EXPECT_FALSE(BuildXmlElementTree(bad, &tree)) << bad;
  }
  std::string deep;
  // 257 nested d elements, one level more than the maximum, must fail.
  for (int i = 0; i <= kXmlElementTreeMaxDepth; ++i) deep += "<d>";
  for (int i = 0; i <= kXmlElementTreeMaxDepth; ++i) deep += "</d>";
  EXPECT_FALSE(BuildXmlElementTree(deep, &tree));
}

TEST(XmlElementTreeTest, WritesDropsUnwrapsAndInsertionsAndKeepsEveryOtherByte) {
  const std::string text = "<?xml version=\"1.0\"?>\n<r>\n <a> <b/> </a>\n <c x=\"1\" /> <d>t</d>\n</r>\n";
  XmlElementTree tree;
  ASSERT_TRUE(BuildXmlElementTree(text, &tree));
  XmlTreeEdits edits;
  edits.edits.assign(tree.nodes.size(), XmlElementEdit::kKeep);
  std::string out;
  ASSERT_TRUE(WriteEditedXmlTree(text, tree, edits, &out));
  EXPECT_EQ(out, text);
  edits.edits[1] = XmlElementEdit::kUnwrap;  // a
  edits.edits[2] = XmlElementEdit::kDrop;    // b
  edits.insertions[3] = {0, "<i/>"};         // into the self-closing c
  edits.insertions[0] = {2, "<k/>"};         // into r, after its second child
  ASSERT_TRUE(WriteEditedXmlTree(text, tree, edits, &out));
  // Unwrapping a and dropping b leaves the two spaces inside a; c opens up and keeps its space
  // before ">"; <k/> follows c, which is r's second child.
  EXPECT_EQ(out, "<?xml version=\"1.0\"?>\n<r>\n   \n <c x=\"1\" ><i/></c><k/> <d>t</d>\n</r>\n");
}

}  // namespace
