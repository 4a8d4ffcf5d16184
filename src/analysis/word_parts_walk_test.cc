#include "analysis/word_parts_walk.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/properties_reader.h"
#include "package/archive_part_names.h"
#include "package/package_reader.h"
#include "support/docx_fixture.h"
#include "support/main_document_hidden_text.h"
#include "support/package_part_text.h"
#include "support/revision_tree_scan.h"
#include "support/whole_word_parts_walk.h"

namespace {

class WordPartsWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { ScanStopRequested = false; }
  void TearDown() override { ScanStopRequested = false; }
  TempDir dir;
};

// Paragraphs with revisions of every kind, long enough to cross the pieces
// in which the walk reads a part.
std::string RevisedParagraphs(int count) {
  std::string body;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    body += "<w:p><w:ins w:id=\"" + n + "\" w:author=\"A" + std::to_string(i % 3) +
            " &amp; B\"><w:r><w:t>text \xC3\xA9\xE4\xB8\xAD " + n + "</w:t></w:r></w:ins>";
    if (i % 5 == 0) body += "<w:del w:author='D&quot;'><w:r><w:delText>x</w:delText></w:r></w:del>";
    if (i % 7 == 0) body += "<w:r><w:rPr><w:rPrChange w:author=\"R\"><w:b/></w:rPrChange></w:rPr></w:r>";
    if (i % 11 == 0) body += "<w:pPr><w:pPrChange w:author=\"P\"/></w:pPr><!-- note " + n + " -->";
    body += "</w:p>";
  }
  return body;
}

const char kHidden[] = "<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>h</w:t></w:r></w:p>";

// The walk must give what the three tree scans give, and the hidden-text flag
// the load's rules give on the normalised main document.
void ExpectWalkAgreesWithTheTree(const std::string& path, const std::string& treePath) {
  const WordPartsWalk walk = WalkWordParts(path, true, ScanStopRequested);
  EXPECT_TRUE(walk.complete);
  EXPECT_EQ(walk.revisions.hasTrackedChanges, HasTrackedChanges(treePath));
  std::set<std::string> authors;
  CollectRevisionAuthors(treePath, &authors);
  EXPECT_EQ(walk.revisions.authors, authors);
  const RevisionStatistics statistics = ComputeRevisionStatistics(treePath);
  EXPECT_EQ(walk.revisions.statistics.insertions, statistics.insertions);
  EXPECT_EQ(walk.revisions.statistics.deletions, statistics.deletions);
  EXPECT_EQ(walk.revisions.statistics.moves, statistics.moves);
  EXPECT_EQ(walk.revisions.statistics.formattingKinds, statistics.formattingKinds);
  EXPECT_EQ(walk.revisions.statistics.total, statistics.total);

  std::string document;
  const bool hidden = ReadPackagePartText(path, kDocumentEntry, &document) && ReadHiddenText(document);
  ASSERT_TRUE(walk.hiddenTextKnown);
  EXPECT_EQ(walk.hiddenText, hidden);
  EXPECT_EQ(ReadMainDocumentHiddenText(path), hidden);
}

TEST_F(WordPartsWalkTest, AgreesWithTheTreeScansOnLargeAndUnusualParts) {
  const std::string paragraphs = RevisedParagraphs(6000);  // about 1 MB
  const std::string body = DocumentXml(paragraphs + kHidden);
  const std::string withoutDeclaration = body.substr(body.find("?>") + 2);
  const std::string header = "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
                             RevisedParagraphs(40) + "</w:hdr>";
  const struct {
    const char* name;
    FixtureEntries entries;
  } cases[] = {
      {"plain", DocxWith({{"word/document.xml", body}, {"word/header1.xml", header}})},
      // Normalised before the hidden-text rule reads it; the walk reads the raw bytes.
      {"no declaration", DocxWith({{"word/document.xml", withoutDeclaration}})},
      {"byte order mark", DocxWith({{"word/document.xml", "\xEF\xBB\xBF" + body}})},
      {"latin-1 byte at the end", DocxWith({{"word/document.xml", body + "<!--\xE9-->"}})},
      {"other encoding declared",
       DocxWith({{"word/document.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + withoutDeclaration}})},
      // Left to tinyxml2: a document type; a part that does not parse.
      {"document type", DocxWith({{"word/document.xml", "<!DOCTYPE w:document>" + withoutDeclaration}})},
      {"mismatched",
       DocxWith({{"word/document.xml", body.substr(0, body.size() / 2) + "</w:x>" + body.substr(body.size() / 2)},
                 {"word/header1.xml", header}})},
      {"nul byte", DocxWith({{"word/document.xml",
                              body.substr(0, body.size() / 2) + std::string(1, '\0') + body.substr(body.size() / 2)}})},
      {"long comment", DocxWith({{"word/document.xml",
                                  DocumentXml("<!--" + std::string(700000, '-') + "x-->" + paragraphs + kHidden)}})},
      // The main document counts wherever it lives; the tree scans, which
      // walk word/ alone, read it under its usual name.
      {"main document in capitals",
       {{"[Content_Types].xml", "<Types/>"}, {"WORD/document.xml", body}, {"word/header1.xml", header}}},
      {"empty main document", DocxWith({{"word/document.xml", ""}, {"word/header1.xml", header}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".docx");
    ASSERT_TRUE(WriteDocx(path, c.entries));
    FixtureEntries usual = c.entries;
    for (auto& entry : usual) {
      if (entry.first == "WORD/document.xml") entry.first = "word/document.xml";
    }
    const std::string treePath = dir.File(std::string(c.name) + "-usual.docx");
    ASSERT_TRUE(WriteDocx(treePath, usual));
    ExpectWalkAgreesWithTheTree(path, treePath);
  }
}

TEST_F(WordPartsWalkTest, AStopEndsTheWalkUnfinishedAndLeavesTheHiddenTextToItsOwnRead) {
  const std::string path = dir.File("stopped.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"word/document.xml", DocumentXml(RevisedParagraphs(10) + kHidden)}})));
  ScanStopRequested = true;
  const WordPartsWalk walk = WalkWordParts(path, true, ScanStopRequested);
  EXPECT_FALSE(walk.complete);
  EXPECT_FALSE(walk.revisions.hasTrackedChanges);
  EXPECT_FALSE(walk.hiddenTextKnown);
  EXPECT_TRUE(ReadMainDocumentHiddenText(path));  // not affected by the stop
}

TEST_F(WordPartsWalkTest, AFileThatIsNoPackageGivesACompleteEmptyWalk) {
  const std::string path = dir.File("text.docx");
  ASSERT_TRUE(WriteFileBytes(path, "not a package"));
  const WordPartsWalk walk = WalkWordParts(path, true, ScanStopRequested);
  EXPECT_TRUE(walk.complete);
  EXPECT_TRUE(walk.hiddenTextKnown);
  EXPECT_FALSE(walk.hiddenText);
  EXPECT_EQ(walk.revisions.statistics.total, 0);
}

// The load inflates the settings and comments anyway and hands what they
// give the walk with the record; the walk then takes that instead of reading
// them again, but only from the directory the load read, and never for the
// main document, whose hidden text the walk reads itself.
TEST_F(WordPartsWalkTest, TakesThePartsTheLoadReadOnlyFromTheLoadsDirectory) {
  const std::string path = dir.File("walked.docx");
  const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  ASSERT_TRUE(WriteDocx(
      path, DocxWith({{"word/document.xml",
                       DocumentXml("<w:p><w:ins w:author=\"InDocument\"/></w:p>" + std::string(kHidden))},
                      {"word/settings.xml", "<w:settings " + w + "><w:ins w:author=\"InSettings\"/></w:settings>"},
                      {"word/comments.xml", "<w:comments " + w + "><w:del w:author=\"InComments\"/></w:comments>"}})));
  PackageArchive archive;
  ASSERT_TRUE(OpenPackageForFields(path, nullptr, &archive));
  const std::shared_ptr<const ZipDirectory> directory = PackageDirectoryOf(archive);
  const PackagePartNames names = FindArchivePartNames(archive);
  auto indexOf = [&](const char* name) { return static_cast<uint64_t>(LocatePackageEntry(archive, name)); };
  std::string settingsBytes;
  ASSERT_TRUE(ExtractPackageEntry(archive, indexOf(kSettingsEntry), &settingsBytes));
  WalkedPart fromLoad;
  fromLoad.revisions.authors = {"FromTheLoad"};
  fromLoad.revisions.statistics.insertions = 5;

  const WordPartsWalk plain = WalkWordParts(path, directory, names, true, ScanStopRequested);
  ASSERT_EQ(plain.revisions.authors, (std::set<std::string>{"InComments", "InDocument", "InSettings"}));
  WalkedPart settingsRead = ReadWalkedPart(indexOf(kSettingsEntry), settingsBytes);
  WalkedPart settingsFabricated = fromLoad;
  settingsFabricated.entry = indexOf(kSettingsEntry);
  WalkedPart documentFabricated = fromLoad;
  documentFabricated.entry = indexOf(kDocumentEntry);
  const struct Case {
    const char* label;
    std::shared_ptr<const ZipDirectory> directory;
    std::vector<WalkedPart> walked;
    std::set<std::string> authors;
    int insertions;
  } cases[] = {
      {"the load's reading is the walk's", directory, {settingsRead}, plain.revisions.authors, 2},
      {"taken, not read again", directory, {settingsFabricated}, {"FromTheLoad", "InComments", "InDocument"}, 6},
      {"another directory: read", nullptr, {settingsFabricated}, plain.revisions.authors, 2},
      {"the main document is always read", directory, {documentFabricated}, plain.revisions.authors, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const WordPartsWalk walk = WalkWordParts(path, c.directory, names, c.walked, true, ScanStopRequested);
    EXPECT_TRUE(walk.complete);
    EXPECT_EQ(walk.revisions.authors, c.authors);
    EXPECT_EQ(walk.revisions.statistics.insertions, c.insertions);
    EXPECT_TRUE(walk.hiddenTextKnown);
    EXPECT_TRUE(walk.hiddenText);
  }
}

}  // namespace
