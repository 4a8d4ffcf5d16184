/*
 * Tests the translation of plug-in texts. LngPathForModule and GetPluginLngPath place the language
 * file beside the test module. TranslatePluginText takes the host language from the cache, walks
 * BuildLanguageCandidates and returns the first value that is neither empty nor the marker.
 * TranslateDialogText reads only the section it is given, with the English text as the default.
 * The fixture writes the language file as UTF-16LE with a new write time per version and names the
 * host language through a fresh wincmd.ini per call. It compares both the results and the
 * TranslatePluginText log lines.
 */
#include "host/translation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/language.h"
#include "platform/platform.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"
#include "text/text_codec.h"

using host_test::ReadLogLines;

namespace {

using Strings = std::vector<std::string>;

TEST(LngPathForModule, ReplacesEverythingFromTheLastFullStop) {
  // Everything from the last full stop of the whole path is cut, even one inside a folder name, so
  // /opt/my.plugins/quillet becomes /opt/my.lng. A path with no full stop only gains .lng, and an
  // empty path stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/tools/plugins/Quillet.wdx", "/opt/tools/plugins/Quillet.lng"},
      {"C:\\Tools\\Plugins\\a.b.wdx64", "C:\\Tools\\Plugins\\a.b.lng"},
      {"/opt/my.plugins/quillet", "/opt/my.lng"},
      {"quillet", "quillet.lng"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LngPathForModule(c.first), c.second) << "module '" << c.first << "'";
}

TEST(GetPluginLngPath, LiesBesideTheModule) {
  const std::string module = GetModulePath();
  ASSERT_FALSE(module.empty());
  EXPECT_EQ(GetPluginLngPath(), LngPathForModule(module));
  // The test module is named quillet_tests, so its language file is quillet_tests.lng, never the
  // shipped one.
  EXPECT_EQ(std::filesystem::u8path(GetPluginLngPath()).filename().string(), "quillet_tests.lng");
}

class TranslationTest : public host_test::IsolatedHostTest {
 protected:
  const std::string lngPath = GetPluginLngPath();

  void SetUp() override {
    // Every test writes or removes this file, so an empty path fails at once.
    ASSERT_FALSE(lngPath.empty());
    RemoveFile(lngPath);  // left over by a run that crashed
  }
  // Removed after each test too, so no test reads a file that another one wrote.
  void TearDown() override { RemoveFile(lngPath); }

  /// The host's configuration names the language `code`.
  void UseHostLanguage(const std::string& code) {
    // A new file each time: a reader may cache a file it has read before.
    static int version = 0;
    const std::string folder = dir.File("cfg" + std::to_string(++version));
    std::filesystem::create_directories(host_test::FsPath(folder));
    const std::string ini = folder + "/wincmd.ini";
    ASSERT_TRUE(WriteFileBytes(ini, "[Configuration]\nLanguageIni=LANG_" + code + ".LNG\n"));
    // Stored language eng with time 0: the next TranslatePluginText refresh reads this file and
    // puts its normalised code, such as deu for DEU, in place of eng.
    host_test::SetHostSettings(ini, "eng", 0);
  }

  /// The language file beside the module, in the form the Windows reader
  /// takes for any text. Each version gets a time of its own, as a reader
  /// that caches files by their time would otherwise miss the change.
  void WriteLngFile(const std::string& utf8) {
    static int version = 0;
    ASSERT_TRUE(WriteFileBytes(lngPath, host_test::Utf16LeFile(utf8)));
    // Each version is set a further three seconds ahead of now, so two writes within one second
    // still get different times.
    std::filesystem::last_write_time(host_test::FsPath(lngPath), std::filesystem::file_time_type::clock::now() +
                                                                     std::chrono::seconds(++version * 3));
  }

  static Strings TranslationLines() {
    Strings lines;
    for (const std::string& line : ReadLogLines()) {
      // Only the translation lines are kept; cache refresh lines are left out.
      if (line.rfind("TranslatePluginText: ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(TranslationTest, WithoutALanguageFileTheKeyComesBackWithAFallbackLine) {
  UseHostLanguage("DEU");
  EXPECT_EQ(TranslatePluginText("No protection"), "No protection");
  // With no language file the key comes back and the fallback line already shows the normalised
  // deu.
  EXPECT_EQ(TranslationLines(), Strings{"TranslatePluginText: lang='deu' key='No protection' -> fallback"});
}

TEST_F(TranslationTest, TakesTheValueOfTheHostLanguage) {
  // The section is written DEU yet found by the candidate deu, so section names match in any case.
  WriteLngFile("[DEU]\nNo protection=Kein Schutz\nRead-only=Schreibgeschützt\n[eng]\nNo protection=Unprotected\n");
  UseHostLanguage("DEU");

  EXPECT_EQ(TranslatePluginText("No protection"), "Kein Schutz");
  EXPECT_EQ(TranslatePluginText("Read-only"), "Schreibgeschützt");
  EXPECT_EQ(TranslationLines(),
            (Strings{"TranslatePluginText: lang='deu' candidate='deu' key='No protection' -> 'Kein Schutz'",
                     "TranslatePluginText: lang='deu' candidate='deu' key='Read-only' -> 'Schreibgeschützt'"}));
}

TEST_F(TranslationTest, FallsThroughMissingEmptyAndMarkerValuesToEnglish) {
  // In deu, Comments is empty and Read-only equals the marker itself; both count as missing, so
  // the search goes on to eng.
  WriteLngFile(
      "[deu]\nComments=\nRead-only=__PLUGIN_LNG_MISSING__\n"
      "[eng]\nNo protection=Unprotected\nComments=Remarks\nRead-only=Read only\n");
  // fra has no section, so its candidates fra then eng reach the eng section. A key that is in no
  // section comes back itself and logs fallback.
  UseHostLanguage("FRA");
  EXPECT_EQ(TranslatePluginText("No protection"), "Unprotected");
  EXPECT_EQ(TranslatePluginText("Tracked changes"), "Tracked changes");

  UseHostLanguage("DEU");
  EXPECT_EQ(TranslatePluginText("Comments"), "Remarks");
  EXPECT_EQ(TranslatePluginText("Read-only"), "Read only");

  EXPECT_EQ(TranslationLines(),
            (Strings{"TranslatePluginText: lang='fra' candidate='eng' key='No protection' -> 'Unprotected'",
                     "TranslatePluginText: lang='fra' key='Tracked changes' -> fallback",
                     "TranslatePluginText: lang='deu' candidate='eng' key='Comments' -> 'Remarks'",
                     "TranslatePluginText: lang='deu' candidate='eng' key='Read-only' -> 'Read only'"}));
}

TEST_F(TranslationTest, EnglishMayBeRewordedThroughEitherEnglishSection) {
  // eng is the first candidate but has no section here; enu comes second for an English host, so
  // its wording wins and the log shows candidate enu under lang eng.
  WriteLngFile("[enu]\nComments=Review comments\n");
  UseHostLanguage("ENU");
  EXPECT_EQ(TranslatePluginText("Comments"), "Review comments");
  EXPECT_EQ(TranslationLines(),
            Strings{"TranslatePluginText: lang='eng' candidate='enu' key='Comments' -> 'Review comments'"});
}

// What the file gave is kept between translations, but every translation
// still shows the file and the language as they are now: an edit of the
// file (even one that keeps its size), its removal, its return and another
// host language each show in the very next value, with its log line.
TEST_F(TranslationTest, FollowsTheLanguageFileAndTheHostLanguageAsTheyChange) {
  UseHostLanguage("DEU");
  struct Step {
    const char* file;      // the language file now; null: none
    const char* language;  // the host's language now
    const char* expected;
  };
  // The third step changes one letter, keeping the size, and only its new write time shows the
  // edit. The fourth rewrites the same text but switches the language to FRA. The fifth removes
  // the file, so the key itself comes back, and the sixth brings the file back.
  const Step steps[] = {
      {"[deu]\nNo protection=Kein Schutz\n[fra]\nNo protection=Aucune protection\n", "DEU", "Kein Schutz"},
      {nullptr, "DEU", "Kein Schutz"},  // unchanged: the same value again
      {"[deu]\nNo protection=Kein Schutx\n[fra]\nNo protection=Aucune protection\n", "DEU", "Kein Schutx"},
      {"[deu]\nNo protection=Kein Schutx\n[fra]\nNo protection=Aucune protection\n", "FRA", "Aucune protection"},
      {"", "FRA", "No protection"},  // the file removed
      {"[fra]\nNo protection=Sans protection\n", "FRA", "Sans protection"},
  };
  Strings expectedLines;
  for (const Step& step : steps) {
    // Null keeps the file, an empty text removes it, and any other text rewrites it.
    if (step.file && *step.file) WriteLngFile(step.file);
    if (step.file && !*step.file) RemoveFile(lngPath);
    UseHostLanguage(step.language);
    const std::string lang = NormalizeLanguageCode(step.language);
    EXPECT_EQ(TranslatePluginText("No protection"), step.expected)
        << lang << ", file " << (step.file ? step.file : "kept");
    // The expected line is a fallback when the key itself came back; otherwise it names the host
    // code, which here is always the candidate that gave the value.
    expectedLines.push_back(std::string(step.expected) == "No protection"
                                ? "TranslatePluginText: lang='" + lang + "' key='No protection' -> fallback"
                                : "TranslatePluginText: lang='" + lang + "' candidate='" + lang +
                                      "' key='No protection' -> '" + step.expected + "'");
  }
  EXPECT_EQ(TranslationLines(), expectedLines);
}

TEST_F(TranslationTest, AnEmptyKeyIsReturnedWithoutAnyWork) {
  WriteLngFile("[eng]\n=something\n");
  UseHostLanguage("DEU");
  EXPECT_EQ(TranslatePluginText(""), "");
  EXPECT_TRUE(ReadLogLines().empty());
  // The empty key returns before any refresh: no log line, and the stored language is still the
  // eng that UseHostLanguage put there.
  EXPECT_EQ(host_test::CopyHostSettings().language, "eng") << "no refresh for an empty key";
}

TEST_F(TranslationTest, DialogTextsUseTheGivenSectionOnly) {
  WriteLngFile("[deu]\nCancel=Abbrechen\nOK=\n[fra]\nCancel=Annuler\n[rus]\nCancel=Отмена\n");
  // Cleared so that the final check covers only the dialog calls, none of which logs.
  host_test::ClearLog();

  EXPECT_EQ(TranslateDialogText("deu", u"Cancel"), u"Abbrechen");
  EXPECT_EQ(TranslateDialogText("DEU", u"Cancel"), u"Abbrechen");
  EXPECT_EQ(TranslateDialogText("rus", u"Cancel"), u"Отмена");
  // The language is used as the section name just as given: fre is not turned into fra, and no
  // English section is tried.
  EXPECT_EQ(TranslateDialogText("fre", u"Cancel"), u"Cancel") << "no normalisation of the host's identifier";
  EXPECT_EQ(TranslateDialogText("deu", u"Error"), u"Error");
  EXPECT_EQ(TranslateDialogText("ita", u"Cancel"), u"Cancel");
  // A present key with an empty value gives empty text, whereas TranslatePluginText would skip it.
  EXPECT_EQ(TranslateDialogText("deu", u"OK"), u"") << "a key with no value shows nothing";
  // An empty language, an empty text and a null text each return before the file is read.
  EXPECT_EQ(TranslateDialogText("", u"Cancel"), u"Cancel");
  EXPECT_EQ(TranslateDialogText("deu", u""), u"");
  EXPECT_EQ(TranslateDialogText("deu", nullptr), u"");
  EXPECT_TRUE(ReadLogLines().empty());
}

TEST_F(TranslationTest, DialogTextsStayEnglishWithoutALanguageFile) {
  // With no file, the reader returns its default, the English text itself.
  EXPECT_EQ(TranslateDialogText("deu", u"Please enter a password."), u"Please enter a password.");
}

// The language file that the build puts beside the plug-in (converted to
// UTF-16 for Windows) has every text in every language it offers.
TEST(ShippedLanguageFile, TranslatesEveryTextOfThePlugin) {
  const std::string module = GetModulePath();
  // find_last_of plus one keeps the separator. With no separator, npos + 1 wraps to 0, so the bare
  // file name is used.
  const std::string path = module.substr(0, module.find_last_of("\\/") + 1) + "Quillet.lng";
  // Skipped, not failed, where the build placed no language file.
  if (!FileExists(path)) GTEST_SKIP() << "no language file at " << path;

  const char* const languages[] = {"deu", "fra", "esp", "ita", "nld", "pol", "rus", "ukr"};
  const char* const texts[] = {"No protection",
                               "Read-only",
                               "Filling in forms",
                               "Comments",
                               "Tracked changes",
                               "Unknown protection type",
                               "Error parsing settings.xml",
                               "Change tracked change author name",
                               "Old author name (leave blank to rename all):",
                               "New author name:",
                               "OK",
                               "Cancel",
                               "Error",
                               "Please enter a new name.",
                               "Document protection",
                               "Restriction type:",
                               "Password:",
                               "Please enter a password."};
  // The same marker the translation code passes as the default, so an absent key is told apart
  // from an empty value.
  const std::u16string missing = u"__PLUGIN_LNG_MISSING__";
  for (const char* language : languages) {
    for (const char* text : texts) {
      std::u16string value = ReadProfileString(path, U16(language), U16(text), missing, 1024);
      EXPECT_TRUE(!value.empty() && value != missing) << language << ": " << text;
    }
  }
  // Exact values in several scripts, which show that non-ASCII text is read back as written.
  EXPECT_EQ(ReadProfileString(path, u"deu", u"Read-only", u"", 1024), u"Schreibgeschützt");
  EXPECT_EQ(ReadProfileString(path, u"rus", u"Cancel", u"", 1024), u"Отмена");
  EXPECT_EQ(ReadProfileString(path, u"ukr", u"New author name:", u"", 1024), u"Нове ім’я автора:");
  EXPECT_EQ(ReadProfileString(path, u"fra", u"Error parsing settings.xml", u"", 1024),
            u"Erreur lors de l'analyse de settings.xml");
}

}  // namespace
