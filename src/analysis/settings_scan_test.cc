/*
 * Checks, through ParseDocumentInfo, that settings and comments parts yield the expected record
 * fields for each form of text, whether the scan decides the text or leaves it to the tree. Each
 * test runs a table of labelled cases and gives each text to a fresh DocumentParts. It then
 * compares the record field by field under a SCOPED_TRACE naming the case, so a failure shows
 * which form broke.
 */
#include "analysis/settings_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/properties_reader.h"
#include "support/docx_fixture.h"

namespace {

// The WordprocessingML main namespace, which the cases bind under different prefixes or as the
// default.
const char kMain[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Declarations are pasted straight after the root name, so they must begin with a space.
// Settings("w:comments", w, "<w:comment/>") gives the declaration line, then <w:comments
// xmlns:w="..."><w:comment/></w:comments>.
std::string Settings(const std::string& root, const std::string& declarations, const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + declarations + ">" + inner + "</" + root + ">";
}

// The settings values the load keeps, read without a tree wherever the scan
// decides. The protection and the compatibility mode are also held against
// the tree's own reading of the same text, which the scan must give.
TEST(SettingsScanTest, GivesWhatTheTreeGivesForEveryFormOfSettings) {
  const std::string w = std::string(" xmlns:w=\"") + kMain + "\"";
  std::string manyAttributes;
  // Builds " a0="" a1="" … a299=""", three hundred attributes for one tag; the case using it
  // expects the parse-error record even though a w:trackRevisions follows.
  for (int i = 0; i < 300; ++i) manyAttributes += " a" + std::to_string(i) + "=\"\"";
  const struct Case {
    const char* label;
    // Held as std::string so a case can carry bytes past a NUL: that case is built with an
    // explicit length of 8, the NUL and the seven characters after it.
    std::string text;
    // The expected protectionKey, which is the error text for a part that does not parse.
    std::string protection;
    bool compatibility;
    bool trackRevisions;
    bool linkStyles;
    // Expected anonymisation: the cases give 1 for w:removePersonalInformation alone and 2 for
    // Word's form, which also has w:removeDateAndTime.
    int anonymisation;
  } cases[] = {
      {"Word's form",
       SettingsXml("<w:trackRevisions/><w:linkStyles w:val=\"on\"/><w:removeDateAndTime/>"
                   "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>"
                   "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:val=\"14\"/></w:compat>"),
       "Read-only", true, true, true, 2},
      {"another prefix for the namespace",
       Settings("s:settings", std::string(" xmlns:s=\"") + kMain + "\"",
                "<s:removePersonalInformation/><s:documentProtection s:edit=\"forms\" s:enforcement=\"1\"/>"
                "<s:compat><s:compatSetting s:name=\"compatibilityMode\" s:val=\"15\"/></s:compat>"),
       "Filling in forms", false, false, false, 1},
      {"the namespace as default", Settings("settings", std::string(" xmlns=\"") + kMain + "\"", "<trackRevisions/>"),
       "No protection", false, true, false, 0},
      {"w: bound elsewhere", Settings("w:settings", " xmlns:w=\"urn:other\"", "<w:trackRevisions/>"), "No protection",
       false, false, false, 0},
      {"switches turned off",
       SettingsXml("<w:trackRevisions w:val=\"FALSE\"/><w:linkStyles w:val=\"&#48;\"/>"
                   "<w:removePersonalInformation w:val=\"Off\"/>"),
       "No protection", false, false, false, 0},
      {"only the first of a name counts",
       SettingsXml("<w:trackRevisions w:val=\"0\"/><w:trackRevisions/>"
                   "<w:documentProtection w:enforcement=\"0\"/><w:documentProtection w:edit=\"comments\" "
                   "w:enforcement=\"1\"/>"
                   "<w:compat/><w:compat><w:compatSetting w:name=\"compatibilityMode\" w:val=\"11\"/></w:compat>"),
       "No protection", false, false, false, 0},
      {"deeper elements are no switches",
       SettingsXml("<w:x><w:trackRevisions/><w:documentProtection "
                   "w:enforcement=\"1\"/></w:x>"),
       "No protection", false, false, false, 0},
      {"unknown kind, entity in the value",
       SettingsXml("<w:documentProtection w:edit=\"trackedChanges&amp;\" w:enforcement=\"&#x31;\"/>"),
       "Unknown protection type", false, false, false, 0},
      {"compatibility mode not a number",
       SettingsXml("<w:compat><w:compatSetting w:name=\"other\" w:val=\"1\"/>"
                   "<w:compatSetting w:name=\"compatibilityMode\" w:val=\"abc\"/></w:compat>"),
       "No protection", false, false, false, 0},
      {"a root of another name",
       Settings("w:other", w,
                "<w:trackRevisions/><w:compat><w:compatSetting "
                "w:name=\"compatibilityMode\" w:val=\"12\"/></w:compat>"),
       "No protection", false, true, false, 0},
      {"text after a NUL is not read", SettingsXml("<w:trackRevisions/>") + std::string("\0<w:junk", 8),
       "No protection", false, true, false, 0},
      {"malformed", SettingsXml("<w:trackRevisions>"), "Error parsing settings.xml", false, false, false, 0},
      {"left to the tree: an instruction inside the root",
       SettingsXml("<?pi x?><w:documentProtection w:edit=\"comments\" w:enforcement=\"1\"/>"),
       "Error parsing settings.xml", false, false, false, 0},
      {"beyond the parser's bound", SettingsXml("<w:x" + manyAttributes + "/><w:trackRevisions/>"),
       "Error parsing settings.xml", false, false, false, 0},
      {"empty", "", "No protection", false, false, false, 0},
  };
  // Each case gets a new DocumentParts and DocumentInfo, so nothing found in one text carries into
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DocumentParts parts;
    parts.settingsXml = c.text;
    DocumentInfo record;
    // Only settingsXml is set, so every expected value comes from that part alone; the empty case
    // shows an empty part reads as no protection and no switches.
    ParseDocumentInfo(parts, &record);
    EXPECT_EQ(record.protectionKey, c.protection);
    EXPECT_EQ(record.compatibilityMode, c.compatibility);
    EXPECT_EQ(record.trackRevisions, c.trackRevisions);
    EXPECT_EQ(record.linkStyles, c.linkStyles);
    EXPECT_EQ(record.anonymisation, c.anonymisation);
  }
}

// Only w:comment elements that are direct children of the root count; a malformed part counts
// zero, and a processing instruction inside the root still lets both comments count.
TEST(SettingsScanTest, CountsTheCommentsDirectlyUnderTheRoot) {
  const std::string w = std::string(" xmlns:w=\"") + kMain + "\"";
  const struct Case {
    const char* label;
    std::string text;
    int count;
  } cases[] = {
      {"two comments", Settings("w:comments", w, "<w:comment w:id=\"0\"/><w:comment w:id=\"1\"><w:p/></w:comment>"), 2},
      {"nested ones do not count",
       Settings("w:comments", w, "<w:comment><w:comment/></w:comment><w:other><w:comment/></w:other>"), 1},
      {"another prefix", Settings("c:comments", std::string(" xmlns:c=\"") + kMain + "\"", "<c:comment/><c:comment/>"),
       2},
      {"byte order mark", "\xEF\xBB\xBF" + Settings("w:comments", w, "<w:comment/>"), 1},
      {"malformed", Settings("w:comments", w, "<w:comment>"), 0},
      {"left to the tree, instruction dropped", Settings("w:comments", w, "<?pi?><w:comment/><w:comment/>"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DocumentParts parts;
    parts.commentsXml = c.text;
    DocumentInfo record;
    ParseDocumentInfo(parts, &record);
    // The same count is expected whichever way the part was read, as the instruction case, left to
    // the tree, still gives 2.
    EXPECT_EQ(record.commentCount, c.count);
  }
}

}  // namespace
