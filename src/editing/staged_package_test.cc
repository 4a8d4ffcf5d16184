// The staged package: the part texts and removals of one call, seen by every
// later read of that call and written by its one rewrite.
#include "editing/staged_package.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/package_reader.h"
#include "support/docx_fixture.h"

namespace {

// A removal is seen by every later read of the call, and the rewrite
// leaves the entry out while it copies every other one as stored.
TEST(StagedRemovalTest, LaterReadsMissTheEntryAndTheRewriteLeavesItOut) {
  TempDir dir;
  const std::string path = dir.File("removal.docx");
  const FixtureEntries entries = DocxWith({{"word/comments.xml", "<w:comments xmlns:w=\"urn:w\"/>"},
                                           {"word/footer1.xml", "<w:ftr xmlns:w=\"urn:w\"/>"},
                                           {"docProps/app.xml", AppXml("<Company>C</Company>")}});
  ASSERT_TRUE(WriteDocx(path, entries));
  StagedPackage package{path, {}};
  StagePart(&package, "word/footer1.xml", "<w:ftr xmlns:w=\"urn:w\">new</w:ftr>");
  RemoveStagedPart(&package, "word/footer1.xml");  // a removal drops what was staged before it
  RemoveStagedPart(&package, "word/comments.xml");
  std::string text;
  EXPECT_FALSE(ReadStagedEntry(package, "WORD/comments.xml", &text));
  EXPECT_FALSE(ReadStagedEntry(package, "word/footer1.xml", &text));
  std::vector<std::string> visited;
  ForEachStagedWordPart(package, [&](const std::string& name, std::string&) { visited.push_back(name); });
  EXPECT_EQ(visited, std::vector<std::string>{"word/document.xml"});
  EXPECT_EQ(StagedPartNames(package).comments, "");
  ASSERT_TRUE(WriteStagedPackage(package));
  EXPECT_EQ(ListEntries(path),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml", "docProps/app.xml"}));
  StagedPackage written{path, {}};
  for (const auto& [name, content] : entries) {
    if (name == "word/comments.xml" || name == "word/footer1.xml") continue;
    EXPECT_TRUE(ReadStagedEntry(written, name.c_str(), &text)) << name;
    EXPECT_EQ(text, content) << name;
  }
}

}  // namespace
