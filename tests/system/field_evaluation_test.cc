/*
 * Tests EvaluateField, which turns a file path and a catalogue index into a typed value, against
 * small packages built on disk. A file is loaded once into the shared document cache. The revision
 * walk behind the author lists and counts runs when first needed and is kept with the cached
 * record only if it finishes. The stop flag, set by RequestStop and read through StopRequested, is
 * shared state like the cache, so the fixture clears both before and after each test.
 */
#include "analysis/field_evaluation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "analysis/dates.h"
#include "analysis/document_cache.h"
#include "platform/test_control.h"
#include "plugin/field_catalogue.h"
#include "plugin/stop_flag.h"
#include "support/document_snapshot.h"
#include "support/docx_fixture.h"
#include "support/field_value_text.h"

namespace {

// The protection kind comes in English; the host gets it translated on delivery.
std::string Protection(const char* key) { return "text:" + std::string(key); }

class FieldEvaluationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearStopRequest();
    ClearDocumentCache();
  }
  void TearDown() override {
    ClearStopRequest();
    ClearDocumentCache();
  }

  // Builds the entries into a package under the test folder. EXPECT rather than ASSERT lets a
  // failed write show while the test goes on with the path.
  std::string Write(const std::string& name, const FixtureEntries& entries) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteDocx(path, entries));
    return path;
  }

  TempDir dir;
};

// An insertion by Bob wraps a deletion by Bob, a moveFrom has no matching moveTo, and a hidden run
// has an rPrChange that names both an author and an originalAuthor. The walk yields four
// revisions, one of each kind, and four author names.
const char kRevisedBody[] =
    "<w:p><w:ins w:id=\"1\" w:author=\"Bob\"><w:r><w:t>a</w:t></w:r>"
    "<w:del w:id=\"2\" w:author=\"Bob\"><w:r><w:delText>b</w:delText></w:r></w:del></w:ins>"
    "<w:moveFrom w:id=\"3\" w:author=\"Mover\"><w:r><w:t>m</w:t></w:r></w:moveFrom>"
    "<w:r><w:rPr><w:vanish/><w:rPrChange w:id=\"4\" w:author=\"Cy\" w:originalAuthor=\"Ann\"><w:rPr/></w:rPrChange>"
    "</w:rPr><w:t>h</w:t></w:r></w:p>";

// Each value tests one rule: an entity in the title, a modified time with an offset, a printed
// value that is not a date, zeros for TotalTime and Words, enforced read-only protection,
// tracking, linked styles, anonymisation and compatibility mode 14.
FixtureEntries FullDocument() {
  return DocxWith({
      {"docProps/core.xml",
       CoreXml("<dc:title>Title &amp; more</dc:title><dc:subject>Subject</dc:subject><dc:creator>Author</dc:creator>"
               "<cp:keywords>k</cp:keywords><dc:description>Notes</dc:description>"
               "<cp:lastModifiedBy>Editor</cp:lastModifiedBy><cp:revision>7</cp:revision>"
               "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2019-03-05T11:22:33Z</dcterms:created>"
               "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2019-03-05T01:00:00+02:00</dcterms:modified>"
               "<cp:lastPrinted>yesterday</cp:lastPrinted>")},
      {"docProps/app.xml",
       AppXml("<Template>Normal.dotm</Template><TotalTime>0</TotalTime><Pages>2</Pages><Words>0</Words>"
              "<Characters>50</Characters><Lines>4</Lines><Paragraphs>3</Paragraphs><Manager>Boss</Manager>"
              "<Company>Firm</Company><HyperlinkBase>http://h/</HyperlinkBase>")},
      {"word/comments.xml", "<w:comments><w:comment w:id=\"0\"/></w:comments>"},
      {"word/settings.xml",
       SettingsXml("<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/><w:trackRevisions/>"
                   "<w:linkStyles/><w:removePersonalInformation/>"
                   "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:val=\"14\"/></w:compat>")},
      {"word/document.xml", DocumentXml(kRevisedBody)},
  });
}

TEST_F(FieldEvaluationTest, GivesEveryFieldOfADocument) {
  const std::string path = Write("full.docx", FullDocument());
  // Entries follow catalogue order. Because kFieldCount sizes the array, any slot beyond the
  // listed ones would hold an empty string.
  const std::string expected[kFieldCount] = {
      "text:Title & more",          // title
      "text:Subject",               // subject
      "text:Author",                // author
      "text:Boss",                  // manager
      "text:Firm",                  // company
      "text:k",                     // keywords
      "text:Notes",                 // comments
      "text:http://h/",             // hyperlink base
      "text:Normal.dotm",           // template
      "date:2019-03-05T11:22:33Z",  // created
      "date:2019-03-04T23:00:00Z",  // modified: the offset moves it to the day before
      "empty",                      // printed: not a date
      "text:Editor",                // last saved by
      "int:7",                      // revision number
      "int:0",                      // editing time, also when 0
      "int:2",                      // pages
      "int:3",                      // paragraphs
      "int:4",                      // lines
      "empty",                      // words: 0 reads as no value
      "int:50",                     // characters
      "bool:1",                     // compatibility mode
      "bool:1",                     // hidden text
      "int:1",                      // comments
      Protection("Read-only"),      // protection
      "int:0",                      // auto update styles: Yes
      "int:1",                      // anonymisation: personal information
      "bool:1",                     // contains tracked changes
      "int:0",                      // tracking: Enabled
      "text:Ann, Bob, Cy, Mover",   // authors (the mover among them)
      "int:4",                      // total revisions
      "int:1",                      // insertions
      "int:1",                      // deletions
      "int:1",                      // moves
      "int:1",                      // formatting kinds
  };
  for (int field = 0; field < kFieldCount; ++field) {
    EXPECT_EQ(Show(EvaluateField(path, field, StopRequested)), expected[field]) << FieldCatalogue[field].name;
  }
}

TEST_F(FieldEvaluationTest, AnUnreadableDocxGivesTheEmptyValuesOfEachKind) {
  const std::string path = dir.File("broken.docx");
  // Plain text, not a zip package, so nothing in it can be read.
  ASSERT_TRUE(WriteFileBytes(path, "not a package"));
  std::string shown[kFieldCount];
  for (int field = 0; field < kFieldCount; ++field) shown[field] = Show(EvaluateField(path, field, StopRequested));
  // These indices, the ones in the next two lists and the four fields named below together cover
  // indices 0 to 33. Each group shows the empty value of one kind: no value, a zero count, or
  // false.
  for (int field : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 28}) {
    EXPECT_EQ(shown[field], "empty") << field;
  }
  for (int field : {13, 14, 22, 29, 30, 31, 32, 33}) EXPECT_EQ(shown[field], "int:0") << field;
  for (int field : {20, 21, 26}) EXPECT_EQ(shown[field], "bool:0") << field;
  // The settings-based fields fall back to what a document without settings means: no protection,
  // style auto-update off (1), no anonymisation (0) and tracking disabled (1).
  EXPECT_EQ(shown[FIELD_DOCUMENT_PROTECTION], Protection("No protection"));
  EXPECT_EQ(shown[FIELD_AUTO_UPDATE_STYLES], "int:1");
  EXPECT_EQ(shown[FIELD_ANONYMISATION], "int:0");
  EXPECT_EQ(shown[FIELD_TRACK_CHANGES_ENABLED_DISABLED], "int:1");
}

TEST_F(FieldEvaluationTest, EvaluatesOnlyWordPackageNames) {
  // The extension check ignores case, so .DOCX and .DOTM are both read.
  const std::string upper = Write("UPPER.DOCX", FullDocument());
  EXPECT_EQ(Show(EvaluateField(upper, FIELD_TITLE, StopRequested)), "text:Title & more");
  EXPECT_EQ(Show(EvaluateField(upper, FIELD_PAGES, StopRequested)), "int:2");

  const std::string macro = Write("macro.DOTM", FullDocument());
  EXPECT_EQ(Show(EvaluateField(macro, FIELD_TITLE, StopRequested)), "text:Title & more");

  // A spreadsheet extension, a bare extension and a name with no dot are all refused before any
  // load.
  const std::string sheet = Write("sheet.xlsm", FullDocument());
  const uint64_t before = DocumentLoadCount();
  for (int field = 0; field < kFieldCount; ++field) {
    EXPECT_EQ(Show(EvaluateField(sheet, field, StopRequested)), "empty");
    EXPECT_EQ(Show(EvaluateField(".doc", field, StopRequested)), "empty");
    EXPECT_EQ(Show(EvaluateField("docx", field, StopRequested)), "empty");
  }
  EXPECT_EQ(DocumentLoadCount(), before);  // nothing was read

  // An index outside the catalogue is empty, but the file is loaded first.
  const std::string path = Write("x.docx", FullDocument());
  EXPECT_EQ(Show(EvaluateField(path, kFieldCount, StopRequested)), "empty");
  EXPECT_EQ(Show(EvaluateField(path, -1, StopRequested)), "empty");
  // One load covers both out-of-range calls: the first loads the file and the second reuses the
  // cached record.
  EXPECT_EQ(DocumentLoadCount(), before + 1);
  // The record loaded for the out-of-range index holds the real title.
  EXPECT_EQ(SnapshotDocument(path).title, "Title & more");
}

TEST_F(FieldEvaluationTest, ReadsProtectionAndSettingsChoices) {
  const struct {
    const char* settings;
    const char* protection;
    const char* tracking;
  } cases[] = {
      {"<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"0\"/>", "No protection", "int:1"},
      {"<w:documentProtection w:enforcement=\"1\"/><w:trackRevisions w:val=\"false\"/>", "Unknown protection type",
       "int:1"},
      {"<w:documentProtection w:edit=\"trackedChanges\" w:enforcement=\"1\"/><w:trackRevisions/>", "Tracked changes",
       "int:0"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path =
        Write("s" + std::to_string(++n) + ".docx", DocxWith({{"word/settings.xml", SettingsXml(c.settings)}}));
    EXPECT_EQ(Show(EvaluateField(path, FIELD_DOCUMENT_PROTECTION, StopRequested)), Protection(c.protection))
        << c.settings;
    EXPECT_EQ(Show(EvaluateField(path, FIELD_TRACK_CHANGES_ENABLED_DISABLED, StopRequested)), c.tracking) << c.settings;
  }
  // The root is never closed, so the part fails to parse. Protection reports the parse error,
  // while tracking and auto update fall back to their defaults even though trackRevisions appears.
  const std::string broken = Write("broken.docx", DocxWith({{"word/settings.xml", "<w:settings><w:trackRevisions/>"}}));
  EXPECT_EQ(Show(EvaluateField(broken, FIELD_DOCUMENT_PROTECTION, StopRequested)),
            Protection("Error parsing settings.xml"));
  EXPECT_EQ(Show(EvaluateField(broken, FIELD_TRACK_CHANGES_ENABLED_DISABLED, StopRequested)), "int:1");
  EXPECT_EQ(Show(EvaluateField(broken, FIELD_AUTO_UPDATE_STYLES, StopRequested)), "int:1");
}

TEST_F(FieldEvaluationTest, ShowsEmptyTitlesAndAuthorListsAsNoValue) {
  const std::string plain = Write("plain.docx", DocxWith({{"docProps/core.xml", CoreXml("<dc:title></dc:title>")},
                                                          {"docProps/app.xml", AppXml("<Pages>0</Pages>")}}));
  // An empty title and a page count of 0 both read as no value.
  EXPECT_EQ(Show(EvaluateField(plain, FIELD_TITLE, StopRequested)), "empty");
  EXPECT_EQ(Show(EvaluateField(plain, FIELD_PAGES, StopRequested)), "empty");
  // With no comments part the count is still a number: 0.
  EXPECT_EQ(Show(EvaluateField(plain, FIELD_NUMBER_OF_COMMENTS, StopRequested)), "int:0");
  // With no revisions there is no author list, and the flag is false.
  EXPECT_EQ(Show(EvaluateField(plain, FIELD_TRACKED_CHANGES_AUTHORS, StopRequested)), "empty");
  EXPECT_EQ(Show(EvaluateField(plain, FIELD_CONTAINS_TRACKED_CHANGES, StopRequested)), "bool:0");

  // An empty author name sorts first; alone it is still a (blank) name.
  const std::string blank = Write(
      "blank.docx", DocxWith({{"word/document.xml", DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"\"/></w:p>")}}));
  // The result is "text:" with nothing after it, not "empty".
  EXPECT_EQ(Show(EvaluateField(blank, FIELD_TRACKED_CHANGES_AUTHORS, StopRequested)), "text:");
  const std::string both = Write(
      "both.docx", DocxWith({{"word/document.xml",
                              DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"\"/><w:del w:id=\"2\" w:author=\"Bob\"/>"
                                          "</w:p>")}}));
  // Sorted with the empty name first, then joined with ", ".
  EXPECT_EQ(Show(EvaluateField(both, FIELD_TRACKED_CHANGES_AUTHORS, StopRequested)), "text:, Bob");
}

TEST_F(FieldEvaluationTest, WalksTheRevisionsOnceWhileTheFileIsCached) {
  const std::string path = Write("rev.docx", FullDocument());
  EXPECT_EQ(Show(EvaluateField(path, FIELD_TOTAL_INSERTIONS, StopRequested)), "int:1");
  // Reading one count walks the revisions and keeps the result with the cached record.
  EXPECT_TRUE(SnapshotDocument(path).revisionsKnown);

  // A later change on disk is not seen: the kept walk answers.
  ASSERT_TRUE(WriteDocx(path, MinimalDocxEntries()));
  EXPECT_EQ(Show(EvaluateField(path, FIELD_TOTAL_DELETIONS, StopRequested)), "int:1");
  EXPECT_EQ(Show(EvaluateField(path, FIELD_TRACKED_CHANGES_AUTHORS, StopRequested)), "text:Ann, Bob, Cy, Mover");
  EXPECT_EQ(Show(EvaluateField(path, FIELD_CONTAINS_TRACKED_CHANGES, StopRequested)), "bool:1");

  // Emptying the cache drops the kept walk with the record.
  ClearDocumentCache();
  // After the clear the file is loaded again, and the new revision-free content is read.
  EXPECT_EQ(Show(EvaluateField(path, FIELD_CONTAINS_TRACKED_CHANGES, StopRequested)), "bool:0");
  EXPECT_EQ(Show(EvaluateField(path, FIELD_TOTAL_REVISIONS, StopRequested)), "int:0");
}

TEST_F(FieldEvaluationTest, AStopBeforeTheCountsGivesNoValueAndKeepsNothing) {
  const std::string path = Write("rev.docx", FullDocument());
  // The record is loaded first, so the stop acts only on the revision work.
  EvaluateField(path, FIELD_TITLE, StopRequested);
  RequestStop();
  // The count fields sit between these two indices in the catalogue. Under a pending stop each one
  // gives no value without walking.
  for (int field = FIELD_TOTAL_REVISIONS; field <= FIELD_TOTAL_FORMATTING_CHANGES; ++field) {
    EXPECT_EQ(Show(EvaluateField(path, field, StopRequested)), "empty") << field;
  }
  // The other revision fields walk, find the stop at once and keep nothing.
  EXPECT_EQ(Show(EvaluateField(path, FIELD_CONTAINS_TRACKED_CHANGES, StopRequested)), "bool:0");
  EXPECT_EQ(Show(EvaluateField(path, FIELD_TRACKED_CHANGES_AUTHORS, StopRequested)), "empty");
  // A walk cut short by the stop is not kept.
  EXPECT_FALSE(SnapshotDocument(path).revisionsKnown);

  ClearStopRequest();
  // With the flag cleared the walk runs to the end, gives 4 revisions and is kept.
  EXPECT_EQ(Show(EvaluateField(path, FIELD_TOTAL_REVISIONS, StopRequested)), "int:4");
  EXPECT_TRUE(SnapshotDocument(path).revisionsKnown);
  // Once kept, the walk answers even while a stop is pending, except the counts.
  RequestStop();
  // The kept walk answers the flag, while the counts still refuse under a pending stop.
  EXPECT_EQ(Show(EvaluateField(path, FIELD_CONTAINS_TRACKED_CHANGES, StopRequested)), "bool:1");
  EXPECT_EQ(Show(EvaluateField(path, FIELD_TOTAL_REVISIONS, StopRequested)), "empty");
}

// A document whose revision walk takes a while: many parts full of insertions.
FixtureEntries LargeRevisedDocument(int parts, int insertionsPerPart) {
  std::string inner;
  // All insertions share id 1 and author A, yet each counts on its own, so the full total is parts
  // times insertions.
  for (int i = 0; i < insertionsPerPart; ++i)
    inner += "<w:ins w:id=\"1\" w:author=\"A\"><w:r><w:t>x</w:t></w:r></w:ins>";
  FixtureEntries entries = MinimalDocxEntries();
  for (int i = 0; i < parts; ++i) {
    // The insertions go into header parts, and the expected totals count them.
    entries.emplace_back("word/header" + std::to_string(i) + ".xml", "<w:hdr><w:p>" + inner + "</w:p></w:hdr>");
  }
  return entries;
}

TEST_F(FieldEvaluationTest, AStopDuringTheWalkGivesPartialCountsThatAreNotKept) {
  // 40 parts of 5000 insertions make a full total of 200000.
  constexpr int kParts = 40, kPerPart = 5000;
  constexpr int kFull = kParts * kPerPart;
  const std::string path = Write("large.docx", LargeRevisedDocument(kParts, kPerPart));

  // The stop is sent from another thread after a growing delay until one
  // lands inside the walk; whatever the timing, every outcome must be sound.
  bool sawPartial = false;
  // Delays run 0, 1, 2, 4 and so on up to 4096 ms, at most 14 tries, and the loop ends once a
  // partial count is seen.
  for (int delayMs = 0; delayMs <= 4096 && !sawPartial; delayMs = delayMs ? delayMs * 2 : 1) {
    ClearStopRequest();
    ClearDocumentCache();
    EvaluateField(path, FIELD_TITLE, StopRequested);  // the load itself is not what the stop should hit
    FieldValue value;
    // value is written only by this thread and read only after join.
    std::thread request([&] { value = EvaluateField(path, FIELD_TOTAL_INSERTIONS, StopRequested); });
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    RequestStop();
    request.join();

    if (value.kind == FieldValueKind::Empty) continue;  // stopped before the walk began
    ASSERT_EQ(value.kind, FieldValueKind::Integer);
    // A stop can only shorten the count, never raise it.
    ASSERT_LE(value.integer, kFull);
    if (value.integer == kFull) {
      EXPECT_TRUE(SnapshotDocument(path).revisionsKnown);  // finished first: kept
      continue;
    }
    sawPartial = true;
    // The partial walk is not kept, so the next read walks again.
    EXPECT_FALSE(SnapshotDocument(path).revisionsKnown);
    ClearStopRequest();
    // With the stop cleared, a fresh walk gives the full total and keeps it.
    EXPECT_EQ(Show(EvaluateField(path, FIELD_TOTAL_INSERTIONS, StopRequested)), "int:" + std::to_string(kFull));
    EXPECT_TRUE(SnapshotDocument(path).revisionsKnown);
    // Only insertions exist, so the total revisions equal the insertion count.
    EXPECT_EQ(Show(EvaluateField(path, FIELD_TOTAL_REVISIONS, StopRequested)), "int:" + std::to_string(kFull));
  }
  // Fails if every try either finished first or stopped before the walk.
  EXPECT_TRUE(sawPartial) << "no stop landed inside the walk";
}

}  // namespace
