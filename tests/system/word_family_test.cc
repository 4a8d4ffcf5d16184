// Macro-enabled documents and templates are the same package as a .docx:
// they read the same, and an edit must carry their macro project and content
// types across untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "contract/host_interface.h"
#include "package/package_reader.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"
#include "support/host_fields.h"
#include "support/package_entry_bytes.h"

namespace word_family_test {

// Stands for a compiled macro project: binary, with NULs and high bytes.
std::string MacroProjectBytes() {
  // The explicit length makes the constructor copy all eight bytes rather than read the literal up
  // to a terminator.
  std::string bytes("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8);
  // Adds 600 bytes, 608 in all: i=0 gives a NUL and i=4 gives 148, a high byte. The same bytes
  // come out on every call, so the check at the end of the edit test can rebuild them to compare.
  for (int i = 0; i < 600; ++i) bytes.push_back(static_cast<char>((i * 37) & 0xff));
  return bytes;
}

// Only the main document's content type override changes between kinds. The macro project, its
// relationships, a tracked insertion by Ann Editor and the title, company and settings parts are
// the same in every package.
FixtureEntries MacroPackage(const char* mainContentType) {
  // An unclosed opening tag shared by the three relationship parts; each part appends its own
  // Relationship and the closing tag.
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // The edit test lists these names again to check that an edit neither adds nor drops an entry.
  return {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/word/document.xml\" ContentType=\"" +
           std::string(mainContentType) +
           "\"/>"
           "<Override PartName=\"/word/vbaData.xml\" ContentType=\"application/vnd.ms-word.vbaData+xml\"/>"
           "</Types>"},
      {"_rels/.rels", rels + "<Relationship Id=\"rId1\" "
                             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                             "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/_rels/document.xml.rels",
       rels + "<Relationship Id=\"rId9\" Type=\"http://schemas.microsoft.com/office/2006/relationships/vbaProject\" "
              "Target=\"vbaProject.bin\"/></Relationships>"},
      {"word/vbaProject.bin", MacroProjectBytes()},
      {"word/_rels/vbaProject.bin.rels",
       rels + "<Relationship Id=\"rId1\" Type=\"http://schemas.microsoft.com/office/2006/relationships/wordVbaData\" "
              "Target=\"vbaData.xml\"/></Relationships>"},
      {"word/vbaData.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<wne:vbaSuppData xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\"/>"},
      {"word/document.xml", DocumentXml("<w:p><w:r><w:t>Macro body</w:t></w:r>"
                                        "<w:ins w:id=\"1\" w:author=\"Ann Editor\" w:date=\"2020-01-01T00:00:00Z\">"
                                        "<w:r><w:t>added</w:t></w:r></w:ins></w:p>")},
      {"docProps/core.xml", CoreXml("<dc:title>Family title</dc:title><dc:creator>Ann</dc:creator>"
                                    "<cp:revision>3</cp:revision>")},
      {"docProps/app.xml", AppXml("<Company>Family Co</Company><Pages>2</Pages>")},
      {"word/settings.xml", SettingsXml("<w:zoom w:percent=\"100\"/>")},
  };
}

struct Kind {
  const char* fileName;
  const char* mainContentType;
};

// Each name must read like a .docx, so the extension check has to ignore case (SHOUTING.DOCM) and
// allow spaces in the name.
const Kind kKinds[] = {
    {"macros.docm", "application/vnd.ms-word.document.macroEnabled.main+xml"},
    {"letter.dotx", "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"},
    {"macro template.dotm", "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"},
    {"SHOUTING.DOCM", "application/vnd.ms-word.document.macroEnabled.main+xml"},
};

// What a host receives for a field: the result and the whole value buffer.
std::string HostValue(const std::string& path, int field) {
  // Zeroed first so that bytes past the string's terminator are identical on both reads, because
  // the whole buffer is compared.
  char16_t value[1024];
  std::memset(value, 0, sizeof value);
  const int type = ContentGetValueW(U16(path).c_str(), field, 0, value, sizeof value, 0);
  // Joins the returned type with all 2048 buffer bytes, so two results match only if the type and
  // every byte written, even past the terminator, are the same.
  return std::to_string(type) + ":" + std::string(reinterpret_cast<const char*>(value), sizeof value);
}

// These overloads give the void* that ContentSetValueW takes; the const_cast only fits that
// signature.
void* Ptr(const std::u16string& text) { return const_cast<char16_t*>(text.c_str()); }
void* Ptr(const char* text) { return const_cast<char*>(text); }

class WordFamily : public ::testing::Test {
 protected:
  // Clearing on both sides keeps values cached for one test's paths from answering reads in the
  // next.
  void SetUp() override { ClearDocumentCache(); }
  void TearDown() override { ClearDocumentCache(); }
  TempDir dir_;
};

TEST_F(WordFamily, EveryFieldReadsAsItWouldFromTheSamePackageNamedDocx) {
  for (const Kind& kind : kKinds) {
    const FixtureEntries entries = MacroPackage(kind.mainContentType);
    // A .docx built from the same entries is the reference that every field of the named kind must
    // match.
    const std::string docx = dir_.File("reference.docx");
    const std::string path = dir_.File(kind.fileName);
    ASSERT_TRUE(WriteDocx(docx, entries));
    ASSERT_TRUE(WriteDocx(path, entries));
    // These spot checks show the package really parses, so a match with the reference is not just
    // two empty results.
    EXPECT_EQ(TextFieldAsHost(path, FIELD_TITLE), "Family title") << kind.fileName;
    EXPECT_EQ(TextFieldAsHost(path, FIELD_TRACKED_CHANGES_AUTHORS), "Ann Editor") << kind.fileName;
    for (int field = 0; field < kFieldCount; ++field) {
      // Clearing the cache before each field makes both reads go through the cache from an empty
      // state.
      ClearDocumentCache();
      EXPECT_EQ(HostValue(path, field), HostValue(docx, field)) << kind.fileName << " field " << field;
    }
  }
}

// A valid package under a name outside the word family, including one with a suffix after .docm,
// must give an empty title.
TEST_F(WordFamily, OtherNamesStayEmpty) {
  for (const char* name : {"macros.doc", "macros.xlsm", "macros.docm.bak"}) {
    const std::string path = dir_.File(name);
    ASSERT_TRUE(WriteDocx(path, MacroPackage(kKinds[0].mainContentType)));
    EXPECT_EQ(TextFieldAsHost(path, FIELD_TITLE), "") << name;
  }
}

// Each route by which a value reaches the package, and the one part it may
// change; every other entry (macro project, its relationships, the content
// types) must come back byte for byte.
TEST_F(WordFamily, EveryEditKeepsTheOtherEntriesByteForByte) {
  struct Edit {
    const char* what;
    const char* changedPart;
    std::function<int(const std::u16string& path)> apply;
    int field;
    std::string expected;  // read back as text, "" to skip
  };
  const std::u16string title = u"New title";
  const std::u16string company = u"New Co";
  const std::u16string protection = u"Comments|secret";
  const std::u16string rename = u"Ann Editor|Reviewer";
  HostFileTime created{0xd53e8000u, 0x01d5f0b4u};
  // Not const, because its address is passed through a void* parameter.
  int revision = 42;
  // The lambdas capture the values above by reference; those values outlive every call made in the
  // loop below.
  const Edit edits[] = {
      {"core text", "docProps/core.xml",
       [&](const std::u16string& p) { return ContentSetValueW(p.c_str(), FIELD_TITLE, 0, ft_stringw, Ptr(title), 0); },
       FIELD_TITLE, "New title"},
      {"extended text", "docProps/app.xml",
       [&](const std::u16string& p) {
         return ContentSetValueW(p.c_str(), FIELD_COMPANY, 0, ft_stringw, Ptr(company), 0);
       },
       FIELD_COMPANY, "New Co"},
      {"date", "docProps/core.xml",
       [&](const std::u16string& p) { return ContentSetValueW(p.c_str(), FIELD_CREATED, 0, ft_datetime, &created, 0); },
       FIELD_CREATED, ""},
      {"number", "docProps/core.xml",
       [&](const std::u16string& p) {
         return ContentSetValueW(p.c_str(), FIELD_REVISION_NUMBER, 0, ft_numeric_32, &revision, 0);
       },
       FIELD_REVISION_NUMBER, ""},
      {"switch", "word/settings.xml",
       [&](const std::u16string& p) {
         // The multiple-choice value goes in as a narrow string, not as UTF-16.
         return ContentSetValueW(p.c_str(), FIELD_TRACK_CHANGES_ENABLED_DISABLED, 0, ft_multiplechoice, Ptr("Enabled"),
                                 0);
       },
       FIELD_TRACK_CHANGES_ENABLED_DISABLED, ""},
      {"protection", "word/settings.xml",
       [&](const std::u16string& p) {
         return ContentSetValueW(p.c_str(), FIELD_DOCUMENT_PROTECTION, 0, ft_stringw, Ptr(protection), 0);
       },
       FIELD_DOCUMENT_PROTECTION, ""},
      {"author renaming", "word/document.xml",
       [&](const std::u16string& p) {
         // The pair renames the tracked author, so the insertion's author then reads back as
         // Reviewer.
         return ContentSetValueW(p.c_str(), FIELD_TRACKED_CHANGES_AUTHORS, 0, ft_stringw, Ptr(rename), 0);
       },
       FIELD_TRACKED_CHANGES_AUTHORS, "Reviewer"},
  };
  for (const Kind& kind : kKinds) {
    for (const Edit& edit : edits) {
      const std::string path = dir_.File(kind.fileName);
      // The package is rewritten before every edit, so each edit starts from the fixture's bytes
      // and not from the previous edit's result.
      ASSERT_TRUE(WriteDocx(path, MacroPackage(kind.mainContentType)));
      const std::map<std::string, std::string> before = PackageEntries(path);
      const std::string fieldBefore = HostValue(path, edit.field);
      // ASSERT stops the test at the first failed write, since the checks after it would compare
      // an unchanged file.
      ASSERT_EQ(edit.apply(U16(path)), ft_setsuccess) << kind.fileName << ": " << edit.what;
      // Without this clear, the read below could return the value cached before the edit.
      ClearDocumentCache();
      EXPECT_NE(HostValue(path, edit.field), fieldBefore) << kind.fileName << ": " << edit.what;
      if (!edit.expected.empty()) {
        EXPECT_EQ(TextFieldAsHost(path, edit.field), edit.expected);
      }
      std::map<std::string, std::string> after = PackageEntries(path);
      // Compares against the fixture's own entry list, so an entry added, dropped or reordered by
      // the write fails here.
      EXPECT_EQ(ListEntries(path),
                [&] {
                  std::vector<std::string> names;
                  for (const auto& [name, bytes] : MacroPackage(kind.mainContentType)) names.push_back(name);
                  return names;
                }())
          << kind.fileName << ": " << edit.what;
      // before.at throws if the changed part was never in the package. after[] yields an empty
      // string if the part vanished, which also counts as a change.
      EXPECT_NE(after[edit.changedPart], before.at(edit.changedPart)) << kind.fileName << ": " << edit.what;
      // With the one allowed part removed from both maps, every remaining entry must match byte
      // for byte.
      after.erase(edit.changedPart);
      std::map<std::string, std::string> untouched = before;
      untouched.erase(edit.changedPart);
      EXPECT_TRUE(after == untouched) << kind.fileName << ": " << edit.what;
      // Checks the binary macro project directly against freshly built bytes, so damage to it is
      // reported even if the maps were both altered alike.
      EXPECT_EQ(after["word/vbaProject.bin"], MacroProjectBytes()) << kind.fileName << ": " << edit.what;
    }
  }
}

}  // namespace word_family_test
