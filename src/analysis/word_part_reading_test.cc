#include "analysis/word_part_reading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>

#include "analysis/properties_reader.h"

namespace word_part_reading_test {
namespace {

const std::string kWordUri = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::set<std::string> ManyAuthors(int count) {
  std::set<std::string> authors;
  for (int i = 0; i < count; ++i) authors.insert("Author " + std::to_string(i));
  return authors;
}

// Insertions by `count` authors, each named once in turn, then all of them again.
std::string ManyAuthorsPart(int count) {
  std::string text = "<w:document xmlns:w=\"" + kWordUri + "\"><w:body>";
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < count; ++i) text += "<w:ins w:author=\"Author " + std::to_string(i) + "\"/>";
  }
  return text + "</w:body></w:document>";
}

// The scan's reading of a part takes each element's name apart once and
// remembers the last prefix it resolved; the tree's reading resolves every
// name afresh. Where a part binds, rebinds and unbinds its prefixes between
// the elements that count, both must find the same authors, changes and
// hidden text, and those must be the ones written here.
TEST(WordPartReadingTest, FindsWhatTheTreeFindsWhilePrefixesChangeMeaning) {
  const struct {
    const char* label;
    std::string text;
    std::set<std::string> authors;
    int insertions;
    bool hidden;
  } cases[] = {
      {"an inner element rebinds w, its elements and attributes are in another namespace",
       "<w:document xmlns:w=\"" + kWordUri +
           "\"><w:body><w:ins w:author=\"A\"/><w:p xmlns:w=\"urn:x\"><w:ins w:author=\"no\"/></w:p>"
           "<w:ins w:author=\"B\"/></w:body></w:document>",
       {"A", "B"},
       2,
       false},
      {"the same attribute under two prefixes: the first bound to the namespace counts",
       "<w:document xmlns:w=\"" + kWordUri + "\" xmlns:v=\"" + kWordUri +
           "\"><w:body><w:ins q:author=\"unbound\" v:author=\"first\" w:author=\"second\" "
           "w:originalAuthor=\"C\"/></w:body></w:document>",
       {"first", "C"},
       1,
       false},
      {"an unprefixed or doubly prefixed author is none",
       "<w:document xmlns:w=\"" + kWordUri +
           "\"><w:body><w:ins author=\"x\" a:b:author=\"y\" w:author=\"Z &amp; Co\"/></w:body></w:document>",
       {"Z & Co"},
       1,
       false},
      {"hidden text under a prefix bound after the root",
       "<w:document xmlns:w=\"" + kWordUri + "\"><w:body><w:p><w:r><w:rPr xmlns:x=\"" + kWordUri +
           "\"><x:vanish/></w:rPr></w:r></w:p></w:body></w:document>",
       {},
       0,
       true},
      {"a vanish whose prefix was rebound hides nothing",
       "<w:document xmlns:w=\"" + kWordUri +
           "\"><w:body><w:p><w:r><w:rPr><w:vanish xmlns:w=\"urn:x\"/></w:rPr></w:r></w:p>"
           "<w:ins w:author=\"D\"/></w:body></w:document>",
       {"D"},
       1,
       false},
      {"the default namespace rebound and undone",
       "<document xmlns=\"" + kWordUri + "\"><body><p><r><rPr><vanish/></rPr></r></p><ins xmlns=\"urn:x\"/><ins xmlns:w=\"" +
           kWordUri + "\" w:author=\"E\"/></body></document>",
       {"E"},
       1,
       true},
      {"an empty author is one, however often it is written",
       "<w:document xmlns:w=\"" + kWordUri +
           "\"><w:body><w:ins w:author=\"\"/><w:del w:author=\"\"/><w:ins w:author=\"X\"/></w:body></w:document>",
       {"", "X"},
       2,
       false},
      {"a name written with a character reference and plainly is one author",
       "<w:document xmlns:w=\"" + kWordUri +
           "\"><w:body><w:ins w:author=\"&#65;nn\"/><w:ins w:author=\"Ann\"/><w:ins w:author=\"&#65;nn\"/>"
           "</w:body></w:document>",
       {"Ann"},
       3,
       false},
      {"more authors than a reading keeps in mind, each named again later", ManyAuthorsPart(11), ManyAuthors(11), 22,
       false},
  };
  for (const auto& c : cases) {
    PartReading scan;
    scan.wantHiddenText = true;
    ASSERT_EQ(ReadWordPart(c.text, &scan), PartOutcome::kRead) << c.label;
    RevisionData tree;
    const std::atomic<bool> stop{false};
    ASSERT_EQ(ReadPartTree(c.text, &tree, stop), PartOutcome::kRead) << c.label;

    EXPECT_EQ(scan.revisions.authors, c.authors) << c.label;
    EXPECT_EQ(scan.revisions.statistics.insertions, c.insertions) << c.label;
    EXPECT_EQ(scan.hiddenText, c.hidden) << c.label;
    EXPECT_EQ(scan.revisions.authors, tree.authors) << c.label;
    EXPECT_EQ(scan.revisions.statistics.insertions, tree.statistics.insertions) << c.label;
    EXPECT_EQ(scan.hiddenText, ReadHiddenText(c.text)) << c.label;
  }
}

}  // namespace
}  // namespace word_part_reading_test
