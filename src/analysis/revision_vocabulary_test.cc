/*
 * Tests the tracked-change scans and the name vocabulary by writing small .docx packages to a
 * temporary directory and checking counts, author sets and which parts get read. Fixture tests
 * build parts with Part or DocumentXml, write them through Write, call the standalone scans and
 * then ExpectScansAgree, which requires the one-walk ScanRevisions to give the same answers. Every
 * scan reads the shared ScanStopRequested flag, so the fixture clears it around each test. The
 * last test checks the first-letter-and-length filter against the full lookup.
 */
#include "analysis/revision_vocabulary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/docx_fixture.h"
#include "support/revision_tree_scan.h"

namespace {
namespace revision_vocabulary_test {

using Authors = std::set<std::string>;

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// A word part whose root holds the given inner XML.
std::string Part(const std::string& root, const std::string& inner) {
  return kDeclaration + "<" + root + " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
         inner + "</" + root + ">";
}

class RevisionScanTest : public ::testing::Test {
 protected:
  // Clearing the flag in both places keeps a stop left set by one test from cutting short the
  // scans of the next.
  void SetUp() override { ScanStopRequested = false; }
  void TearDown() override { ScanStopRequested = false; }

  std::string Write(const FixtureEntries& entries) {
    // The counter gives each package its own name (doc1.docx, doc2.docx, ...), so a test can write
    // a second package without overwriting the first.
    const std::string path = dir.File("doc" + std::to_string(++files) + ".docx");
    EXPECT_TRUE(WriteDocx(path, entries));
    return path;
  }
  std::string WriteBody(const std::string& bodyInner) {
    return Write(DocxWith({{"word/document.xml", DocumentXml(bodyInner)}}));
  }

  TempDir dir;
  int files = 0;
};

// The standalone scans and the combined walk must tell the same story.
void ExpectScansAgree(const std::string& path) {
  bool complete = false;
  const RevisionData data = ScanRevisions(path, &complete);
  EXPECT_TRUE(complete);
  EXPECT_EQ(data.hasTrackedChanges, HasTrackedChanges(path));
  // Seeding the set with a stale name proves that CollectRevisionAuthors empties it before filling
  // it.
  Authors authors = {"left over"};
  CollectRevisionAuthors(path, &authors);
  EXPECT_EQ(data.authors, authors);
  const RevisionStatistics statistics = ComputeRevisionStatistics(path);
  EXPECT_EQ(data.statistics.insertions, statistics.insertions);
  EXPECT_EQ(data.statistics.deletions, statistics.deletions);
  EXPECT_EQ(data.statistics.moves, statistics.moves);
  EXPECT_EQ(data.statistics.formattingChanges, statistics.formattingChanges);
  EXPECT_EQ(data.statistics.total, statistics.total);
  EXPECT_EQ(data.statistics.formattingKinds, statistics.formattingKinds);
}

TEST_F(RevisionScanTest, CountsNestedAndMarkerRevisionsEachOnce) {
  // Expected tallies: the insertions are ids 1, 3 and 4, and the deletion is id 2. The single move
  // is moveFrom id 6; moveTo and the range marker have no counting role. That gives a total of 3 +
  // 1 + 1 = 5.
  const std::string path = WriteBody(
      // A deletion inside an insertion counts as one of each.
      "<w:p><w:ins w:id=\"1\" w:author=\"Bob\"><w:r><w:t>new</w:t></w:r>"
      "<w:del w:id=\"2\" w:author=\"Bob\"><w:r><w:delText>gone</w:delText></w:r></w:del></w:ins></w:p>"
      // An inserted paragraph mark and an inserted table row are insertions too.
      "<w:p><w:pPr><w:rPr><w:ins w:id=\"3\" w:author=\"Bob\"/></w:rPr></w:pPr></w:p>"
      "<w:tbl><w:tr><w:trPr><w:ins w:id=\"4\" w:author=\"Bob\"/></w:trPr><w:tc><w:p/></w:tc></w:tr></w:tbl>"
      // Only the source side of a move counts; range markers are not looked for.
      "<w:p><w:moveFromRangeStart w:id=\"5\" w:name=\"m\"/><w:moveFrom w:id=\"6\" w:author=\"Mover\">"
      "<w:r><w:t>moved</w:t></w:r></w:moveFrom><w:moveFromRangeEnd w:id=\"5\"/></w:p>"
      "<w:p><w:moveTo w:id=\"7\" w:author=\"Mover\"><w:r><w:t>moved</w:t></w:r></w:moveTo></w:p>");
  const RevisionStatistics s = ComputeRevisionStatistics(path);
  EXPECT_EQ(s.insertions, 3);
  EXPECT_EQ(s.deletions, 1);
  EXPECT_EQ(s.moves, 1);
  EXPECT_EQ(s.formattingChanges, 0);
  EXPECT_EQ(s.total, 5);
  EXPECT_TRUE(HasTrackedChanges(path));
  ExpectScansAgree(path);
}

TEST_F(RevisionScanTest, CountsFormattingChangesByKind) {
  const std::string rPrChange =
      "<w:r><w:rPr><w:b/><w:rPrChange w:id=\"1\" w:author=\"A\"><w:rPr/></w:rPrChange>"
      "</w:rPr><w:t>x</w:t></w:r>";
  const std::string pPrChange =
      "<w:p><w:pPr><w:jc w:val=\"center\"/><w:pPrChange w:id=\"2\" w:author=\"A\">"
      "<w:pPr/></w:pPrChange></w:pPr></w:p>";
  // Three identical rPrChange runs and two identical pPrChange paragraphs give only two kinds, so
  // formattingChanges is 2, not 5.
  std::string body = "<w:p>" + rPrChange + rPrChange + rPrChange + "</w:p>" + pPrChange + pPrChange;
  std::string path = WriteBody(body);
  RevisionStatistics s = ComputeRevisionStatistics(path);
  EXPECT_EQ(s.formattingChanges, 2);
  EXPECT_EQ(s.total, 2);
  EXPECT_EQ(s.formattingKinds, (std::set<std::string>{"w:pPrChange:w:pPr", "w:rPrChange:w:rPr"}));

  // An empty change is a kind of its own; a kind met in another part is not new.
  body += "<w:p><w:r><w:rPr><w:rPrChange w:id=\"3\" w:author=\"A\"/></w:rPr></w:r></w:p>";
  path = Write(DocxWith(
      {{"word/document.xml", DocumentXml(body)}, {"word/header1.xml", Part("w:hdr", "<w:p>" + rPrChange + "</w:p>")}}));
  s = ComputeRevisionStatistics(path);
  // The empty change adds "w:rPrChange:noChild". The header's rPrChange repeats an existing kind,
  // so the count is 2 + 1 = 3.
  EXPECT_EQ(s.formattingChanges, 3);
  EXPECT_EQ(s.formattingKinds.count("w:rPrChange:noChild"), 1u);
  EXPECT_TRUE(HasTrackedChanges(path));
  ExpectScansAgree(path);
}

TEST_F(RevisionScanTest, ListsAuthorsInByteOrder) {
  // In the expected set, "Bob" appears once despite its duplicates. w:originalAuthor yields "Ann",
  // "&amp;" decodes to "&", and the capitalised w:Author is ignored.
  const std::string path = WriteBody(
      "<w:p><w:ins w:id=\"1\" w:author=\"Bob\"><w:r><w:t>a</w:t></w:r></w:ins>"
      "<w:ins w:id=\"2\" w:author=\"Bob\"><w:r><w:t>b</w:t></w:r></w:ins>"
      "<w:ins w:id=\"3\" w:author=\"bob\"><w:r><w:t>c</w:t></w:r></w:ins>"
      "<w:r><w:rPr><w:rPrChange w:id=\"4\" w:author=\"Bob\" w:originalAuthor=\"Ann\"><w:rPr/></w:rPrChange>"
      "</w:rPr></w:r>"
      // Read on formatting elements although they are not counted...
      "<w:pPr><w:shd w:author=\"Shading &amp; Co\"/></w:pPr>"
      "<w:tblLook w:author=\"\xC3\x89lise\"/>"
      // ...and on the source of a move, which is counted, but not under another attribute name.
      "<w:moveFrom w:id=\"5\" w:author=\"Mover\"/><w:ins w:id=\"6\" w:Author=\"Case\"/></w:p>");
  Authors authors;
  CollectRevisionAuthors(path, &authors);
  // std::set orders by bytes: uppercase ASCII sorts before lowercase, so "bob" comes after
  // "Shading & Co", and the name whose first byte is 0xC3 comes last.
  EXPECT_EQ(std::vector<std::string>(authors.begin(), authors.end()),
            (std::vector<std::string>{"Ann", "Bob", "Mover", "Shading & Co", "bob", "\xC3\x89lise"}));
  ExpectScansAgree(path);
}

TEST_F(RevisionScanTest, KeepsAnEmptyAuthor) {
  const std::string path =
      WriteBody("<w:p><w:ins w:id=\"1\" w:author=\"\"/><w:del w:id=\"2\" w:author=\"Zed\"/></w:p>");
  Authors authors;
  CollectRevisionAuthors(path, &authors);
  EXPECT_EQ(std::vector<std::string>(authors.begin(), authors.end()), (std::vector<std::string>{"", "Zed"}));
}

TEST_F(RevisionScanTest, WalksEveryWordPartAndOnlyThose) {
  const std::string ins = "<w:p><w:ins w:id=\"1\" w:author=\"%\"><w:r><w:t>x</w:t></w:r></w:ins></w:p>";
  // Replaces the template's single '%' with the author name, so each part's insertion can be told
  // apart in the author set.
  auto insBy = [&](const std::string& author) {
    std::string text = ins;
    text.replace(text.find('%'), 1, author);
    return text;
  };
  std::string utf16;
  // Following each ASCII byte with a zero byte gives little-endian UTF-16; the "\xFF\xFE" prefix
  // on the footer is its byte order mark.
  for (char c : std::string("<w:ftr><w:ins w:author=\"Wide\"/></w:ftr>")) {
    utf16 += c;
    utf16 += '\0';
  }
  // Only parts under the lowercase "word/" folder with ".xml" in their name are read. The
  // malformed part contributes no author, the "Word/" and "customXml/" parts are skipped, and the
  // PNG is skipped by its name.
  const std::string path = Write(DocxWith({
      {"word/header1.xml", Part("w:hdr", insBy("Header"))},
      {"word/footnotes.xml", Part("w:footnotes", "<w:footnote w:id=\"1\">" + insBy("Note") + "</w:footnote>")},
      {"word/comments.xml", Part("w:comments", "<w:comment w:id=\"0\">" + insBy("Comment") + "</w:comment>")},
      {"word/broken.xml", Part("w:hdr", "<w:ins w:author=\"Broken\">")},
      {"word/footer1.xml", "\xFF\xFE" + utf16},
      {"Word/other.xml", Part("w:hdr", insBy("CapitalW"))},
      {"customXml/item1.xml", Part("w:hdr", insBy("Custom"))},
      {"word/_rels/document.xml.rels", Part("Relationships", "<w:ins w:author=\"Rels\"/>")},
      {"word/media/image.png", "<w:ins w:author=\"Png\"/>"},
  }));
  Authors authors;
  CollectRevisionAuthors(path, &authors);
  // The relationships part is visited (its name holds ".xml"), a UTF-16 part read as its UTF-8 form.
  EXPECT_EQ(authors, (Authors{"Comment", "Header", "Note", "Rels", "Wide"}));
  const RevisionStatistics s = ComputeRevisionStatistics(path);
  // There is one insertion per author found: Comment, Header, Note, Rels and Wide.
  EXPECT_EQ(s.insertions, 5);
  EXPECT_EQ(s.total, 5);
  ExpectScansAgree(path);

  const std::string headerOnly = Write(DocxWith({{"word/header1.xml", Part("w:hdr", insBy("Header"))}}));
  EXPECT_TRUE(HasTrackedChanges(headerOnly));
  const std::string capitalOnly = Write(DocxWith({{"Word/header1.xml", Part("w:hdr", insBy("Header"))}}));
  // Part names are matched case-sensitively, so a package whose only change sits under "Word/"
  // reports none.
  EXPECT_FALSE(HasTrackedChanges(capitalOnly));
}

TEST_F(RevisionScanTest, FindsNothingInPlainDocumentsAndNonPackages) {
  const std::string plain = Write(MinimalDocxEntries("nothing changed"));
  const std::string text = dir.File("text.docx");
  ASSERT_TRUE(WriteFileBytes(text, "just some text, not a ZIP archive"));
  // ExpectScansAgree also requires complete to be true for each of these paths, so a package that
  // cannot be read counts as a finished walk, not a stopped one.
  for (const std::string& path : {plain, text, dir.File("missing.docx")}) {
    EXPECT_FALSE(HasTrackedChanges(path)) << path;
    Authors authors = {"stale"};
    CollectRevisionAuthors(path, &authors);
    EXPECT_TRUE(authors.empty()) << path;
    const RevisionStatistics s = ComputeRevisionStatistics(path);
    EXPECT_EQ(s.insertions + s.deletions + s.moves + s.formattingChanges + s.total, 0) << path;
    ExpectScansAgree(path);
  }
}

TEST_F(RevisionScanTest, AStopBeforeTheWalkFindsNothingAndIsNotComplete) {
  const std::string path = WriteBody("<w:p><w:ins w:id=\"1\" w:author=\"Bob\"/></w:p>");
  // With a stop set before the call, each scan returns its empty result. complete starts as true,
  // so the test can see that ScanRevisions writes false.
  ScanStopRequested = true;
  EXPECT_FALSE(HasTrackedChanges(path));
  EXPECT_EQ(ComputeRevisionStatistics(path).insertions, 0);
  Authors authors;
  CollectRevisionAuthors(path, &authors);
  EXPECT_TRUE(authors.empty());
  bool complete = true;
  const RevisionData data = ScanRevisions(path, &complete);
  EXPECT_FALSE(complete);
  EXPECT_FALSE(data.hasTrackedChanges);

  // Clearing the flag lets the same path scan fully, which shows the change was there to be found.
  ScanStopRequested = false;
  EXPECT_TRUE(ScanRevisions(path, &complete).hasTrackedChanges);
  EXPECT_TRUE(complete);
}

// The quick test by first letter and length turns away only names the
// lookup would turn away too, and no name of the vocabulary.
TEST(RevisionVocabularyTest, TheQuickTestNeverTurnsAwayANameOfTheVocabulary) {
  // Ten of these names fail the quick test: "r", "rPr", "sz", "rFonts", "insx", "in", "t", "Ins",
  // "rsid" and the two-byte non-ASCII name. "tblGrid" passes because it shares 't' and length 7
  // with "tblLook"; only the full lookup rejects it.
  const char* const names[] = {"ins",
                               "del",
                               "moveFrom",
                               "moveTo",
                               "moveFromRangeStart",
                               "rPrChange",
                               "jc",
                               "shd",
                               "spacing",
                               "tblLook",
                               "customXmlPr",
                               "r",
                               "rPr",
                               "sz",
                               "rFonts",
                               "insx",
                               "in",
                               "t",
                               "tblGrid",
                               "\xC3\xA9",
                               "Ins",
                               "rsid",
                               "sectPrChange",
                               "tblGridChange"};
  int turnedAway = 0;
  for (const char* name : names) {
    const size_t length = std::strlen(name);
    const bool may = MayBeRevisionName(name, length);
    // Only names the lookup accepts must pass the quick test; a rejected name passing it, such as
    // "tblGrid", is allowed.
    if (RevisionRolesOfLocalName(name, length) != kNone) {
      EXPECT_TRUE(may) << name;
    }
    if (!may) ++turnedAway;
  }
  EXPECT_GE(turnedAway, 8);  // the common names of a part are turned away
}

}  // namespace revision_vocabulary_test
}  // namespace
