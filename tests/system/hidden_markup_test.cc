// Every editor, through the exports, on parts where the element it edits is
// also written inside a comment, a CDATA section, a processing instruction
// or a document type: only the real element counts, and the hidden copies
// keep every byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "contract/host_interface.h"
#include "package/package_reader.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"
#include "support/package_entry_bytes.h"
#include "text/text_codec.h"

namespace {
namespace hidden_markup_test {

const char kCore[] = "docProps/core.xml";
const char kApp[] = "docProps/app.xml";
const char kSettings[] = "word/settings.xml";
const char kDocument[] = "word/document.xml";

// The part with `prologue` right after its XML declaration.
std::string WithPrologue(const std::string& part, const std::string& prologue) {
  // The prologue goes right after the first "?>", which closes the XML declaration when the part
  // starts with one, so it lands before the root: "<?xml …?><r/>" with a document type becomes
  // "<?xml …?><!DOCTYPE …><r/>".
  std::string text = part;
  text.insert(text.find("?>") + 2, prologue);
  return text;
}

// One edit as Set sends it: when choice is non-null it wins and text is ignored; otherwise text is
// used.
struct Change {
  int field;
  const char* text;    ///< sent as ft_stringw
  const char* choice;  ///< sent as ft_multiplechoice when set
};

const Change kTitle = {FIELD_TITLE, "New title", nullptr};
const Change kCompany = {FIELD_COMPANY, "New Co", nullptr};
// Choice fields go out as narrow text under ft_multiplechoice; the other Changes carry UTF-16
// text.
const Change kTrackOn = {FIELD_TRACK_CHANGES_ENABLED_DISABLED, nullptr, "Enabled"};
const Change kTrackOff = {FIELD_TRACK_CHANGES_ENABLED_DISABLED, nullptr, "Disabled"};
const Change kAnonymise = {FIELD_ANONYMISATION, nullptr, "Personal information, Date and time"};
const Change kProtect = {FIELD_DOCUMENT_PROTECTION, "Read-only", nullptr};
const Change kUnprotect = {FIELD_DOCUMENT_PROTECTION, "No protection", nullptr};
// Renames the tracked-change author Alice to Bob, as the author renaming case expects.
const Change kRename = {FIELD_TRACKED_CHANGES_AUTHORS, "Alice|Bob", nullptr};

class HiddenMarkupTest : public ::testing::Test {
 protected:
  // Every case writes the same doc.docx path, so the document cache is emptied on both sides of
  // the test to keep one test's record from answering the next.
  void SetUp() override { ClearDocumentCache(); }
  void TearDown() override { ClearDocumentCache(); }

  std::string Write(const char* entry, const std::string& part) {
    // Each call overwrites the same file with a package built from this single entry.
    const std::string path = dir_.File("doc.docx");
    EXPECT_TRUE(WriteDocx(path, DocxWith({{entry, part}})));
    return path;
  }
  int Set(const std::string& path, const Change& change) {
    // const_cast only because the export takes a non-const pointer; the choice text is passed as
    // is.
    if (change.choice) {
      return ContentSetValueW(U16(path).c_str(), change.field, 0, ft_multiplechoice, const_cast<char*>(change.choice),
                              0);
    }
    // wide outlives the call, so &wide[0] stays valid and null-terminated while ContentSetValueW
    // reads it.
    std::u16string wide = U16(change.text);
    return ContentSetValueW(U16(path).c_str(), change.field, 0, ft_stringw, &wide[0], 0);
  }
  // The field's value as the host receives it.
  std::string Get(const std::string& path, int field) {
    // Zeroed so any returned string ends in a terminator, and aligned so it can be read as
    // char16_t.
    alignas(8) unsigned char buffer[1024] = {};
    // Each result type becomes comparable text: empty gives "(empty)", any type not listed gives
    // "(other)".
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
    // A missing entry fails the case but still returns "", so the comparison that follows reports
    // the difference.
    EXPECT_TRUE(ReadPackageEntry(path, entry, &text)) << entry;
    return text;
  }

  TempDir dir_;
  TempDir logDir_;
  // Declared after logDir_, so that folder already exists when the log redirection is built from
  // its path.
  host_test::ScopedLogFolder log_{logDir_.path()};
};

// One editor's part: the hidden copy and the real element go between lead
// and tail; `changed` is what the real element becomes, `inserted` what is
// added when only hidden copies exist ("" for removals and renamings), in
// front of the tail (settings, by their order) or behind it (properties).
struct EditorCase {
  const char* label;
  const char* entry;
  std::string (*part)(const std::string& inner);
  Change change;
  // For "switch on" with only the hidden copy, the expected part is lead, hidden copy, inserted
  // element, tail: "<w:zoom/>…<w:trackRevisions w:val=\"true\"/><w:proofState/>".
  std::string lead, tail, hidden, real, changed, inserted;
  // The property cases have an empty tail, so their inserted element ends up last in the root's
  // content.
  bool insertsBeforeTail;
  std::string readBack, readBackWhenMissing;  ///< "" when the field shows nothing to compare
};

struct Hiding {
  const char* label;
  std::string open, close;  ///< around the hidden copy in the root's content
  bool inPrologue;          ///< a document type before the root instead
  bool readable;            ///< tinyxml2 reads the part (no PI inside the root, no document type)
};

TEST_F(HiddenMarkupTest, OnlyTheRealElementIsEdited) {
  // Hidden and real copies are the same text here, so only their place tells them apart.
  const std::string protectionForms = "<w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/>";
  // Where changed is "" the editor deletes the real element; the renaming case has no read-back
  // without a real change, since the hidden author is no change at all.
  const EditorCase editors[] = {
      {"core property", kCore, CoreXml, kTitle, "<dc:creator>A</dc:creator>", "", "<dc:title>old</dc:title>",
       "<dc:title>Real</dc:title>", "<dc:title>New title</dc:title>", "<dc:title>New title</dc:title>", false,
       "New title", "New title"},
      {"app property", kApp, AppXml, kCompany, "<Pages>1</Pages>", "", "<Company>Old</Company>",
       "<Company>Real</Company>", "<Company>New Co</Company>", "<Company>New Co</Company>", false, "New Co", "New Co"},
      {"switch on", kSettings, SettingsXml, kTrackOn, "<w:zoom/>", "<w:proofState/>", "<w:trackRevisions/>",
       "<w:trackRevisions w:val=\"false\"/>", "<w:trackRevisions w:val=\"true\"/>",
       "<w:trackRevisions w:val=\"true\"/>", true, "Enabled", "Enabled"},
      {"switch off", kSettings, SettingsXml, kTrackOff, "<w:zoom/>", "<w:proofState/>", "<w:trackRevisions/>",
       "<w:trackRevisions/>", "", "", true, "Disabled", "Disabled"},
      {"anonymisation", kSettings, SettingsXml, kAnonymise, "<w:zoom/>", "<w:proofState/>",
       "<w:removePersonalInformation/><w:removeDateAndTime/>",
       "<w:removePersonalInformation w:val=\"0\"/><w:removeDateAndTime w:val=\"0\"/>",
       "<w:removePersonalInformation w:val=\"true\"/><w:removeDateAndTime w:val=\"true\"/>",
       "<w:removePersonalInformation w:val=\"true\"/><w:removeDateAndTime w:val=\"true\"/>", true,
       "Personal information, Date and time", "Personal information, Date and time"},
      {"protection set", kSettings, SettingsXml, kProtect, "<w:zoom/>", "<w:proofState/>", protectionForms,
       protectionForms, "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>",
       "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>", true, "Read-only", "Read-only"},
      {"protection removed", kSettings, SettingsXml, kUnprotect, "<w:zoom/>", "<w:proofState/>", protectionForms,
       protectionForms, "", "", true, "No protection", "No protection"},
      {"author renaming", kDocument, DocumentXml, kRename, "<w:p>", "</w:p>", "<w:ins w:author=\"Alice\"/>",
       "<w:ins w:id=\"1\" w:author=\"Alice\"/>", "<w:ins w:id=\"1\" w:author=\"Bob\"/>", "", true, "Bob", ""},
  };
  // Not readable means tinyxml2 refuses the part, so the value is not read back, while the bytes
  // are still checked.
  const Hiding hidings[] = {
      {"commented out", "<!-- ", " -->", false, true},
      {"inside CDATA", "<![CDATA[", "]]>", false, true},
      {"in a processing instruction", "<?keep ", "?>", false, false},
      // A comment in the internal subset may hold "]>" too.
      {"in a document type's internal subset", "<!DOCTYPE r [<!ENTITY e '", "'> <!-- ]> -->]>", true, false},
  };
  for (const EditorCase& e : editors) {
    for (const Hiding& h : hidings) {
      // With realToo the hidden copy comes before a real element; without it, the editor must act
      // as if the element were absent.
      for (bool realToo : {true, false}) {
        const std::string label = std::string(e.label) + ", " + h.label + (realToo ? ", real one after" : ", only");
        const std::string hidden = h.open + e.hidden + h.close;
        // A hidden copy in the document type is kept out of the root's content.
        const std::string inRoot = h.inPrologue ? "" : hidden;
        auto make = [&](const std::string& inner) {
          const std::string part = e.part(inner);
          return h.inPrologue ? WithPrologue(part, hidden) : part;
        };
        // For "core property, commented out, real one after" this is
        // "<dc:creator>A</dc:creator><!-- <dc:title>old</dc:title> --><dc:title>Real</dc:title>"
        // inside CoreXml.
        const std::string before = make(e.lead + inRoot + (realToo ? e.real : "") + e.tail);
        std::string after;
        if (realToo) {
          after = make(e.lead + inRoot + e.changed + e.tail);
        } else if (e.insertsBeforeTail) {
          after = make(e.lead + inRoot + e.inserted + e.tail);
        } else {
          after = make(e.lead + inRoot + e.tail + e.inserted);
        }
        const std::string path = Write(e.entry, before);
        // A refused edit stops the whole test, since the byte comparison after it would say
        // nothing.
        ASSERT_EQ(Set(path, e.change), ft_setsuccess) << label;
        // The whole part is compared byte for byte, so any change to the hidden copy or its
        // wrapping fails.
        EXPECT_EQ(Part(path, e.entry), after) << label;
        const std::string& readBack = realToo ? e.readBack : e.readBackWhenMissing;
        if (h.readable && !readBack.empty()) {
          EXPECT_EQ(Get(path, e.change.field), readBack) << label;
        }
      }
    }
  }
}

// Each part here breaks off inside markup or mismatches a tag; the edit must fail as a file error.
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
    // Taken before the edit, so the comparison after it proves the refusal left the file unchanged
    // on disk.
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(Set(path, c.change), ft_fileerror) << c.label;
    EXPECT_EQ(ReadFileBytes(path), bytes) << c.label;
  }
}

}  // namespace hidden_markup_test
}  // namespace
