#include "package/xml_parsing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlParsing, CountsTheAttributesOfTheMostCrowdedStartTag) {
  const struct {
    std::string text;
    size_t most;
  } cases[] = {
      {"", 0},
      {"<a/>", 0},
      {"<a x='1' y=\"2\"><b z='3'/></a>", 2},
      // Signs inside values, comments, sections, declarations and end tags
      // are no attributes.
      {"<a x='=>=' y=\"a=b\"/>", 2},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", 0},
      {"<!-- a=1 b=2 <c d=3> --><a x='1'/>", 1},
      {"<a><![CDATA[<b c=1 d=2 e=3>]]></a>", 0},
      {"<!DOCTYPE a><a x='1'/></a >", 1},
      // tinyxml2 reads no further than a NUL byte, and neither does the count.
      {std::string("<a x='1'/>\0<b c='1' d='2'/>", 25), 1},
      // An unclosed value runs to the end of the text.
      {"<a x='1' y='2 z=3", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MostAttributesOfAnElement(c.text.data(), c.text.size()), c.most) << c.text;
  }
}

TEST(XmlParsing, RefusesATagOfMoreAttributesThanAnyRealPart) {
  auto tagOf = [](size_t attributes) {
    std::string tag = "<w:x";
    for (size_t i = 0; i < attributes; ++i) tag += " a" + std::to_string(i) + "=\"\"";
    return tag + "/>";
  };
  EXPECT_TRUE(IsWithinXmlBounds(tagOf(kMaxAttributesPerElement)));
  EXPECT_FALSE(IsWithinXmlBounds(tagOf(kMaxAttributesPerElement + 1)));
}

}  // namespace
