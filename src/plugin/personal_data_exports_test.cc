// The personal-data exports as quillet calls them: the inventory finds every
// planted value in every valid form of a package and nothing in a clean one;
// the scrub removes every planted value that is metadata in one rewrite,
// keeps and counts the content, leaves every other entry byte-identical and
// every XML part readable, and refuses, changing nothing, what it cannot see into.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "package/document_lock.h"
#include "platform/test_control.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"
#include "support/injected_file_faults.h"
#include "support/personal_data_fixture.h"

namespace {

// Encodes UTF-16 to UTF-8 one code unit at a time, in one, two or three bytes by range. For
// example U+00E9 becomes C3 A9, and U+FFFD becomes EF BF BD, the bytes the legacy-encoding test
// searches the inventory dump for.
std::string Narrow(const std::u16string& wide) {
  std::string out;
  for (char16_t c : wide) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Uses the two-call size protocol. A null buffer with MaxLen 0 asks only for the size. A second
// call with exactly that many units must return the same count. The resize drops the terminating
// zero before parsing. A non-positive answer gives a null json, which fails every caller's
// is_object check.
nlohmann::json Inspect(const std::string& path) {
  const std::u16string file = U16(path);
  const int needed = QuilletInspectW(file.c_str(), nullptr, 0);
  if (needed <= 0) return nlohmann::json();
  std::u16string buffer(static_cast<size_t>(needed), u'\0');
  EXPECT_EQ(QuilletInspectW(file.c_str(), &buffer[0], needed), needed);
  buffer.resize(static_cast<size_t>(needed) - 1);
  return nlohmann::json::parse(Narrow(buffer));
}

struct Scrubbed {
  int result;
  nlohmann::json report;
};

// Runs a scrub with no field changes and "RD" as the comment initials, into a 65536-unit report
// buffer. The text is cut at its first zero, so a report that did not fit arrives as an empty text
// and the parse throws. The document cache is cleared afterwards so later reads see the rewritten
// file.
Scrubbed Scrub(const std::string& path, int options) {
  const std::u16string file = U16(path);
  std::u16string report(1 << 16, u'\0');
  const int result =
      QuilletScrubW(file.c_str(), nullptr, 0, options, u"RD", &report[0], static_cast<int>(report.size()));
  report.resize(report.find(u'\0'));
  ClearDocumentCache();
  return {result, nlohmann::json::parse(Narrow(report))};
}

// True when the value occurs as a substring of any entry's name or of its text. Values planted in
// part names count as present.
bool Contains(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& value) {
  for (const auto& [name, text] : entries) {
    if (name.find(value) != std::string::npos || text.find(value) != std::string::npos) return true;
  }
  return false;
}

// Decides by suffix alone which entries must still parse as XML: .xml, .rels and .psmdcp.
bool IsXmlName(const std::string& name) {
  for (const char* suffix : {".xml", ".rels", ".psmdcp"}) {
    const std::string s(suffix);
    if (name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) return true;
  }
  return false;
}

// Gives an empty string when the package has no entry of that name.
std::string PackageBytesOf(const std::string& path, const std::string& entry) {
  for (const auto& [name, bytes] : PackageBytes(path)) {
    if (name == entry) return bytes;
  }
  return "";
}

// The four planted forms every parameterised test runs against.
const PlantedForm kForms[] = {PlantedForm::kUsual, PlantedForm::kPsmdcpCore, PlantedForm::kOtherPrefixes,
                              PlantedForm::kUtf16};

// Each test gets its own temporary folder holding a freshly written planted document, with the
// document cache emptied so no earlier analysis is reused.
class PersonalDataExports : public ::testing::TestWithParam<PlantedForm> {
 protected:
  void SetUp() override {
    path_ = dir_.File("planted.docx");
    ASSERT_TRUE(WriteDocx(path_, PlantedPersonalDataEntries(GetParam())));
    ClearDocumentCache();
  }
  TempDir dir_;
  std::string path_;
};

// A planted value counts as found when its text occurs in the value or in the part name of any
// finding in its own group. The file's bytes must match before and after, because inspecting never
// writes.
TEST_P(PersonalDataExports, InspectFindsEveryPlantedValueInItsGroup) {
  const std::string before = ReadFileBytes(path_);
  const nlohmann::json inventory = Inspect(path_);
  ASSERT_TRUE(inventory.is_object());
  EXPECT_TRUE(inventory["unreadable"].empty()) << inventory["unreadable"].dump();
  for (const PlantedValue& planted : PlantedValues()) {
    bool found = false;
    for (const auto& finding : inventory["groups"][planted.group]) {
      found = found || finding["value"].get<std::string>().find(planted.text) != std::string::npos ||
              finding["part"].get<std::string>().find(planted.text) != std::string::npos;
    }
    EXPECT_TRUE(found) << planted.text << " in " << planted.group << ": " << inventory["groups"][planted.group].dump();
  }
  EXPECT_EQ(ReadFileBytes(path_), before) << "inspect changes nothing";
}

// Each option set starts again from the original bytes. A value must be gone when its fate is
// removed outright or tied to a requested option. It must stay when kept, renamed, or tied to
// properties without that option. For example, kRemovedWithDates under "plain" is neither gone nor
// stays, so it is not checked either way.
TEST_P(PersonalDataExports, ScrubLeavesNoPlantedMetadataAndKeepsTheContent) {
  struct Case {
    const char* name;
    int options;
  };
  const auto originalEntries = PackageBytes(path_);
  const std::map<std::string, std::string> original(originalEntries.begin(), originalEntries.end());
  const std::string originalBytes = ReadFileBytes(path_);
  for (const Case& c : {Case{"plain", 0}, Case{"dates", kScrubOptionDates},
                        Case{"dates and properties", kScrubOptionDates | kScrubOptionProperties}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileBytes(path_, originalBytes));
    const Scrubbed scrubbed = Scrub(path_, c.options);
    ASSERT_EQ(scrubbed.result, ft_setsuccess) << scrubbed.report.dump();
    const auto texts = PackageTexts(path_);
    for (const PlantedValue& planted : PlantedValues()) {
      const bool gone = planted.fate == PlantedFate::kRemoved ||
                        (planted.fate == PlantedFate::kRemovedWithDates && (c.options & kScrubOptionDates)) ||
                        (planted.fate == PlantedFate::kRemovedWithProperties && (c.options & kScrubOptionProperties));
      const bool stays = planted.fate == PlantedFate::kKept || planted.fate == PlantedFate::kRenamed ||
                         (planted.fate == PlantedFate::kRemovedWithProperties && !(c.options & kScrubOptionProperties));
      if (gone) {
        EXPECT_FALSE(Contains(texts, planted.text)) << planted.text << " is still there";
      }
      if (stays) {
        EXPECT_TRUE(Contains(texts, planted.text)) << planted.text << " was lost";
      }
    }
    // The template keeps its file name; the kept content is counted.
    EXPECT_TRUE(Contains(texts, "Contract.dotm"));
    // The kept list is searched as its JSON dump, so each expected phrase is matched as a
    // substring. The quote after "1 comment" stops it matching "1 comments".
    const std::string kept = scrubbed.report["kept"].dump();
    for (const char* said :
         {"1 comment\"", "1 tracked deletion holding text", "2 links to a local path", "1 run of hidden text",
          "1 field naming", "2 embedded documents (scrubbed themselves, one level deep)"}) {
      EXPECT_NE(kept.find(said), std::string::npos) << said << " not in " << kept;
    }
    // The free-form Title line must be absent from the kept list exactly when the properties
    // option was given.
    EXPECT_EQ(kept.find("Title (free-form properties") == std::string::npos, (c.options & kScrubOptionProperties) != 0)
        << kept;
    // Every XML part still parses; every entry scrub had no reason to touch is byte-identical.
    const std::set<std::string> mayChange = {"[Content_Types].xml",
                                             "_rels/.rels",
                                             "docProps/core.xml",
                                             "docProps/app.xml",
                                             "word/document.xml",
                                             "word/_rels/document.xml.rels",
                                             "word/settings.xml",
                                             "word/_rels/settings.xml.rels",
                                             "word/comments.xml",
                                             "word/commentsExtensible.xml",
                                             "word/people.xml",
                                             "word/media/image1.png",
                                             "word/media/image2.jpeg",
                                             "package/services/metadata/core-properties/0a1b2c3d4e.psmdcp",
                                             "word/embeddings/PlantedEmbedded.docx",
                                             "word/embeddings/PlantedEmbeddedSheet.xlsx"};
    // XML parts are parsed from the decoded text that PackageTexts gives, not the raw bytes, so
    // the UTF-16 form parses too. Every entry outside mayChange must equal its original bytes.
    std::set<std::string> present;
    for (const auto& [name, bytes] : PackageBytes(path_)) {
      present.insert(name);
      if (IsXmlName(name)) {
        tinyxml2::XMLDocument xml;
        const auto textOf =
            std::find_if(texts.begin(), texts.end(), [&name = name](const auto& e) { return e.first == name; });
        EXPECT_EQ(xml.Parse(textOf->second.c_str(), textOf->second.size()), tinyxml2::XML_SUCCESS) << name;
      }
      if (!mayChange.count(name)) {
        EXPECT_EQ(bytes, original.at(name)) << name << " changed";
      }
    }
    // The embedded packages still open, every XML part in them parses, and
    // their parts scrub had no reason to touch are byte-identical.
    for (const char* embedded : {"word/embeddings/PlantedEmbedded.docx", "word/embeddings/PlantedEmbeddedSheet.xlsx"}) {
      SCOPED_TRACE(embedded);
      // A missing embedded entry is read as an empty text. The size comparison with the original
      // then fails the case instead of skipping it.
      const auto nested = ZipEntries(present.count(embedded) ? PackageBytesOf(path_, embedded) : "");
      const auto nestedBefore = ZipEntries(original.at(embedded));
      ASSERT_EQ(nested.size(), nestedBefore.size());
      for (size_t i = 0; i < nested.size(); ++i) {
        EXPECT_EQ(nested[i].first, nestedBefore[i].first);
        if (IsXmlName(nested[i].first)) {
          tinyxml2::XMLDocument xml;
          EXPECT_EQ(xml.Parse(nested[i].second.c_str(), nested[i].second.size()), tinyxml2::XML_SUCCESS)
              << nested[i].first;
        }
        // Inside an embedded package, only entries under docProps/ may differ; everything else
        // must be byte-identical in the same order.
        if (nested[i].first.rfind("docProps/", 0) != 0) {
          EXPECT_EQ(nested[i].second, nestedBefore[i].second) << nested[i].first << " changed";
        }
      }
    }
    // The custom properties part and the customXml item parts must be gone from the package.
    for (const char* removed :
         {"docProps/custom.xml", "customXml/item1.xml", "customXml/itemProps1.xml", "customXml/_rels/item1.xml.rels"}) {
      EXPECT_EQ(present.count(removed), 0u) << removed;
    }
    // The relationships and content types name no part that is gone.
    std::string all;
    for (const auto& [name, text] : texts) all += text;
    // The searches end in a quote or path so they match references to the removed parts in
    // relationship targets and content types, rather than unrelated text.
    EXPECT_EQ(all.find("custom.xml\""), std::string::npos);
    EXPECT_EQ(all.find("itemProps1.xml\""), std::string::npos);
    EXPECT_EQ(all.find("customXml/item1"), std::string::npos);

    // A second scrub has nothing left to remove.
    ClearDocumentCache();
    // Rescrubbing the scrubbed file with the same options must succeed and leave its bytes
    // unchanged.
    const std::string once = ReadFileBytes(path_);
    const Scrubbed again = Scrub(path_, c.options);
    EXPECT_EQ(again.result, ft_setsuccess);
    EXPECT_EQ(ReadFileBytes(path_), once) << again.report.dump();
  }
}

// Instances are named by PlantedFormName, so a failure shows which form it came from.
INSTANTIATE_TEST_SUITE_P(Forms, PersonalDataExports, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<PlantedForm>& info) {
                           return std::string(PlantedFormName(info.param));
                         });

// A package with an empty title, the usual template, zero editing time and a zoom setting must
// give an empty list in every group and nothing unreadable.
TEST(PersonalDataInventory, ACleanDocumentHoldsNothing) {
  TempDir dir;
  const std::string path = dir.File("clean.docx");
  ASSERT_TRUE(WriteDocx(
      path, DocxWith({{"docProps/core.xml", CoreXml("<dc:title></dc:title>")},
                      {"docProps/app.xml", AppXml("<Template>Normal.dotm</Template><TotalTime>0</TotalTime>")},
                      {"word/settings.xml", SettingsXml("<w:zoom w:percent=\"100\"/>")}})));
  const nlohmann::json inventory = Inspect(path);
  ASSERT_TRUE(inventory.is_object());
  for (const auto& group : inventory["groups"].items()) EXPECT_TRUE(group.value().empty()) << group.key();
  EXPECT_TRUE(inventory["unreadable"].empty());
}

// A part in a legacy encoding is listed (its odd bytes shown as U+FFFD)
// rather than making the whole inventory unreadable, and scrubbed.
TEST(PersonalDataInventory, APartInALegacyEncodingIsListedAndScrubbed) {
  TempDir dir;
  const std::string path = dir.File("legacy.docx");
  const std::string core =
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
      "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
      "<dc:creator>Ren\xE9 Legacy</dc:creator></cp:coreProperties>";
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"docProps/core.xml", core}})));
  const nlohmann::json inventory = Inspect(path);
  ASSERT_TRUE(inventory.is_object());
  EXPECT_NE(inventory["groups"]["people in properties"].dump().find("Ren\xEF\xBF\xBD Legacy"), std::string::npos)
      << inventory.dump();
  ASSERT_EQ(Scrub(path, 0).result, ft_setsuccess);
  EXPECT_FALSE(Contains(PackageTexts(path), "Legacy"));
}

// Bytes that are not a zip give ft_fileerror, and a null file name gives ft_fieldempty. An 8-unit
// buffer too small for a real inventory still returns the full size needed, and holds only an
// empty text rather than a truncated one.
TEST(PersonalDataInventory, RefusesWhatIsNoPackageAndSaysHowMuchRoomItNeeds) {
  TempDir dir;
  const std::string path = dir.File("not.docx");
  ASSERT_TRUE(WriteFileBytes(path, "not a zip"));
  std::u16string buffer(8, u'x');
  EXPECT_EQ(QuilletInspectW(U16(path).c_str(), &buffer[0], 8), ft_fileerror);
  EXPECT_EQ(QuilletInspectW(nullptr, &buffer[0], 8), ft_fieldempty);
  const std::string planted = dir.File("planted.docx");
  ASSERT_TRUE(WriteDocx(planted, PlantedPersonalDataEntries(PlantedForm::kUsual)));
  const int needed = QuilletInspectW(U16(planted).c_str(), &buffer[0], 8);
  EXPECT_GT(needed, 8);
  EXPECT_EQ(buffer[0], u'\0') << "a text that does not fit is not cut short";
}

// What scrub cannot see into, or cannot do, fails the whole document with
// the reason, and leaves it byte-identical.
TEST(PersonalDataScrub, RefusesWhatItCannotDoAndChangesNothing) {
  struct Case {
    const char* name;
    FixtureEntries extra;
    int options;
    const char* reason;
  };
  // Each case adds one entry the scrub cannot read or act on. The reason is a substring expected
  // in the report's "failure", naming the part or the embedded entry and its inner part.
  const Case cases[] = {
      {"a part that is not XML", {{"word/footer1.xml", "<w:ftr xmlns:w=\"x\"><w:p"}}, 0, "word/footer1.xml"},
      {"a comment mark in a part that is not XML",
       {{"word/header1.xml", "<w:hdr xmlns:w=\"x\"><w:commentReference w:id=\"0\"/><w:p"}},
       kScrubOptionComments,
       "comments cannot be removed"},
      {"an embedded document that is no package",
       {{"word/embeddings/Broken.docx", std::string("PK\x03\x04", 4) + "damaged"}},
       0,
       "word/embeddings/Broken.docx: the embedded document cannot be read"},
      {"an embedded document with a part that is not XML",
       {{"word/embeddings/BadPart.xlsx",
         ZipBytes({{"_rels/.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                    "relationships\"/>"},
                   {"docProps/core.xml", "<cp:coreProperties xmlns:cp=\"x\"><dc:creator"}})}},
       kScrubOptionDates,
       "word/embeddings/BadPart.xlsx: docProps/core.xml"},
      {"an embedded document without a byte", {{"word/embeddings/Empty.pptx", ""}}, 0, "word/embeddings/Empty.pptx"},
  };
  // Every case must return ft_fileerror and give the reason. It must leave the file
  // byte-identical, and leave no temporary file beside it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("a.docx");
    FixtureEntries entries = PlantedPersonalDataEntries(PlantedForm::kUsual);
    for (const auto& extra : c.extra) entries.push_back(extra);
    ASSERT_TRUE(WriteDocx(path, entries));
    const std::string before = ReadFileBytes(path);
    const Scrubbed scrubbed = Scrub(path, c.options);
    EXPECT_EQ(scrubbed.result, ft_fileerror);
    EXPECT_NE(scrubbed.report["failure"].get<std::string>().find(c.reason), std::string::npos)
        << scrubbed.report.dump();
    EXPECT_TRUE(ReadFileBytes(path) == before);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.docx"});
  }
  TempDir dir;
  // An option bit outside kScrubOptionsKnown is refused with ft_notsupported before the path is
  // looked at, so the file need not even exist.
  EXPECT_EQ(QuilletScrubW(U16(dir.File("a.docx")).c_str(), nullptr, 0, 1 << 10, nullptr, nullptr, 0), ft_notsupported);
}

// A picture scrub cannot parse is said and left, not silently passed over.
// Comments and tracked changes are content: asked for, they go in the same
// rewrite as the metadata, in every planted form, and nothing counts them as
// kept any more.
TEST(PersonalDataScrub, RemovesCommentsAndAcceptsChangesWhenAsked) {
  // With comments and accept-changes requested, every form must report one comment removed and two
  // tracked changes accepted. value() gives 0 when the key is missing. Neither kind may still be
  // listed as kept.
  for (const PlantedForm form : kForms) {
    SCOPED_TRACE(PlantedFormName(form));
    TempDir dir;
    const std::string path = dir.File("a.docx");
    ASSERT_TRUE(WriteDocx(path, PlantedPersonalDataEntries(form)));
    const Scrubbed scrubbed = Scrub(path, kScrubOptionComments | kScrubOptionAcceptChanges);
    ASSERT_EQ(scrubbed.result, ft_setsuccess) << scrubbed.report.dump();
    EXPECT_EQ(scrubbed.report["removed"].value("comments", 0), 1) << scrubbed.report.dump();
    EXPECT_EQ(scrubbed.report["removed"].value("tracked changes, accepted", 0), 2) << scrubbed.report.dump();
    const std::string kept = scrubbed.report["kept"].dump();
    EXPECT_EQ(kept.find("comment"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("tracked deletion"), std::string::npos) << kept;
    const auto texts = PackageTexts(path);
    for (const PlantedValue& planted : PlantedValues()) {
      if (planted.group == std::string("comments") || planted.group == std::string("tracked deletions")) {
        EXPECT_FALSE(Contains(texts, planted.text)) << planted.text << " is still there";
      }
    }
    EXPECT_TRUE(Contains(texts, ">added<")) << "the inserted text stays";
    for (const auto& [name, text] : texts) {
      EXPECT_EQ(name.find("comments"), std::string::npos) << name << " is still in the package";
      // The trailing space in ":ins " and "<ins " limits the check to an ins element tag rather
      // than any name beginning with those letters. The inserted text itself must survive, as
      // checked above.
      for (const char* mark : {"commentReference", "commentRangeStart", "delText", ":ins ", "<ins "}) {
        EXPECT_EQ(text.find(mark), std::string::npos) << mark << " in " << name;
      }
    }
  }
}

// The image entry starts with a PNG signature but cannot be parsed. The scrub must still succeed,
// name the entry in "notes", and leave its bytes exactly as written.
TEST(PersonalDataScrub, APictureItCannotParseIsNamedAndLeft) {
  TempDir dir;
  const std::string path = dir.File("a.docx");
  const std::string broken = std::string("\x89PNG\r\n\x1a\n", 8) + "\0\0\xFF\xFFIHDR";
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"word/media/image9.png", broken}})));
  const Scrubbed scrubbed = Scrub(path, 0);
  EXPECT_EQ(scrubbed.result, ft_setsuccess);
  EXPECT_NE(scrubbed.report["notes"].dump().find("word/media/image9.png"), std::string::npos) << scrubbed.report.dump();
  for (const auto& [name, bytes] : PackageBytes(path)) {
    if (name == "word/media/image9.png") {
      EXPECT_EQ(bytes, broken);
    }
  }
}

// A failure at any step of the one rewrite leaves the document as it was.
TEST(PersonalDataScrub, AFailureAtAnyStepLeavesTheDocumentAsItWas) {
  // A first, fault-free scrub records how many times each file step occurs. Then every occurrence
  // of every step is made to fail in turn, from the original bytes. Each try must leave either the
  // fully scrubbed file or the original, and never a temporary file beside it.
  const std::vector<FileStep> steps = {FileStep::kOpenForReading, FileStep::kCreate, FileStep::kWrite,
                                       FileStep::kSeek,           FileStep::kFlush,  FileStep::kClose,
                                       FileStep::kReplace,        FileStep::kLock,   FileStep::kIdentify};
  TempDir dir;
  host_test::ScopedLogFolder noLog(dir.File("no-such-folder"));
  const std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, PlantedPersonalDataEntries(PlantedForm::kUsual)));
  const std::string original = ReadFileBytes(path);
  ClearFileFaults();
  ASSERT_EQ(Scrub(path, kScrubOptionDates).result, ft_setsuccess);
  const std::string scrubbed = ReadFileBytes(path);
  std::vector<std::pair<FileStep, int>> counts;
  for (FileStep step : steps) counts.emplace_back(step, FileStepCount(step));
  int tried = 0;
  for (const auto& [step, count] : counts) {
    for (int occurrence = 1; occurrence <= count; ++occurrence) {
      SCOPED_TRACE(FileFaultText(step, occurrence, FileFault::kFail));
      ASSERT_TRUE(WriteFileBytes(path, original));
      ClearDocumentCache();
      SetDocumentLockWait(kDocumentLockWaitMilliseconds);
      InjectFileFault(step, occurrence, FileFault::kFail);
      const int result = Scrub(path, kScrubOptionDates).result;
      ASSERT_TRUE(FileFaultHappened());
      ClearFileFaults();
      const std::string now = ReadFileBytes(path);
      if (result == ft_setsuccess) {
        EXPECT_TRUE(now == scrubbed);
      } else {
        EXPECT_TRUE(now == original);
      }
      EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.docx"});
      ++tried;
    }
  }
  // More than five tries shows the fault-free run really counted the file steps, so the loop was
  // not vacuous.
  EXPECT_GT(tried, 5);
}

}  // namespace

// The walk goes one level into embedded Office documents: the values of an
// embedded document are named by its entry, and a document embedded inside
// that one is listed as kept, not opened.
TEST(PersonalDataInventory, EmbeddedDocumentsAreWalkedOneLevelDeep) {
  // The outer package is the planted embedded document plus an entry named Inner.docx holding the
  // planted workbook's bytes. Its document.xml is replaced with a single insertion by a named
  // reviser.
  TempDir dir;
  const std::string path = dir.File("outer.docx");
  FixtureEntries outer = ZipEntries(PlantedEmbeddedDocument());
  outer.emplace_back("word/embeddings/Inner.docx", PlantedEmbeddedWorkbook());
  for (auto& [name, text] : outer) {
    if (name == "word/document.xml")
      text = DocumentXml(
          "<w:p><w:ins w:id=\"1\" w:author=\"PlantedEmbeddedReviser\"><w:r><w:t>x</w:t></w:r></w:ins></w:p>");
  }
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"word/embeddings/Outer.docx", ZipBytes(outer)}})));

  // The embedded creator must be listed under the embedded entry's name. The workbook's creator,
  // two levels down, must not appear at all, and the inner entry is listed only as an embedded
  // document.
  const nlohmann::json inventory = Inspect(path);
  ASSERT_TRUE(inventory.is_object());
  std::set<std::string> people;
  for (const auto& finding : inventory["groups"]["people in properties"])
    people.insert(finding["part"].get<std::string>() + " = " + finding["value"].get<std::string>());
  EXPECT_EQ(people.count("word/embeddings/Outer.docx: docProps/core.xml = creator: PlantedEmbeddedCreator"), 1u)
      << inventory.dump();
  EXPECT_EQ(inventory.dump().find("PlantedEmbeddedSheetCreator"), std::string::npos) << "two levels deep";
  EXPECT_NE(inventory["groups"]["embedded documents"].dump().find("word/embeddings/Outer.docx: "
                                                                  "word/embeddings/Inner.docx"),
            std::string::npos)
      << inventory.dump();

  // After a dates scrub, the creator and the planted date inside the embedded document are gone.
  // The reviser stays, because renaming reaches only the outer document's own parts, and the kept
  // list says so.
  const Scrubbed scrubbed = Scrub(path, kScrubOptionDates);
  ASSERT_EQ(scrubbed.result, ft_setsuccess) << scrubbed.report.dump();
  const std::string kept = scrubbed.report["kept"].dump();
  EXPECT_NE(kept.find("1 embedded document (scrubbed itself, one level deep)"), std::string::npos) << kept;
  EXPECT_NE(kept.find("word/embeddings/Outer.docx: 1 embedded document (its own properties are not scrubbed)"),
            std::string::npos)
      << kept;
  // The scrub's renaming reaches the document's own parts only; the
  // reviser inside stays and is said to.
  EXPECT_NE(kept.find("word/embeddings/Outer.docx: 1 author name of changes or comments (not renamed inside an "
                      "embedded document)"),
            std::string::npos)
      << kept;
  const auto texts = PackageTexts(path);
  EXPECT_TRUE(Contains(texts, "PlantedEmbeddedReviser"));
  EXPECT_FALSE(Contains(texts, "PlantedEmbeddedCreator"));
  EXPECT_FALSE(Contains(texts, "1990-09-08T07:06:05Z"));
  // The inner document travels as it was.
  bool innerKept = false;
  // The inner workbook's bytes must still appear unchanged among the package's entries.
  for (const auto& [name, bytes] : texts) innerKept = innerKept || bytes == PlantedEmbeddedWorkbook();
  EXPECT_TRUE(innerKept);
}

// The README tells a user that embedded documents are scrubbed, and how deep.
TEST(PersonalDataScrub, TheReadmeSaysEmbeddedDocumentsAreScrubbedOneLevelDeep) {
  // The test is skipped when the README cannot be read. The section runs from its heading to the
  // next "### " heading, or to the end of the file when there is none.
  const std::string readme = ReadFileBytes(std::string(QUILLET_SOURCE_DIR) + "/README.md");
  if (readme.empty()) GTEST_SKIP() << "README.md cannot be read from this test's process";
  const size_t start = readme.find("### Scrubbing personal data");
  ASSERT_NE(start, std::string::npos);
  const std::string section = readme.substr(start, readme.find("\n### ", start + 1) - start);
  EXPECT_NE(section.find("embedded documents (Word, Excel and PowerPoint files"), std::string::npos);
  EXPECT_NE(section.find("scrubbed too, one level deep"), std::string::npos);
}
