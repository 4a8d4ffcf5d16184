/*
 * Tests the host-language code from name to cache. ExtractLanguageCode pulls a code out of a file
 * name or value, NormalizeLanguageCode folds spellings together, and BuildLanguageCandidates
 * orders the sections to try. ReadHostLanguage searches a configuration file for the first value
 * that yields a code. The LanguageCacheTest fixture then drives RefreshLanguageCache and
 * GetCurrentLanguage through the shared hostSettings: a file is reread only when its write time
 * differs from the stored one, and each reread writes one log line that the tests count. The last
 * test races a refreshing thread against UseHostConfiguration.
 */
#include "host/language.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/host_config.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"

using host_test::ReadLogLines;

namespace {

using Strings = std::vector<std::string>;

TEST(ExtractLanguageCode, TakesTheCodeOutOfALanguageFileName) {
  // The code is what follows the last underscore, with folders, extension and trailing CR, LF,
  // spaces and tabs dropped, then lowercased: C:\Tools\LANGUAGE\WCMD_DEU.LNG gives DEU, then deu.
  // Only three to eight characters count: X and DE give "", ABCDEFGH is kept and ABCDEFGHI gives
  // "". A value with no underscore is taken whole, and wcmd_.lng, with nothing after its
  // underscore, keeps its whole stem.
  const std::pair<const char*, const char*> cases[] = {
      {"LANG_DEU.LNG", "deu"},
      {"C:\\Tools\\LANGUAGE\\WCMD_DEU.LNG", "deu"},
      {"/opt/tools/language/wcmd_deu.lng", "deu"},
      {"..\\lang/WCMD_FRA.lng", "fra"},
      {"lang_fre.lng", "fre"},
      {"English", "english"},
      {"LANG_X.LNG", ""},
      {"LANG_ABCDEFGH.LNG", "abcdefgh"},
      {"LANG_ABCDEFGHI.LNG", ""},
      {"LANG_DEU.LNG\r\n", "deu"},
      {"LANG_DEU.LNG \t ", "deu"},
      {"wcmd_.lng", "wcmd_"},
      {"DE", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractLanguageCode(c.first), c.second) << "value '" << c.first << "'";
}

TEST(NormalizeLanguageCode, MapsTheVariantsOfEnglishFrenchAndPortuguese) {
  // Short and three-letter spellings of English, French and Portuguese fold to eng, fra and por,
  // and an empty code becomes eng; any other code, such as DEU, is only lowercased, and longer
  // words like engl are left as they are.
  const std::pair<const char*, const char*> cases[] = {
      {"", "eng"},    {"EN", "eng"},    {"eng", "eng"},         {"Enu", "eng"}, {"fr", "fra"},
      {"FRE", "fra"}, {"fra", "fra"},   {"pt", "por"},          {"PTG", "por"}, {"por", "por"},
      {"DEU", "deu"}, {"engl", "engl"}, {"english", "english"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeLanguageCode(c.first), c.second) << "code '" << c.first << "'";
}

TEST(BuildLanguageCandidates, ListsTheCodeItsSpellingAndEnglish) {
  // The list starts with the normalised code, then the code as given when its spelling differs
  // (fre, ENU, Rus), and ends with eng. For an English code the last entry is enu instead, so ENU
  // gives eng, ENU, enu and eng is never listed twice.
  const std::pair<const char*, Strings> cases[] = {
      {"eng", {"eng", "enu"}},        {"deu", {"deu", "eng"}}, {"fre", {"fra", "fre", "eng"}},
      {"ENU", {"eng", "ENU", "enu"}}, {"", {"eng", "enu"}},    {"Rus", {"rus", "Rus", "eng"}},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildLanguageCandidates(c.first), c.second) << "language '" << c.first << "'";
}

TEST(GetCurrentLanguage, IsEnglishUntilACodeIsKnown) {
  host_test::ScopedHostSettings saved;
  // An empty stored language reads as eng; a stored code comes back unchanged.
  host_test::SetHostSettings("", "", 0);
  EXPECT_EQ(GetCurrentLanguage(), "eng");
  host_test::SetHostSettings("", "pol", 0);
  EXPECT_EQ(GetCurrentLanguage(), "pol");
}

TEST(ReadHostLanguage, SearchesTheSectionsAndKeysInOrder) {
  // Sections are searched [Configuration], then [International], then [TC], and Language is tried
  // before LanguageFile. A value that gives no code passes the search on, so in the fifth case
  // LANG_X moves on to Lang=LANG_NLD and the ITA in [International] is never reached. Names match
  // in any case, values are trimmed and unquoted, and ptg becomes por.
  const std::pair<const char*, const char*> cases[] = {
      {"[Configuration]\nLanguageINI=LANG_DEU.LNG\n", "deu"},
      {"[configuration]\nlanguageini=lang_ptg.lng\n", "por"},
      {"[Configuration]\r\nLanguageIni=  \"LANG_SVE.LNG\"  \r\n", "sve"},
      {"[Configuration]\nLanguageFile=LANG_ITA.LNG\nLanguage=LANG_DEU.LNG\n", "deu"},
      // A value that yields no code does not stop the search.
      {"[International]\nLanguageIni=LANG_ITA.LNG\n[Configuration]\nLanguageIni=LANG_X.LNG\nLang=LANG_NLD.LNG\n",
       "nld"},
      {"[Configuration]\nLanguageIni=\n[International]\nLanguageIni=WCMD_FRE.LNG\n", "fra"},
      {"[TC]\nLanguage=lang_pol.lng\n[International]\nLanguageFile=rus\n", "rus"},
      {"[TC]\nLanguageFile=C:\\TC\\LANGUAGE\\WCMD_UKR.LNG\n", "ukr"},
      {"[Configuration]\nLanguageIni=LANG_ABCDEFGHI.LNG\n", "eng"},
      {"[Other]\nLanguageIni=LANG_DEU.LNG\n", "eng"},
      {"[Configuration]\n;LanguageIni=LANG_DEU.LNG\n", "eng"},
      {"", "eng"},
  };
  TempDir dir;
  int index = 0;
  for (const auto& c : cases) {
    // A file of its own per case, so no case depends on one written before it under the same name.
    const std::string path = dir.File("case" + std::to_string(index++) + ".ini");
    ASSERT_TRUE(WriteFileBytes(path, c.first));
    EXPECT_EQ(ReadHostLanguage(path), c.second) << "file:\n" << c.first;
  }
  // Neither an empty path nor a missing file is an error: both give eng.
  EXPECT_EQ(ReadHostLanguage(""), "eng");
  EXPECT_EQ(ReadHostLanguage(dir.File("missing.ini")), "eng");
}

class LanguageCacheTest : public host_test::IsolatedHostTest {
 protected:
  static int RefreshLines() {
    int count = 0;
    // rfind at position 0 is a starts-with test: the count is how many times the cache really
    // reread a file.
    for (const std::string& line : ReadLogLines()) count += line.rfind("Language cache refreshed: ", 0) == 0;
    return count;
  }
};

TEST_F(LanguageCacheTest, ReadsTheFileAgainOnlyWhenItsTimeChanges) {
  namespace fs = std::filesystem;
  const std::string ini = dir.File("wincmd.ini");
  ASSERT_TRUE(WriteFileBytes(ini, "[Configuration]\nLanguageIni=LANG_DEU.LNG\n"));
  // Whole seconds, which every file system and library keeps exactly.
  const fs::file_time_type time = std::chrono::time_point_cast<std::chrono::seconds>(
      fs::last_write_time(host_test::FsPath(ini)) - std::chrono::hours(1));
  // The time is set an hour back, so any later write moves it unless the test puts this value back
  // by hand.
  fs::last_write_time(host_test::FsPath(ini), time);
  // A stored time of 0 does not match the file's time, so the first refresh reads the file.
  host_test::SetHostSettings(ini, "eng", 0);

  RefreshLanguageCache();
  EXPECT_EQ(GetCurrentLanguage(), "deu");
  EXPECT_EQ(ReadLogLines(), Strings{"Language cache refreshed: ini='" + ini + "' lang='deu'"});
  FileStatus status;
  ASSERT_TRUE(GetFileStatus(ini, &status));
  // The stored time is the file's own lastWriteTime, which every later refresh compares against.
  EXPECT_EQ(host_test::CopyHostSettings().iniWriteTime, status.lastWriteTime);

  RefreshLanguageCache();
  // The time is unchanged, so the second refresh reads nothing and logs nothing: the count stays
  // at 1.
  EXPECT_EQ(RefreshLines(), 1);

  // New contents under the old time are not noticed: the time is the test.
  ASSERT_TRUE(WriteFileBytes(ini, "[Configuration]\nLanguageIni=LANG_FRA.LNG\n"));
  // The write moved the file's time; putting the old time back makes the file look unchanged.
  fs::last_write_time(host_test::FsPath(ini), time);
  RefreshLanguageCache();
  EXPECT_EQ(GetCurrentLanguage(), "deu");
  EXPECT_EQ(RefreshLines(), 1);

  // Ten seconds on is a different time, so this refresh rereads the file and finds fra.
  fs::last_write_time(host_test::FsPath(ini), time + std::chrono::seconds(10));
  RefreshLanguageCache();
  EXPECT_EQ(GetCurrentLanguage(), "fra");
  EXPECT_EQ(RefreshLines(), 2);
}

TEST_F(LanguageCacheTest, FindsTheFileWhenNoPathIsKnown) {
  std::filesystem::create_directories(host_test::FsPath(dir.File("local")));
  ASSERT_TRUE(WriteFileBytes(dir.File("local/wincmd.ini"), "[International]\nLanguageIni=WCMD_ESP.LNG\n"));
  // With no stored path, the refresh finds wincmd.ini in the folder LOCALAPPDATA names, which here
  // is the test's own folder.
  host_test::SetEnv("LOCALAPPDATA", dir.File("local"));
  host_test::SetHostSettings("", "eng", 0);

  RefreshLanguageCache();

  // The path found is stored along with the language, joined with the platform's separator.
  HostSettings now = host_test::CopyHostSettings();
  EXPECT_EQ(now.language, "esp");
#if defined(_WIN32)
  EXPECT_EQ(now.iniPath, dir.File("local") + "\\wincmd.ini");
#else
  EXPECT_EQ(now.iniPath, dir.File("local") + "/wincmd.ini");
#endif
}

TEST_F(LanguageCacheTest, KeepsTheLastCodeWhenNothingIsFound) {
  // With no stored path and no file found, the stored code stays and no refresh line is logged.
  host_test::SetHostSettings("", "deu", 0);
  RefreshLanguageCache();
  EXPECT_EQ(GetCurrentLanguage(), "deu");
  EXPECT_TRUE(ReadLogLines().empty());
}

TEST_F(LanguageCacheTest, ResolvesAStoredPathOnEveryRefresh) {
  const std::string ini = dir.File("tc.ini");
  ASSERT_TRUE(WriteFileBytes(ini, "[TC]\nLang=nld\n"));
  host_test::SetHostSettings(ini, "eng", 0);

  // The stored path goes through ResolveWinCmdIniPath on both refreshes, so its keeping line is
  // logged twice. The language line is logged only once, as the second refresh finds the same
  // time.
  RefreshLanguageCache();
  RefreshLanguageCache();

  EXPECT_EQ(GetCurrentLanguage(), "nld");
  const std::string keeping = "ResolveWinCmdIniPath: keeping '" + ini + "'";
  EXPECT_EQ(ReadLogLines(), (Strings{keeping, "Language cache refreshed: ini='" + ini + "' lang='nld'", keeping}));
}

TEST_F(LanguageCacheTest, FallsBackToEnglishWhenTheFileNamesNoLanguage) {
  const std::string ini = dir.File("wincmd.ini");
  ASSERT_TRUE(WriteFileBytes(ini, "[Configuration]\nShowHidden=1\n"));
  // A file that names no language replaces the stored deu with eng, unlike the case where no file
  // is found at all.
  host_test::SetHostSettings(ini, "deu", 0);

  RefreshLanguageCache();

  EXPECT_EQ(GetCurrentLanguage(), "eng");
}

// A refresh that read the old configuration while the host named a new one
// must not put the old one back: later refreshes would find the old file
// unchanged and keep its language for good.
TEST_F(LanguageCacheTest, TheConfigurationNamedLastWinsOverARefreshUnderWay) {
  const char* const codes[2] = {"deu", "rus"};
  std::string contplug[2];
  // Two folders, each with a wincmd.ini naming its own code and a contplug.ini beside it. The host
  // names the contplug.ini, and the expected language is the one in the wincmd.ini of that folder.
  for (int i = 0; i < 2; ++i) {
    const std::string folder = dir.File(codes[i]);
    std::filesystem::create_directory(host_test::FsPath(folder));
    ASSERT_TRUE(WriteFileBytes(folder + "/wincmd.ini",
                               std::string("[Configuration]\nLanguageIni=LANG_") + codes[i] + ".LNG\n"));
    ASSERT_TRUE(WriteFileBytes(folder + "/contplug.ini", "[Quillet]\n"));
    contplug[i] = folder + "/contplug.ini";
  }
  // Another host thread translates all the while.
  std::atomic<bool> done{false};
  std::atomic<int> refreshes{0};
  // Refreshes with no pause; the counter lets the main loop wait for refreshes that began after a
  // switch.
  std::thread translator([&] {
    while (!done.load()) {
      RefreshLanguageCache();
      refreshes.fetch_add(1);
    }
  });
  int lost = 0;
  // Rounds alternate between the two folders, so every round changes both the configuration and
  // the expected code.
  for (int round = 0; round < 300; ++round) {
    // What the host's configuration notice does: name the file, then read it.
    UseHostConfiguration(ResolveWinCmdIniPath(contplug[round % 2]));
    RefreshLanguageCache();
    // The refresh under way when the host spoke, and one begun after it.
    const int seen = refreshes.load();
    while (refreshes.load() < seen + 2) std::this_thread::yield();
    // By now at least one refresh began after UseHostConfiguration; a round still showing the
    // other code counts as lost.
    if (GetCurrentLanguage() != codes[round % 2]) ++lost;
  }
  done = true;
  // The thread is stopped and joined before the check, so it outlives no local it uses.
  translator.join();
  EXPECT_EQ(lost, 0) << "times the host's configuration was lost, of 300";
}

}  // namespace
