/*
 * Checks the relationship helpers against small packages held as a map of entry names to texts.
 * Each package goes through FindPackageParts with a reader over that map, the same way the library
 * and the tool call it. The tests cover three things: how targets resolve, how relationships parts
 * are parsed in various encodings and spellings, and which entry each part kind ends up with once
 * relationships and usual names are weighed. The last test checks the text edits that add a
 * relationship or a content-type override.
 */
#include "package/package_relationships.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Transitional and Strict prefixes of the relationship types; a kind's type is the prefix plus its
// suffix, which the Strict set spells differently in places ("extendedProperties").
const std::string kTransitional = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string kStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
const std::string kCoreType = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";

// One self-closed Relationship element; `extra` lands after Target, for attributes such as
// TargetMode.
std::string Relationship(const std::string& id, const std::string& type, const std::string& target,
                         const std::string& extra = "") {
  return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"" + extra + "/>";
}

// Wraps elements in a Relationships root under an XML declaration, the shape Word writes.
std::string Relationships(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         inner + "</Relationships>";
}

// A package as names and texts, read as the library and the tool read it.
PackagePartNames PartsOf(const std::map<std::string, std::string>& entries) {
  // The names come out of the std::map in byte order, so "directory order" in these tests is
  // sorted order.
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.first);
  // The reader matches names exactly and reports false for a name the map lacks, as a failed read
  // would.
  return FindPackageParts(names, [&](const std::string& name, std::string* bytes) {
    const auto found = entries.find(name);
    if (found == entries.end()) return false;
    *bytes = found->second;
    return true;
  });
}

// Relative targets resolve from the source part's folder, or from the root for the package itself.
// ".." stops at the root. A fragment is dropped. A scheme, a network path ("//"), an empty target
// or a bare fragment gives "".
TEST(PackageRelationships, ResolvesTargetsAsThePackagingFormatDoes) {
  const struct {
    const char* source;
    const char* target;
    const char* expected;
  } cases[] = {
      {"", "word/document.xml", "word/document.xml"},
      {"", "/word/document2.xml", "word/document2.xml"},
      {"", "./docProps/app.xml", "docProps/app.xml"},
      {"word/document.xml", "settings.xml", "word/settings.xml"},
      {"word/document.xml", "/word/settings.xml", "word/settings.xml"},
      {"word/document.xml", "../customXml/item1.xml", "customXml/item1.xml"},
      {"word/sub/document.xml", "../../a/./b/../c.xml", "a/c.xml"},
      {"word/document.xml", "../../../x.xml", "x.xml"},  // nothing above the root
      {"word/document.xml", "media/image%201.png", "word/media/image%201.png"},
      {"word/document.xml", "notes.xml#part", "word/notes.xml"},
      {"word/document.xml", "http://example.invalid/a.xml", ""},
      {"word/document.xml", "mailto:someone", ""},
      {"word/document.xml", "//server/share/a.xml", ""},
      {"word/document.xml", "", ""},
      {"word/document.xml", "#only-a-fragment", ""},
  };
  for (const auto& c : cases) {
    // The streamed pair names the failing case, since all cases share one loop.
    EXPECT_EQ(ResolveRelationshipTarget(c.source, c.target), c.expected) << c.source << " + " << c.target;
  }
  EXPECT_EQ(RelationshipsPartOf(""), "_rels/.rels");
  EXPECT_EQ(RelationshipsPartOf("word/document.xml"), "word/_rels/document.xml.rels");
  // A part at the root keeps its relationships in the root "_rels" folder.
  EXPECT_EQ(RelationshipsPartOf("main.xml"), "_rels/main.xml.rels");
}

// The commented-out element must not count. "Relationshipish" shares a prefix with Relationship
// but is a different local name. Single quotes and an explicit end tag must parse like the usual
// form.
TEST(PackageRelationships, ParsesRelationshipsByLocalNameWithValuesUnescaped) {
  const std::string text =
      "\n<r:Relationships xmlns:r=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<!-- <Relationship Id=\"hidden\"/> -->"
      "<r:Relationship Id=\"rId1\" Type=\"t&amp;1\" Target=\"a&#x20;b.xml\"/>"
      "<Relationship Id='rId2' TargetMode='External' Type='t2' Target='http://x'></Relationship>"
      "<Relationshipish Id=\"no\"/></r:Relationships>";
  const std::vector<PackageRelationship> relationships = ParseRelationships(text);
  ASSERT_EQ(relationships.size(), 2u);
  EXPECT_EQ(relationships[0].id, "rId1");
  // Entity and character references in attribute values come back decoded: "&amp;" to "&",
  // "&#x20;" to a space.
  EXPECT_EQ(relationships[0].type, "t&1");
  EXPECT_EQ(relationships[0].target, "a b.xml");
  EXPECT_FALSE(relationships[0].external);
  EXPECT_EQ(relationships[1].id, "rId2");
  EXPECT_TRUE(relationships[1].external);
}

// A package laid out by another packaging library. It has a byte-order mark before the package
// relationships, core properties in a .psmdcp part, a main document whose target is
// percent-encoded, and document relationships that point outside the main document's folder.
TEST(PackageRelationships, FindsPartsWhereTheRelationshipsSayAndFallsBackToTheUsualNames) {
  const std::string psmdcp = "package/services/metadata/core-properties/4f1a2c.psmdcp";
  const std::map<std::string, std::string> dotNet = {
      {"_rels/.rels",
       "\xEF\xBB\xBF" + Relationships(Relationship("R1", kCoreType, "/" + psmdcp) +
                                      Relationship("R2", kTransitional + "officeDocument", "/Content/Main%20Part.xml") +
                                      Relationship("R3", kTransitional + "extended-properties", "props/extended.xml"))},
      {psmdcp, "<core/>"},
      {"Content/Main Part.xml", "<doc/>"},
      {"props/extended.xml", "<app/>"},
      {"Content/_rels/Main Part.xml.rels",
       Relationships(Relationship("a", kTransitional + "settings", "Settings.XML") +
                     Relationship("b", kTransitional + "header", "../shared/header1.xml") +
                     Relationship("c", kTransitional + "hyperlink", "http://x", " TargetMode=\"External\"") +
                     Relationship("d", kTransitional + "comments", "missing.xml"))},
      {"Content/settings.xml", "<s/>"},
      {"shared/header1.xml", "<h/>"},
      // The usual names that the relationships override or that stand in.
      {"docProps/core.xml", "<old/>"},
      {"word/comments.xml", "<c/>"},
  };
  const PackagePartNames parts = PartsOf(dotNet);
  EXPECT_EQ(parts.coreProperties, psmdcp);
  EXPECT_EQ(parts.extendedProperties, "props/extended.xml");
  EXPECT_EQ(parts.mainDocument, "Content/Main Part.xml");
  // "Settings.XML" resolves to Content/Settings.XML, which reaches the stored
  // "Content/settings.xml" only because case is ignored.
  EXPECT_EQ(parts.settings, "Content/settings.xml");  // letter case ignored
  EXPECT_EQ(parts.headers, std::vector<std::string>{"shared/header1.xml"});
  EXPECT_EQ(parts.comments, "word/comments.xml");  // the target names no entry: the usual name
  // The comments target is missing, but the usual entry exists, so nothing is recorded as absent.
  EXPECT_TRUE(parts.absentTargets.empty());
  EXPECT_EQ(parts.customProperties, "");
  // Only targets that reached an entry are listed. The external hyperlink and the missing comments
  // part are left out.
  EXPECT_EQ(parts.documentParts, (std::vector<std::string>{"Content/settings.xml", "shared/header1.xml"}));
  EXPECT_TRUE(parts.packageRelationshipsRead);
  EXPECT_TRUE(parts.documentRelationshipsRead);
}

// The first officeDocument relationship points at no entry, so the second one decides the main
// document.
TEST(PackageRelationships, TakesStrictTypesAndTheFirstUsableRelationshipOfAKind) {
  const std::map<std::string, std::string> strict = {
      {"_rels/.rels", Relationships(Relationship("x", kStrict + "officeDocument", "missing/document.xml") +
                                    Relationship("y", kStrict + "officeDocument", "w/doc.xml") +
                                    Relationship("z", kStrict + "extendedProperties", "p/app.xml"))},
      {"w/doc.xml", "<d/>"},
      {"p/app.xml", "<a/>"},
      {"w/_rels/doc.xml.rels", Relationships(Relationship("s", kStrict + "settings", "set.xml") +
                                             Relationship("f", kStrict + "footer", "foot.xml"))},
      {"w/set.xml", "<s/>"},
      {"w/foot.xml", "<f/>"},
  };
  const PackagePartNames parts = PartsOf(strict);
  EXPECT_EQ(parts.mainDocument, "w/doc.xml");
  EXPECT_EQ(parts.extendedProperties, "p/app.xml");
  EXPECT_EQ(parts.settings, "w/set.xml");
  EXPECT_EQ(parts.footers, std::vector<std::string>{"w/foot.xml"});
  EXPECT_TRUE(parts.absentTargets.empty());  // a later relationship of the kind named an entry
}

// Neither the target nor the usual name exists, so the kind stays empty.
TEST(PackageRelationships, RecordsARelationshipToAMissingEntry) {
  const std::map<std::string, std::string> dangling = {
      {"_rels/.rels", Relationships(Relationship("a", kCoreType, "meta/core.xml") +
                                    Relationship("b", kTransitional + "officeDocument", "word/document.xml"))},
      {"word/document.xml", "<d/>"},
      {"word/_rels/document.xml.rels", Relationships(Relationship("s", kTransitional + "settings", "gone.xml"))},
  };
  const PackagePartNames parts = PartsOf(dangling);
  EXPECT_EQ(parts.coreProperties, "");
  EXPECT_EQ(parts.settings, "");
  // Keys are usual names and values are resolved targets. "gone.xml" from word/document.xml
  // becomes "word/gone.xml".
  EXPECT_EQ(parts.absentTargets, (std::map<std::string, std::string>{{"docProps/core.xml", "meta/core.xml"},
                                                                     {"word/settings.xml", "word/gone.xml"}}));
}

// Each ASCII byte is widened to two bytes in the order the byte-order mark announces. Both orders
// must yield the same main document.
TEST(PackageRelationships, ReadsRelationshipsPartsInEitherUtf16ByteOrder) {
  const std::string text = Relationships(Relationship("a", kTransitional + "officeDocument", "d/main.xml"));
  for (const bool little : {true, false}) {
    std::string utf16 = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : text) utf16 += little ? std::string{c, '\0'} : std::string{'\0', c};
    const PackagePartNames parts = PartsOf({{"_rels/.rels", utf16}, {"d/main.xml", "<d/>"}});
    EXPECT_EQ(parts.mainDocument, "d/main.xml") << (little ? "little-endian" : "big-endian");
  }
}

// With no relationships parts at all, every kind comes from its usual name. "WORD/Document.xml" is
// still found because case is ignored.
TEST(PackageRelationships, APackageWithoutRelationshipsUsesTheUsualNames) {
  const std::map<std::string, std::string> bare = {
      {"WORD/Document.xml", "<d/>"}, {"docProps/core.xml", "<c/>"}, {"word/settings.xml", "<s/>"}};
  const PackagePartNames parts = PartsOf(bare);
  EXPECT_EQ(parts.mainDocument, "WORD/Document.xml");
  EXPECT_EQ(parts.coreProperties, "docProps/core.xml");
  EXPECT_EQ(parts.settings, "word/settings.xml");
  EXPECT_EQ(parts.extendedProperties, "");
  EXPECT_FALSE(parts.packageRelationshipsRead);
  EXPECT_FALSE(parts.documentRelationshipsRead);
  EXPECT_TRUE(parts.documentParts.empty());
}

TEST(PackageRelationships, AddsRelationshipsAndContentTypesAsWordWritesThem) {
  // The ids are rId1, rId7 and a non-numeric "other".
  const std::string rels = Relationships(Relationship("rId1", "t", "a.xml") + Relationship("rId7", "t", "b.xml") +
                                         Relationship("other", "t", "c.xml"));
  // The new id is one past the highest rIdN (rId7 gives rId8), and "other" does not count. The
  // type's "&" is escaped, and the element goes just before the closing tag.
  const std::string added = AddRelationship(rels, "type&", "settings.xml");
  EXPECT_EQ(added,
            Relationships(Relationship("rId1", "t", "a.xml") + Relationship("rId7", "t", "b.xml") +
                          Relationship("other", "t", "c.xml") + Relationship("rId8", "type&amp;", "settings.xml")));
  // With no relationships text at all, a whole part is made and its first id is rId1.
  const std::string fresh = AddRelationship("", "t", "settings.xml");
  EXPECT_NE(fresh.find("<Relationship Id=\"rId1\" Type=\"t\" Target=\"settings.xml\"/></Relationships>"),
            std::string::npos);
  // A self-closed prefixed root is opened up, and the new element takes the root's prefix.
  EXPECT_EQ(AddRelationship("<r:Relationships xmlns:r=\"u\"/>", "t", "x.xml"),
            "<r:Relationships xmlns:r=\"u\"><r:Relationship Id=\"rId1\" Type=\"t\" Target=\"x.xml\"/>"
            "</r:Relationships>");
  EXPECT_EQ(AddRelationship("<NoRoot/>", "t", "x.xml"), "");

  const std::string types = "<?xml version=\"1.0\"?>\n<Types xmlns=\"u\"><Default Extension=\"xml\"/></Types>";
  // PartName gains a leading "/" and the space is percent-encoded. The Override goes before the
  // closing Types tag.
  const std::string withOverride = AddContentTypeOverride(types, "docProps/app 1.xml", "ct");
  EXPECT_EQ(withOverride,
            "<?xml version=\"1.0\"?>\n<Types xmlns=\"u\"><Default Extension=\"xml\"/>"
            "<Override PartName=\"/docProps/app%201.xml\" ContentType=\"ct\"/></Types>");
  // An existing Override is found ignoring letter case, so the text comes back unchanged.
  EXPECT_EQ(AddContentTypeOverride(withOverride, "DOCPROPS/app 1.xml", "ct"), withOverride);  // already there
  EXPECT_EQ(AddContentTypeOverride("<x/>", "a.xml", "ct"), "");
}

}  // namespace
