// Packages whose parts are not at the names Word writes: read and changed
// where their relationships put them, through the exports as a host uses them.
#include "editing/staged_package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "analysis/document_cache.h"
#include "analysis/field_evaluation.h"
#include "contract/exports.h"
#include "contract/host_interface.h"
#include "editing/property_change.h"
#include "editing/settings_patcher.h"
#include "package/package_reader.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"
#include "support/package_entry_bytes.h"

namespace staged_package_test {

// Every part built here starts with this declaration, so the bytes the tests compare before and
// after a change share the same first line.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const std::string kTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string kCoreType = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
// The core properties live at this .psmdcp name rather than docProps/core.xml. The same string
// serves as the package entry, with a leading "/" as the root-relative relationship target, and as
// the part a core change is expected to touch.
const std::string kPsmdcp = "package/services/metadata/core-properties/8b1f0e4c2a6d4c1f9e3a7b5d2c4e6f80.psmdcp";

// Ids are numbered in the order the pairs are given: two pairs yield R1 and R2. The Id the code
// adds in MakesAMissingPart is rId1, which these R-prefixed Ids cannot clash with.
std::string Rels(const std::vector<std::pair<std::string, std::string>>& typeTargets) {
  std::string inner;
  int id = 0;
  for (const auto& [type, target] : typeTargets) {
    inner += "<Relationship Id=\"R" + std::to_string(++id) + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
  }
  return kDeclaration + "<Relationships xmlns=\"" + kRelationshipsNs + "\">" + inner + "</Relationships>";
}

// Overrides are placed just before the closing "</Types>". MakesAMissingPart relies on that ending
// when it strips the last 8 characters and expects the new Override to sit exactly there.
std::string ContentTypes(const std::string& overrides = "") {
  return kDeclaration +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
         overrides + "</Types>";
}

// The creator and last-modified values here are what FIELD_AUTHOR and FIELD_LAST_SAVED_BY must
// read through the psmdcp part.
const std::string kCore = CoreXml("<dc:creator>Jane Q. Doe</dc:creator><cp:lastModifiedBy>Max</cp:lastModifiedBy>");
const std::string kApp = AppXml("<Company>Acme</Company><Pages>3</Pages>");
const std::string kSettings = SettingsXml("<w:zoom w:percent=\"100\"/>");
// One hidden run and one insertion make FIELD_HIDDEN_TEXT and FIELD_CONTAINS_TRACKED_CHANGES true,
// FIELD_TOTAL_INSERTIONS 1, and give a single revision author.
const std::string kBody = DocumentXml(
    "<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>hidden</w:t></w:r>"
    "<w:ins w:id=\"1\" w:author=\"Ann\"><w:r><w:t>x</w:t></w:r></w:ins></w:p>");
// Two comment elements, so FIELD_NUMBER_OF_COMMENTS reads 2 only if this part is found through the
// main document's relationships.
const std::string kComments =
    kDeclaration +
    "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:comment w:id=\"0\" w:author=\"Bo\"/><w:comment w:id=\"1\" w:author=\"Bo\"/></w:comments>";

// The package layout the .NET packaging API writes: core properties in a
// .psmdcp part, the main document and its parts under another folder,
// targets written from the root, relative, with "..", percent-encoded.
FixtureEntries DotNetLayout() {
  // Targets resolve as follows: "/Content/Main%20Text.xml" gives entry "Content/Main Text.xml";
  // "../Shared/Settings.xml", taken from Content/, gives Shared/Settings.xml;
  // "Notes%2FComments.xml" gives Content/Notes/Comments.xml. No Override names any of them.
  return {
      {"[Content_Types].xml", ContentTypes()},
      {"_rels/.rels", Rels({{kCoreType, "/" + kPsmdcp},
                            {kTypes + "officeDocument", "/Content/Main%20Text.xml"},
                            {kTypes + "extended-properties", "Properties/Extended.xml"}})},
      {kPsmdcp, kCore},
      {"Properties/Extended.xml", kApp},
      {"Content/Main Text.xml", kBody},
      {"Content/_rels/Main Text.xml.rels",
       Rels({{kTypes + "settings", "../Shared/Settings.xml"}, {kTypes + "comments", "Notes%2FComments.xml"}})},
      {"Shared/Settings.xml", kSettings},
      {"Content/Notes/Comments.xml", kComments},
  };
}

// The cache is cleared around each test because the tests rewrite the same file names
// (fallback.docx, edit.docx, create.docx) with new content.
class PartsByRelationshipTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearDocumentCache(); }
  void TearDown() override { ClearDocumentCache(); }

  // EXPECT rather than ASSERT: a failed write is reported but the path is still returned, so the
  // later reads fail with their own messages.
  std::string Write(const std::string& name, const FixtureEntries& entries) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(WriteDocx(path, entries));
    return path;
  }
  // The cache is cleared before every read because the file at the path may have been changed
  // since the last read. The stop flag is never set, so the read is always a full one.
  static std::string Text(const std::string& path, int field) {
    ClearDocumentCache();
    const std::atomic<bool> stop{false};
    const FieldValue value = EvaluateField(path, field, stop);
    // Each kind is turned into one string so the case tables can compare a single type. Any other
    // kind yields "", the same as an empty text.
    switch (value.kind) {
      case FieldValueKind::Text:
        return value.text;
      case FieldValueKind::Integer:
        return std::to_string(value.integer);
      case FieldValueKind::Boolean:
        return value.boolean ? "true" : "false";
      default:
        return "";
    }
  }
  // The host's wide export is used, with unit and flags 0. The const_cast is needed only because
  // the export takes a non-const pointer.
  static int SetText(const std::string& path, int field, const std::u16string& value) {
    return ContentSetValueW(U16(path).c_str(), field, 0, ft_stringw, const_cast<char16_t*>(value.c_str()), 0);
  }
  // Choices go in as narrow C strings with ft_multiplechoice, as a host sends them.
  static int SetChoice(const std::string& path, int field, const char* choice) {
    return ContentSetValueW(U16(path).c_str(), field, 0, ft_multiplechoice, const_cast<char*>(choice), 0);
  }
  // Entries that differ between two states of a package, with added ones.
  static std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                          const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : after) {
      const auto old = before.find(name);
      if (old == before.end() || old->second != bytes) changed.push_back(name);
    }
    for (const auto& [name, bytes] : before) {
      if (!after.count(name)) changed.push_back("-" + name);
    }
    return changed;
  }

  TempDir dir_;
};

// The same fields are read from the .NET layout alone and with stale copies at the usual names.
// Equal answers show the relationships win over the names.
TEST_F(PartsByRelationshipTest, ReadsThePartsTheRelationshipsName) {
  const std::string path = Write("dotnet.docx", DotNetLayout());
  // Where the usual names would find nothing, or stale copies.
  FixtureEntries stale = DotNetLayout();
  stale.emplace_back("docProps/core.xml", CoreXml("<dc:creator>Stale</dc:creator>"));
  // Had the stale settings been read, tracking would be on; the expected "1" shows
  // Shared/Settings.xml was used.
  stale.emplace_back("word/settings.xml", SettingsXml("<w:trackRevisions/>"));
  const std::string withStale = Write("stale.docx", stale);
  const struct {
    int field;
    const char* expected;
  } cases[] = {
      {FIELD_AUTHOR, "Jane Q. Doe"},
      {FIELD_LAST_SAVED_BY, "Max"},
      {FIELD_COMPANY, "Acme"},
      {FIELD_PAGES, "3"},
      {FIELD_NUMBER_OF_COMMENTS, "2"},
      {FIELD_TRACK_CHANGES_ENABLED_DISABLED, "1"},  // the choice "Disabled"
      {FIELD_HIDDEN_TEXT, "true"},
      {FIELD_CONTAINS_TRACKED_CHANGES, "true"},
      {FIELD_TRACKED_CHANGES_AUTHORS, "Ann"},
      {FIELD_TOTAL_INSERTIONS, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(Text(path, c.field), c.expected);
    EXPECT_EQ(Text(withStale, c.field), c.expected);
  }
}

TEST_F(PartsByRelationshipTest, FallsBackToTheUsualNamesWithoutRelationships) {
  const struct {
    const char* what;
    FixtureEntries entries;
  } cases[] = {
      // The main document under the usual name in other letters, which the
      // revision walk must read as the main document it is.
      {"no relationships part at all",
       {{"[Content_Types].xml", ContentTypes()},
        {"docProps/core.xml", kCore},
        {"docProps/app.xml", kApp},
        {"WORD/Document.xml", kBody},
        {"word/settings.xml", kSettings},
        {"word/comments.xml", kComments}}},
      // The main document elsewhere, its parts and the properties at the
      // usual names, which stand in for targets that name nothing.
      {"relationships to missing entries",
       {{"[Content_Types].xml", ContentTypes()},
        {"_rels/.rels", Rels({{kCoreType, "gone/core.xml"},
                              {kTypes + "officeDocument", "gone/document.xml"},
                              {kTypes + "officeDocument", "text/main.xml"},
                              {kTypes + "extended-properties", "gone/app.xml"}})},
        {"docProps/core.xml", kCore},
        {"docProps/app.xml", kApp},
        {"text/main.xml", kBody},
        {"text/_rels/main.xml.rels", Rels({{kTypes + "comments", "gone.xml"}})},
        {"word/comments.xml", kComments}}},
  };
  // Both cases are written to the same name. Text clears the cache on each read, so the second
  // case never sees the first's answers. In the second case the first officeDocument target is
  // missing, and the body must still come from text/main.xml.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("fallback.docx", c.entries);
    EXPECT_EQ(Text(path, FIELD_AUTHOR), "Jane Q. Doe");
    EXPECT_EQ(Text(path, FIELD_COMPANY), "Acme");
    EXPECT_EQ(Text(path, FIELD_NUMBER_OF_COMMENTS), "2");
    EXPECT_EQ(Text(path, FIELD_HIDDEN_TEXT), "true");
    EXPECT_EQ(Text(path, FIELD_TRACKED_CHANGES_AUTHORS), "Ann");
  }
}

// Each case starts from a fresh copy of the .NET layout, and exactly one entry may change: the one
// the relationships name.
TEST_F(PartsByRelationshipTest, ChangesEachPartWhereItIs) {
  const struct {
    const char* what;
    int field;
    const char* choice;    // a multiple-choice value, or
    std::u16string value;  // a text value
    const char* changedPart;
    const char* expected;  // what the field reads afterwards
  } cases[] = {
      {"core field", FIELD_AUTHOR, nullptr, u"New Author", kPsmdcp.c_str(), "New Author"},
      {"extended field", FIELD_COMPANY, nullptr, u"Initech", "Properties/Extended.xml", "Initech"},
      {"settings field", FIELD_TRACK_CHANGES_ENABLED_DISABLED, "Enabled", u"", "Shared/Settings.xml", "0"},
      {"protection", FIELD_DOCUMENT_PROTECTION, nullptr, u"Read-only", "Shared/Settings.xml", "Read-only"},
      {"author renaming", FIELD_TRACKED_CHANGES_AUTHORS, nullptr, u"Ann|Zed", "Content/Main Text.xml", "Zed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("edit.docx", DotNetLayout());
    const auto before = PackageEntries(path);
    // A non-null choice selects the multiple-choice path; otherwise the text value is set.
    const int result = c.choice ? SetChoice(path, c.field, c.choice) : SetText(path, c.field, c.value);
    ASSERT_EQ(result, ft_setsuccess);
    const auto after = PackageEntries(path);
    // Any part written at a usual name, or any other touched entry, would lengthen this list. For
    // example, the author change must touch only the psmdcp part.
    EXPECT_EQ(Changed(before, after), std::vector<std::string>{c.changedPart});
    // The settings case reads "0", the choice "Enabled"; protection and renaming read back their
    // new text.
    EXPECT_EQ(Text(path, c.field), c.expected);
  }
}

TEST_F(PartsByRelationshipTest, MakesAMissingPartWithItsRelationshipAndContentType) {
  // Only the main document has an Override, so app, core and settings parts have neither a content
  // type nor a relationship yet.
  const std::string wordTypes = "<Override PartName=\"/Content/Main%20Text.xml\" ContentType=\"main\"/>";
  const struct {
    const char* what;
    int field;
    const char* choice;
    std::u16string value;
    const char* newPart;
    const char* relationshipsPart;
    const char* relationship;  // as added to the relationships part
    const char* contentType;
    const char* expected;
  } cases[] = {
      {"extended properties", FIELD_COMPANY, nullptr, u"Initech", "docProps/app.xml", "_rels/.rels",
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "extended-properties\" Target=\"docProps/app.xml\"/></Relationships>",
       "<Override PartName=\"/docProps/app.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/></Types>",
       "Initech"},
      {"core properties", FIELD_LAST_SAVED_BY, nullptr, u"Kim", "docProps/core.xml", "_rels/.rels",
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
       "core-properties\" Target=\"docProps/core.xml\"/></Relationships>",
       "<Override PartName=\"/docProps/core.xml\" "
       "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>",
       "Kim"},
      {"settings beside the main document", FIELD_TRACK_CHANGES_ENABLED_DISABLED, "Enabled", u"",
       "Content/settings.xml", "Content/_rels/Main Text.xml.rels",
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "settings\" Target=\"settings.xml\"/></Relationships>",
       "<Override PartName=\"/Content/settings.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/></Types>",
       "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        Write("create.docx", {{"[Content_Types].xml", ContentTypes(wordTypes)},
                              {"_rels/.rels", Rels({{kTypes + "officeDocument", "Content/Main Text.xml"}})},
                              {"Content/Main Text.xml", kBody}});
    const auto before = PackageEntries(path);
    const int result = c.choice ? SetChoice(path, c.field, c.choice) : SetText(path, c.field, c.value);
    ASSERT_EQ(result, ft_setsuccess);
    const auto after = PackageEntries(path);
    // Three entries change: the content types, the new part, and the relationships part. For
    // settings that relationships part did not exist before, and it counts as added, without a
    // "-".
    std::vector<std::string> expectedChanges = {"[Content_Types].xml", c.newPart, c.relationshipsPart};
    std::sort(expectedChanges.begin(), expectedChanges.end());
    EXPECT_EQ(Changed(before, after), expectedChanges);
    // at() throws if the relationships part was not written, which fails the case.
    const std::string relationships = after.at(c.relationshipsPart);
    EXPECT_NE(relationships.find(c.relationship), std::string::npos) << relationships;
    const std::string& types = before.at("[Content_Types].xml");
    // 8 is the length of "</Types>". The new Override must be appended last, leaving every earlier
    // byte of the content types intact.
    EXPECT_EQ(after.at("[Content_Types].xml"), types.substr(0, types.size() - 8) + c.contentType);
    EXPECT_EQ(Text(path, c.field), c.expected);
    // A second change finds the part it made, and adds nothing more.
    const auto made = PackageEntries(path);
    // The second change uses another value, so the part's bytes really differ. The expectation
    // then shows no second relationship or Override was added.
    ASSERT_EQ(c.choice ? SetChoice(path, c.field, "Disabled") : SetText(path, c.field, u"Other"), ft_setsuccess);
    EXPECT_EQ(Changed(made, PackageEntries(path)), std::vector<std::string>{c.newPart});
  }
}

// All five changes are staged on one StagedPackage and written once. Two of them go to the same
// missing app.xml, so it must be made once and hold both values.
TEST_F(PartsByRelationshipTest, SeveralChangesOfOneCallMakeEachPartOnce) {
  // The route of a scrub: every change staged, then one rewrite.
  const std::string path = Write("several.docx", MinimalDocxEntries());
  StagedPackage package{path, {}, {}};
  EXPECT_EQ(StagePropertyText(&package, "docProps/app.xml", "Company", "Initech", true), ChangeResult::kStaged);
  EXPECT_EQ(StagePropertyText(&package, "docProps/app.xml", "Manager", "Lumbergh", true), ChangeResult::kStaged);
  EXPECT_EQ(StagePropertyText(&package, "docProps/core.xml", "cp:lastModifiedBy", "Kim", false), ChangeResult::kStaged);
  EXPECT_TRUE(StageSettingsSwitch(&package, "trackRevisions", true));
  EXPECT_TRUE(StageAnonymisation(&package, true, true));
  ASSERT_TRUE(WriteStagedPackage(package));

  const auto entries = PackageEntries(path);
  // The search restarts one past each match; the result is the number of times the text occurs.
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const std::string& rels = entries.at("_rels/.rels");
  // A second relationship or Override for the same part would make a count of 2.
  EXPECT_EQ(count(rels, "extended-properties\" Target=\"docProps/app.xml\""), 1u) << rels;
  EXPECT_EQ(count(rels, "core-properties\" Target=\"docProps/core.xml\""), 1u) << rels;
  EXPECT_EQ(count(entries.at("word/_rels/document.xml.rels"), "settings\" Target=\"settings.xml\""), 1u);
  const std::string& types = entries.at("[Content_Types].xml");
  for (const char* part : {"/docProps/app.xml", "/docProps/core.xml", "/word/settings.xml"}) {
    EXPECT_EQ(count(types, std::string("PartName=\"") + part + "\""), 1u) << part;
  }
  EXPECT_EQ(Text(path, FIELD_COMPANY), "Initech");
  EXPECT_EQ(Text(path, FIELD_MANAGER), "Lumbergh");
  EXPECT_EQ(Text(path, FIELD_LAST_SAVED_BY), "Kim");
  EXPECT_EQ(Text(path, FIELD_TRACK_CHANGES_ENABLED_DISABLED), "0");
  // FIELD_ANONYMISATION reads back the value the two staged anonymisation switches produce.
  EXPECT_EQ(Text(path, FIELD_ANONYMISATION), "3");
}

TEST_F(PartsByRelationshipTest, MakesNoPartForNothingAndNoneBesideARelationshipThatNamesAnother) {
  const std::string bare = Write("bare.docx", MinimalDocxEntries());
  const std::string bytes = ReadFileBytes(bare);
  // An empty text reads as it is; a switch turned off or protection removed
  // in a document without settings has no part to go into, as before.
  EXPECT_EQ(SetText(bare, FIELD_COMPANY, u""), ft_setsuccess);
  EXPECT_EQ(SetChoice(bare, FIELD_TRACK_CHANGES_ENABLED_DISABLED, "Disabled"), ft_fileerror);
  EXPECT_EQ(SetText(bare, FIELD_DOCUMENT_PROTECTION, u"No protection"), ft_fileerror);
  EXPECT_EQ(ReadFileBytes(bare), bytes);

  FixtureEntries dangling = MinimalDocxEntries();
  // Index 1 is taken as the root relationships entry, as in the test below. Here it points
  // extended-properties at meta/extended.xml, which is not in the package.
  dangling[1].second =
      Rels({{kTypes + "officeDocument", "word/document.xml"}, {kTypes + "extended-properties", "meta/extended.xml"}});
  const std::string path = Write("dangling.docx", dangling);
  const std::string danglingBytes = ReadFileBytes(path);
  // A relationship that names a missing entry is not replaced by a new part at docProps/app.xml.
  // The change fails and the file is left as it was.
  EXPECT_EQ(SetText(path, FIELD_COMPANY, u"Initech"), ft_fileerror);
  EXPECT_EQ(ReadFileBytes(path), danglingBytes);
}

TEST_F(PartsByRelationshipTest, TheCorpusDocumentWithAnotherMainDocumentCanBeChanged) {
  // The layout of the corpus file pandoc/alternate_document_path.docx: the
  // main document is word/document2.xml, named from the root.
  FixtureEntries entries = MinimalDocxEntries();
  // A root-relative target for the main document, whose own relationships then live at
  // word/_rels/document2.xml.rels and name settings.xml beside it.
  entries[1].second = Rels({{kTypes + "officeDocument", "/word/document2.xml"}});
  entries[2].first = "word/document2.xml";
  entries.emplace_back("word/_rels/document2.xml.rels", Rels({{kTypes + "settings", "settings.xml"}}));
  entries.emplace_back("word/settings.xml", kSettings);
  entries.emplace_back("docProps/core.xml", kCore);
  const std::string path = Write("alternate.docx", entries);
  const auto before = PackageEntries(path);
  ASSERT_EQ(SetText(path, FIELD_TITLE, u"Renamed"), ft_setsuccess);
  ASSERT_EQ(SetChoice(path, FIELD_TRACK_CHANGES_ENABLED_DISABLED, "Enabled"), ft_setsuccess);
  // The title change goes to docProps/core.xml and the track-changes choice to word/settings.xml.
  // The list is in sorted order, as Changed returns it.
  EXPECT_EQ(Changed(before, PackageEntries(path)),
            (std::vector<std::string>{"docProps/core.xml", "word/settings.xml"}));
  // Both reads go back through the relationships, confirming the values were written where the
  // readers look.
  EXPECT_EQ(Text(path, FIELD_TITLE), "Renamed");
  EXPECT_EQ(Text(path, FIELD_TRACK_CHANGES_ENABLED_DISABLED), "0");  // the choice "Enabled"
}

}  // namespace staged_package_test
