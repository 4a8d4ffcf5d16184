// Each place where personal data hides, on its own: one part as a package
// holds it, what the inventory lists from it, and what a removal makes of
// it. The exports' tests drive whole documents; these show each place's
// rules with nothing else in the package.
#include "analysis/personal_data.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The Wordprocessing namespace declaration, spliced into the test parts that use the prefix w.
constexpr char kW[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// One place: the part's name and text, the group and value the inventory must list from it, and
// the part's exact text after a removal.
struct PlaceCase {
  const char* place;
  std::string part;
  std::string text;
  const char* group;
  std::string value;
  std::string afterRemoval;  ///< "" when the removal leaves the part as it is
};

// Builds a package with this one entry; the reader fails for any other name. Initials are "X" so
// the comment case shows what they become.
PersonalDataScan Scan(const std::string& part, const std::string& text, bool remove) {
  const std::map<std::string, std::string> contents = {{part, text}};
  PersonalDataRules rules;
  rules.remove = remove;
  rules.initials = "X";
  return ScanPersonalData(
      {part},
      [&](const std::string& name, std::string* bytes) {
        const auto found = contents.find(name);
        if (found == contents.end()) return false;
        *bytes = found->second;
        return true;
      },
      rules);
}

const std::vector<PlaceCase>& PlaceCases() {
  static const std::vector<PlaceCase> cases = {
      {"core properties", "docProps/core.xml",
       "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>Ann Lee</dc:creator></cp:coreProperties>",
       "people in properties", "creator: Ann Lee",
       "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator></dc:creator></cp:coreProperties>"},
      {"extended properties, no namespace declared", "docProps/app.xml",
       "<Properties><Template>C:\\Users\\ann\\Normal.dotm</Template></Properties>", "template and data-source paths",
       "template: C:\\Users\\ann\\Normal.dotm", "<Properties><Template>Normal.dotm</Template></Properties>"},
      {"settings", "word/settings.xml",
       std::string("<w:settings ") + kW +
           "><w:docVars><w:docVar w:name=\"client\" w:val=\"Acme\"/></w:docVars><w:zoom/></w:settings>",
       "document variables", "client: Acme", std::string("<w:settings ") + kW + "><w:zoom/></w:settings>"},
      {"people list", "word/people.xml",
       "<w15:people xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"><w15:person "
       "w15:author=\"Ann\"><w15:presenceInfo w15:providerId=\"AD\" w15:userId=\"S-1\"/></w15:person></w15:people>",
       "people list and account ids", "AD: S-1",
       "<w15:people xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"><w15:person "
       "w15:author=\"Ann\"></w15:person></w15:people>"},
      {"relationships", "word/_rels/settings.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/attachedTemplate\" "
       "Target=\"file:///C:/Users/ann/Normal.dotm\" TargetMode=\"External\"/></Relationships>",
       "template and data-source paths", "file:///C:/Users/ann/Normal.dotm",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/attachedTemplate\" "
       "Target=\"Normal.dotm\" TargetMode=\"External\"/></Relationships>"},
      {"word part attributes", "word/comments.xml",
       std::string("<w:comments ") + kW + "><w:comment w:id=\"0\" w:initials=\"AL\"><w:p/></w:comment></w:comments>",
       "authors and initials", "initials: AL",
       std::string("<w:comments ") + kW + "><w:comment w:id=\"0\" w:initials=\"X\"><w:p/></w:comment></w:comments>"},
      {"word part content, kept", "word/document.xml",
       std::string("<w:document ") + kW +
           "><w:body><w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>secret</w:t></w:r></w:p></w:body></w:document>",
       "hidden text", "secret", ""},
  };
  return cases;
}

class PersonalDataPlaces : public ::testing::TestWithParam<PlaceCase> {};

// Lists first, which must stage no edit, then removes. Other findings besides the expected one are
// allowed.
TEST_P(PersonalDataPlaces, ListWhatThePartHoldsAndRemoveWhatIsMetadata) {
  const PlaceCase& c = GetParam();
  const PersonalDataScan listed = Scan(c.part, c.text, false);
  bool found = false;
  for (const PersonalDataFinding& finding : listed.findings) {
    if (finding.group == c.group && finding.part == c.part && finding.value == c.value) found = true;
  }
  // On failure the whole inventory is printed as JSON to show what was found instead.
  EXPECT_TRUE(found) << PersonalDataJson(listed);
  EXPECT_TRUE(listed.edits.empty()) << "listing changed a part";

  const PersonalDataScan removed = Scan(c.part, c.text, true);
  EXPECT_TRUE(removed.unreadable.empty());
  // An empty afterRemoval means the removal must stage no edit for the part at all.
  if (c.afterRemoval.empty()) {
    EXPECT_EQ(removed.edits.count(c.part), 0u);
  } else {
    // ASSERT rather than EXPECT, so that at() below is never called on a missing key.
    ASSERT_EQ(removed.edits.count(c.part), 1u);
    EXPECT_EQ(removed.edits.at(c.part), c.afterRemoval);
  }
}

// gtest names allow only letters, digits and underscores, so the place is reduced to its ASCII
// letters. For example, "core properties" becomes "coreproperties".
INSTANTIATE_TEST_SUITE_P(EachPlace, PersonalDataPlaces, ::testing::ValuesIn(PlaceCases()),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) {
                           std::string name;
                           for (const char* c = info.param.place; *c; ++c) {
                             if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z')) name += *c;
                           }
                           return name;
                         });

// A part that cannot be read as XML is named, never passed over, and a
// removal leaves it as it was.
TEST(PersonalDataParts, ThatAreNoXmlAreNamedUnreadable) {
  // The text is cut short, so it cannot parse. Even with removal on, the part must be named once
  // with this exact reason and get no edit.
  const PersonalDataScan scan = Scan("word/document.xml", "<w:document><w:body", true);
  ASSERT_EQ(scan.unreadable.size(), 1u);
  EXPECT_EQ(scan.unreadable[0], "word/document.xml: cannot be read as XML");
  EXPECT_TRUE(scan.edits.empty());
}

}  // namespace
