// Every editor, through the exports, on parts where the element it edits is
// also written inside a comment, a CDATA section, a processing instruction
// or a document type: only the real element counts, and the hidden copies
// keep every byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "analysis/document_cache.h"
#include "host/host_test_support.h"
#include "package/package_reader.h"
#include "plugin/exports.h"
#include "plugin/field_catalogue.h"
#include "plugin/host_interface.h"
#include "plugin/text_conversion.h"
#include "support/docx_fixture.h"

namespace {

const char kCore[] = "docProps/core.xml";
const char kApp[] = "docProps/app.xml";
const char kSettings[] = "word/settings.xml";
const char kDocument[] = "word/document.xml";

// The part with `prologue` right after its XML declaration.
std::string WithPrologue(const std::string& part, const std::string& prologue) {
  std::string text = part;
  // Inserts right after the first "?>", which in these parts closes the XML declaration, so the
  // prologue lands ahead of the root element: "<?xml version=\"1.0\"?><r/>" with "<?keep?>"
  // becomes "<?xml version=\"1.0\"?><?keep?><r/>".
  text.insert(text.find("?>") + 2, prologue);
  return text;
}

// One edit as the host sends it, a field number with either a text or a choice; each constant
// below sets exactly one of the two.
struct Change {
  int field;
  const char* text;    ///< sent as ft_stringw
  const char* choice;  ///< sent as ft_multiplechoice when set
};

const Change kTitle = {FIELD_TITLE, "New title", nullptr};
const Change kCompany = {FIELD_COMPANY, "New Co", nullptr};
const Change kTrackOn = {FIELD_TRACK_CHANGES_ENABLED_DISABLED, nullptr, "Enabled"};
const Change kTrackOff = {FIELD_TRACK_CHANGES_ENABLED_DISABLED, nullptr, "Disabled"};
const Change kStylesOn = {FIELD_AUTO_UPDATE_STYLES, nullptr, "Yes"};
// One choice naming two options; the anonymisation case expects it to write both
// w:removePersonalInformation and w:removeDateAndTime.
const Change kAnonymise = {FIELD_ANONYMISATION, nullptr, "Personal information, Date and time"};
const Change kProtect = {FIELD_DOCUMENT_PROTECTION, "Read-only", nullptr};
const Change kUnprotect = {FIELD_DOCUMENT_PROTECTION, "No protection", nullptr};
// The authors case shows what this text does: the real change's author goes from Alice to Bob.
const Change kRename = {FIELD_TRACKED_CHANGES_AUTHORS, "Alice|Bob", nullptr};

// Builds a document around one entry's text, applies a change through ContentSetValueW, then reads
// back both the raw part and the field as the host sees it.
class HiddenMarkupTest : public ::testing::Test {
 protected:
  // Every case of a test reuses the same path, and the cache is cleared only here, around the
  // whole test, not between its cases.
  void SetUp() override { ClearDocumentCache(); }
  void TearDown() override { ClearDocumentCache(); }

  std::string Write(const char* entry, const std::string& part) {
    // Every call writes the same doc.docx in dir_, so each case overwrites the previous case's
    // file; a failed write is only reported, and the path is still returned.
    const std::string path = dir_.File("doc.docx");
    EXPECT_TRUE(WriteDocx(path, DocxWith({{entry, part}})));
    return path;
  }
  int Set(const std::string& path, const Change& change) {
    // A set choice wins over text; it goes as narrow bytes under ft_multiplechoice, and the
    // const_cast only matches the export's non-const parameter.
    if (change.choice) {
      return ContentSetValueW(U16(path).c_str(), change.field, 0, ft_multiplechoice, const_cast<char*>(change.choice),
                              0);
    }
    // The UTF-16 copy lives in a local until the call returns, and &wide[0] points at its
    // null-terminated buffer.
    std::u16string wide = U16(change.text);
    return ContentSetValueW(U16(path).c_str(), change.field, 0, ft_stringw, &wide[0], 0);
  }
  // The field's value as the host receives it.
  std::string Get(const std::string& path, int field) {
    // Zeroed so a value shorter than the buffer stays terminated, and aligned so it can be read as
    // char16_t text.
    alignas(8) unsigned char buffer[1024] = {};
    // The returned type picks how the buffer is read, so a field that comes back with an
    // unexpected type shows as "(other)" and fails the comparison.
    switch (ContentGetValueW(U16(path).c_str(), field, 0, buffer, sizeof buffer, 0)) {
      case ft_stringw:
        return WideToUtf8(reinterpret_cast<const char16_t*>(buffer));
      case ft_multiplechoice:
        return reinterpret_cast<const char*>(buffer);
      case ft_fieldempty:
        return "(empty)";
      default:
        return "(other)";
    }
  }
  std::string Part(const std::string& path, const char* entry) {
    std::string text;
    // The entry name goes into the failure message, and an unreadable entry yields "".
    EXPECT_TRUE(ReadPackageEntry(path, entry, &text)) << entry;
    return text;
  }

  TempDir dir_;
  TempDir logDir_;
  // Declared after logDir_ because members are built in declaration order and log_ takes logDir_'s
  // path when it is constructed.
  host_test::ScopedLogFolder log_{logDir_.path()};
};

// The whole part text must equal `after` byte for byte, which checks the edit itself and that
// nothing around it moved or was re-escaped.
TEST_F(HiddenMarkupTest, OnlyTheRealElementIsEdited) {
  // The internal subset holds an entity whose value is a dc:title element, and a comment holding
  // "]>" and an empty dc:title; ending the subset at that "]>" would expose a title outside it.
  const std::string doctypeCore =
      "<!DOCTYPE cp:coreProperties [<!ENTITY t \"<dc:title>old</dc:title>\"> <!-- ]> <dc:title/> -->]>";
  // The same for settings, with the element inside a single-quoted entity value.
  const std::string doctypeSettings = "<!DOCTYPE w:settings [<!ENTITY s '<w:linkStyles/>'>]>";
  // The author of the real change, beside copies in a comment and in CDATA.
  auto authored = [](const std::string& name) {
    // Only the real w:ins carries `name`; the commented and CDATA copies always say Alice, so
    // authored("Bob") expects just the real author renamed.
    return DocumentXml("<w:p><!-- <w:ins w:author=\"Alice\"/> --><w:ins w:id=\"1\" w:author=\"" + name +
                       "\"><w:r><w:t>a</w:t></w:r></w:ins><w:r><w:t><![CDATA[<w:ins w:author=\"Alice\"/>]]></w:t>"
                       "</w:r></w:p>");
  };
  struct Case {
    const char* label;
    const char* entry;
    std::string before;
    Change change;
    // The full expected text also fixes where a new element goes, such as after the comment and
    // ahead of w:proofState for trackRevisions, or ahead of w:defaultTabStop for protection.
    std::string after;
    std::string readBack;  ///< "" where tinyxml2 cannot read the part (a PI inside the root, a document type)
  } cases[] = {
      {"core: commented out, real one after", kCore, CoreXml("<!-- <dc:title>old</dc:title> --><dc:title></dc:title>"),
       kTitle, CoreXml("<!-- <dc:title>old</dc:title> --><dc:title>New title</dc:title>"), "New title"},
      {"core: only commented out", kCore, CoreXml("<dc:creator>A</dc:creator><!-- <dc:title>old</dc:title> -->"),
       kTitle, CoreXml("<dc:creator>A</dc:creator><!-- <dc:title>old</dc:title> --><dc:title>New title</dc:title>"),
       "New title"},
      {"core: inside CDATA", kCore, CoreXml("<dc:description><![CDATA[<dc:title>old</dc:title>]]></dc:description>"),
       kTitle,
       CoreXml("<dc:description><![CDATA[<dc:title>old</dc:title>]]></dc:description><dc:title>New title</dc:title>"),
       "New title"},
      {"core: in a processing instruction before the root", kCore,
       WithPrologue(CoreXml("<dc:title>Old</dc:title>"), "<?keep <dc:title>x</dc:title>?>"), kTitle,
       WithPrologue(CoreXml("<dc:title>New title</dc:title>"), "<?keep <dc:title>x</dc:title>?>"), "New title"},
      {"core: in a processing instruction inside the root", kCore, CoreXml("<?keep <dc:title>x</dc:title>?>"), kTitle,
       CoreXml("<?keep <dc:title>x</dc:title>?><dc:title>New title</dc:title>"), ""},
      {"core: in a document type's internal subset", kCore, WithPrologue(CoreXml(""), doctypeCore), kTitle,
       WithPrologue(CoreXml("<dc:title>New title</dc:title>"), doctypeCore), ""},
      {"app: commented out, real one after", kApp, AppXml("<!--<Company>Old</Company>--><Company>Real</Company>"),
       kCompany, AppXml("<!--<Company>Old</Company>--><Company>New Co</Company>"), "New Co"},
      {"app: only inside CDATA", kApp, AppXml("<Template><![CDATA[<Company>x</Company>]]></Template>"), kCompany,
       AppXml("<Template><![CDATA[<Company>x</Company>]]></Template><Company>New Co</Company>"), "New Co"},
      {"switch on: only commented out", kSettings, SettingsXml("<w:zoom/><!-- <w:trackRevisions/> --><w:proofState/>"),
       kTrackOn, SettingsXml("<w:zoom/><!-- <w:trackRevisions/> --><w:trackRevisions w:val=\"true\"/><w:proofState/>"),
       "Enabled"},
      {"switch off: commented out, real one after", kSettings,
       SettingsXml("<!-- <w:trackRevisions/> --><w:trackRevisions/><w:proofState/>"), kTrackOff,
       SettingsXml("<!-- <w:trackRevisions/> --><w:proofState/>"), "Disabled"},
      {"switch on: only in a document type", kSettings, WithPrologue(SettingsXml("<w:zoom/>"), doctypeSettings),
       kStylesOn, WithPrologue(SettingsXml("<w:zoom/><w:linkStyles w:val=\"true\"/>"), doctypeSettings), ""},
      {"switch on: only in a processing instruction", kSettings, SettingsXml("<w:zoom/><?p <w:linkStyles/>?>"),
       kStylesOn, SettingsXml("<w:zoom/><?p <w:linkStyles/>?><w:linkStyles w:val=\"true\"/>"), ""},
      {"anonymisation: in CDATA and a comment", kSettings,
       SettingsXml("<w:zoom/><![CDATA[<w:removePersonalInformation/>]]><!-- <w:removeDateAndTime/> -->"
                   "<w:proofState/>"),
       kAnonymise,
       SettingsXml("<w:zoom/><![CDATA[<w:removePersonalInformation/>]]><!-- <w:removeDateAndTime/> -->"
                   "<w:removePersonalInformation w:val=\"true\"/><w:removeDateAndTime w:val=\"true\"/>"
                   "<w:proofState/>"),
       "Personal information, Date and time"},
      {"protection set: only commented out", kSettings,
       SettingsXml("<w:zoom/><!-- <w:documentProtection w:edit=\"forms\"/> --><w:defaultTabStop w:val=\"720\"/>"),
       kProtect,
       SettingsXml("<w:zoom/><!-- <w:documentProtection w:edit=\"forms\"/> -->"
                   "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/><w:defaultTabStop w:val=\"720\"/>"),
       "Read-only"},
      {"protection removed: commented out, real one after", kSettings,
       SettingsXml("<!-- <w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/> -->"
                   "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/><w:zoom/>"),
       kUnprotect, SettingsXml("<!-- <w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/> --><w:zoom/>"),
       "No protection"},
      {"authors: in a comment and in CDATA", kDocument, authored("Alice"), kRename, authored("Bob"), "Bob"},
  };
  // ASSERT stops the test at the first refused change, since comparing the part after a refusal
  // tells nothing.
  for (const Case& c : cases) {
    const std::string path = Write(c.entry, c.before);
    ASSERT_EQ(Set(path, c.change), ft_setsuccess) << c.label;
    EXPECT_EQ(Part(path, c.entry), c.after) << c.label;
    // Where the part cannot be read back, the byte comparison alone checks the case.
    if (!c.readBack.empty()) {
      EXPECT_EQ(Get(path, c.change.field), c.readBack) << c.label;
    }
  }
}

// Each part holds markup that cannot be split into tokens, such as an unterminated comment, CDATA
// section, processing instruction or start tag, or an end tag that does not match, and every
// editor must refuse it with ft_fileerror.
TEST_F(HiddenMarkupTest, TextThatCannotBeTokenisedRefusesTheEdit) {
  struct Case {
    const char* label;
    const char* entry;
    std::string part;
    Change change;
  } cases[] = {
      {"core: unterminated comment before the title", kCore, CoreXml("<!-- <dc:title>x</dc:title>"), kTitle},
      {"core: end tag that does not match", kCore, CoreXml("<dc:title>x</dc:titl></dc:title>"), kTitle},
      {"app: unterminated start tag", kApp, AppXml("<Company a=\"1></Company>"), kCompany},
      {"switch on: unterminated comment", kSettings, SettingsXml("<!-- <w:trackRevisions/>"), kTrackOn},
      {"switch off: unterminated comment", kSettings, SettingsXml("<w:trackRevisions/><!-- x"), kTrackOff},
      {"anonymisation: unterminated CDATA", kSettings, SettingsXml("<![CDATA[ x"), kAnonymise},
      {"protection set: unterminated processing instruction", kSettings, SettingsXml("<?p <w:zoom/>"), kProtect},
      {"protection removed: unterminated comment", kSettings,
       SettingsXml("<!-- <w:documentProtection/><w:documentProtection w:edit=\"readOnly\"/>"), kUnprotect},
      {"authors: unterminated comment after a change", kDocument,
       DocumentXml("<w:p><w:ins w:author=\"Alice\"/><!-- </w:p>"), kRename},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.entry, c.part);
    // Read before the edit, so the comparison afterwards shows the refused edit left the file byte
    // for byte as written.
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(Set(path, c.change), ft_fileerror) << c.label;
    EXPECT_EQ(ReadFileBytes(path), bytes) << c.label;
  }
}

}  // namespace
