/*
 * Tests ResolveWinCmdIniPath and FindDefaultWinCmdIni from tables of cases, and
 * ContentSetDefaultParams, which goes through them into the shared host settings. Each case builds
 * its files and folders in a fresh TempDir and sets or unsets the environment variables that the
 * search reads. It clears the log, then compares both the returned path and the exact log lines.
 * ParamsRecord lays out a raw byte record the way a host passes it, so that stated sizes smaller
 * than, equal to or larger than the structure can be fed in, together with names longer than the
 * stated size allows.
 */
#include "host/host_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "contract/exports.h"
#include "host/host_test_support.h"
#include "support/docx_fixture.h"

using host_test::ReadLogLines;
using host_test::SetEnv;

namespace {

#if defined(_WIN32)
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

// The search resumes after the inserted text, so a replacement that itself contains the pattern is
// not expanded again; with "/t" for "{d}", "{d}/a{d}" becomes "/t/a/t".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Parent folders are made first; the default content is one section header.
void MakeFile(const std::string& path, const std::string& text = "[Configuration]\n") {
  std::filesystem::create_directories(host_test::FsPath(path).parent_path());
  ASSERT_TRUE(WriteFileBytes(path, text));
}

void MakeFolder(const std::string& path) { std::filesystem::create_directories(host_test::FsPath(path)); }

using HostConfigTest = host_test::IsolatedHostTest;

// One resolve scenario. Files and folders are made under the case's folder; folders test that a
// directory is never taken for the file.
struct ResolveCase {
  const char* name;
  // In every text "{d}" stands for the folder of the case.
  std::vector<std::string> files;
  std::vector<std::string> folders;
  const char* appData;  // APPDATA, or null for unset
  std::string input;
  std::string expected;
  // The exact log lines expected, in order; an empty list means the call logs nothing.
  std::vector<std::string> log;
};

TEST_F(HostConfigTest, ResolvesEachKindOfPathWithItsLogLine) {
  // Paths made from input use "/", but a path found by the search is joined with kSep, since
  // FindDefaultWinCmdIni adds the platform separator itself.
  const ResolveCase cases[] = {
      {"upper-case plug-in file with its sibling",
       {"{d}/CONTPLUG.INI", "{d}/wincmd.ini"},
       {},
       nullptr,
       "{d}/CONTPLUG.INI",
       "{d}/wincmd.ini",
       {"ResolveWinCmdIniPath: '{d}/CONTPLUG.INI' -> sibling '{d}/wincmd.ini'"}},
      {"longer file name ending in contplug.ini",
       {"{d}/mycontplug.ini", "{d}/mywincmd.ini"},
       {},
       nullptr,
       "{d}/mycontplug.ini",
       "{d}/mywincmd.ini",
       {"ResolveWinCmdIniPath: '{d}/mycontplug.ini' -> sibling '{d}/mywincmd.ini'"}},
      {"sibling missing, found through the search",
       {"{d}/cfg/contplug.ini", "{d}/roaming/GHISLER/wincmd.ini"},
       {},
       "{d}/roaming",
       "{d}/cfg/contplug.ini",
       "{d}/roaming" + kSep + "GHISLER" + kSep + "wincmd.ini",
       {"ResolveWinCmdIniPath: sibling missing for '{d}/cfg/contplug.ini', fallback '{d}/roaming" + kSep + "GHISLER" +
        kSep + "wincmd.ini'"}},
      {"sibling missing and nothing found",
       {"{d}/cfg/contplug.ini"},
       {"{d}/roaming"},
       "{d}/roaming",
       "{d}/cfg/contplug.ini",
       "{d}/cfg/contplug.ini",
       {"ResolveWinCmdIniPath: keeping '{d}/cfg/contplug.ini'"}},
      {"main file in any letter case", {"{d}/WinCmd.INI"}, {}, nullptr, "{d}/WinCmd.INI", "{d}/WinCmd.INI", {}},
      {"other file beside the main file",
       {"{d}/other.ini", "{d}/wincmd.ini"},
       {},
       nullptr,
       "{d}/other.ini",
       "{d}/wincmd.ini",
       {"ResolveWinCmdIniPath: '{d}/other.ini' -> directory candidate '{d}/wincmd.ini'"}},
      {"other file alone",
       {"{d}/other.ini"},
       {},
       nullptr,
       "{d}/other.ini",
       "{d}/other.ini",
       {"ResolveWinCmdIniPath: keeping '{d}/other.ini'"}},
      {"a folder named like the main file is no candidate",
       {"{d}/other.ini"},
       {"{d}/wincmd.ini"},
       nullptr,
       "{d}/other.ini",
       "{d}/other.ini",
       {"ResolveWinCmdIniPath: keeping '{d}/other.ini'"}},
      {"missing path", {}, {}, nullptr, "{d}/nothing.ini", "", {}},
      {"folder", {}, {"{d}/folder.ini"}, nullptr, "{d}/folder.ini", "", {}},
      {"empty path", {}, {}, nullptr, "", "", {}},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    auto at = [&caseDir](const std::string& text) { return Replace(text, "{d}", caseDir.path()); };
    for (const std::string& file : c.files) MakeFile(at(file));
    for (const std::string& folder : c.folders) MakeFolder(at(folder));
    // A case either sets APPDATA to a folder of its own or unsets it, so the fallback cannot reach
    // a folder left by an earlier case.
    if (c.appData != nullptr) {
      SetEnv("APPDATA", at(c.appData));
    } else {
      host_test::UnsetEnv("APPDATA");
    }
    // Cleared only after setup, so ReadLogLines sees nothing but this call's lines.
    host_test::ClearLog();

    // An expected "" passes through at unchanged, meaning no file was resolved.
    EXPECT_EQ(ResolveWinCmdIniPath(at(c.input)), at(c.expected));

    std::vector<std::string> expectedLog;
    for (const std::string& line : c.log) expectedLog.push_back(at(line));
    EXPECT_EQ(ReadLogLines(), expectedLog);
  }
}

struct SearchCase {
  const char* name;
  std::vector<std::string> files;  // relative to the folder of the three variables
  std::string expected;
};

TEST_F(HostConfigTest, SearchesTheStandardFoldersInOrder) {
  // The six places in the order the search tries them. Each case creates every place from its
  // expected hit onward, so a pass shows that each place outranks all the later ones.
  const std::string all[] = {"roaming/GHISLER/wincmd.ini", "roaming/wincmd.ini",         "local/GHISLER/wincmd.ini",
                             "local/wincmd.ini",           "windows/GHISLER/wincmd.ini", "windows/wincmd.ini"};
  const SearchCase cases[] = {
      {"every place", {all, all + 6}, "roaming" + kSep + "GHISLER" + kSep + "wincmd.ini"},
      {"roaming without the vendor folder", {all + 1, all + 6}, "roaming" + kSep + "wincmd.ini"},
      {"local with the vendor folder", {all + 2, all + 6}, "local" + kSep + "GHISLER" + kSep + "wincmd.ini"},
      {"local without", {all + 3, all + 6}, "local" + kSep + "wincmd.ini"},
      {"windows with the vendor folder", {all + 4, all + 6}, "windows" + kSep + "GHISLER" + kSep + "wincmd.ini"},
      {"windows without", {all + 5, all + 6}, "windows" + kSep + "wincmd.ini"},
      {"nowhere", {}, ""},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    // The three folders always exist, so only the presence of the files varies between cases.
    for (const char* sub : {"roaming", "local", "windows"}) MakeFolder(caseDir.File(sub));
    for (const std::string& file : c.files) MakeFile(caseDir.File(file));
    SetEnv("APPDATA", caseDir.File("roaming"));
    SetEnv("LOCALAPPDATA", caseDir.File("local"));
    SetEnv("WINDIR", caseDir.File("windows"));

    // The part up to the variable's folder comes from the variable as set; the rest is joined with
    // kSep by the search.
    EXPECT_EQ(FindDefaultWinCmdIni(), c.expected.empty() ? "" : caseDir.path() + "/" + c.expected);
  }
}

// A folder named GHISLER/wincmd.ini under windows is skipped, and with LOCALAPPDATA unset the
// search moves on to WINDIR.
TEST_F(HostConfigTest, SearchSkipsUnsetVariablesAndFolders) {
  MakeFile(dir.File("local/wincmd.ini"));
  MakeFolder(dir.File("windows/GHISLER/wincmd.ini"));
  MakeFile(dir.File("windows/wincmd.ini"));

  SetEnv("LOCALAPPDATA", dir.File("local"));
  EXPECT_EQ(FindDefaultWinCmdIni(), dir.File("local") + kSep + "wincmd.ini");

  host_test::UnsetEnv("LOCALAPPDATA");
  SetEnv("WINDIR", dir.File("windows"));
  EXPECT_EQ(FindDefaultWinCmdIni(), dir.File("windows") + kSep + "wincmd.ini");
}

// The record as a host lays it out: size, two version numbers, the name.
std::vector<unsigned char> ParamsRecord(int32_t size, const std::string& name, size_t bytes = 0) {
  // Zero-filled, and never smaller than the structure; a larger bytes value models a record with a
  // longer name field, such as the 4108-byte one below.
  std::vector<unsigned char> record(std::max<size_t>(bytes, sizeof(ContentDefaultParamStruct)), 0);
  // The first four bytes hold the stated size, which may differ from the buffer's length so that
  // the size checks can be exercised.
  std::memcpy(record.data(), &size, sizeof size);
  const uint32_t low = 2, high = 1;
  std::memcpy(record.data() + 4, &low, 4);
  std::memcpy(record.data() + 8, &high, 4);
  // The name is cut to fit the buffer; no terminator is written, and a shorter name is ended by
  // the zero fill.
  std::memcpy(record.data() + kDefaultIniNameOffset, name.data(),
              std::min(name.size(), record.size() - kDefaultIniNameOffset));
  return record;
}

void SetDefaultParams(std::vector<unsigned char>& record) {
  // The byte buffer is passed as the record itself, just as a host would pass its memory.
  ContentSetDefaultParams(reinterpret_cast<ContentDefaultParamStruct*>(record.data()));
}

// CONTPLUG.INI resolves to its sibling, whose LanguageIni value ends in WCMD_DEU.LNG and so yields
// "deu". The log shows resolve, store and refresh in that order.
TEST_F(HostConfigTest, DefaultParamsStoreTheSiblingAndReadItsLanguage) {
  MakeFile(dir.File("CONTPLUG.INI"));
  MakeFile(dir.File("wincmd.ini"), "[Configuration]\nLanguageIni=" + dir.path() + "\\LANGUAGE\\WCMD_DEU.LNG\n");
  host_test::SetHostSettings("", "eng", 0);
  host_test::ClearLog();

  auto record = ParamsRecord(sizeof(ContentDefaultParamStruct), dir.File("CONTPLUG.INI"));
  SetDefaultParams(record);

  HostSettings now = host_test::CopyHostSettings();
  EXPECT_EQ(now.iniPath, dir.File("wincmd.ini"));
  EXPECT_EQ(now.language, "deu");
  EXPECT_NE(now.iniWriteTime, 0u);
  EXPECT_EQ(
      ReadLogLines(),
      (std::vector<std::string>{
          "ResolveWinCmdIniPath: '" + dir.File("CONTPLUG.INI") + "' -> sibling '" + dir.File("wincmd.ini") + "'",
          "SetPluginDefaultIniPath: raw='" + dir.File("CONTPLUG.INI") + "' stored='" + dir.File("wincmd.ini") + "'",
          "Language cache refreshed: ini='" + dir.File("wincmd.ini") + "' lang='deu'"}));
}

// The cache pairs "fra" with the file's real write time, so only a forced reread can produce
// "deu".
TEST_F(HostConfigTest, DefaultParamsForceANewReadOfAnUnchangedFile) {
  MakeFile(dir.File("wincmd.ini"), "[Configuration]\nLanguageIni=LANG_DEU.LNG\n");
  FileStatus status;
  ASSERT_TRUE(GetFileStatus(dir.File("wincmd.ini"), &status));
  // The cache claims another language for this very file time.
  host_test::SetHostSettings(dir.File("wincmd.ini"), "fra", status.lastWriteTime);

  auto record = ParamsRecord(sizeof(ContentDefaultParamStruct), dir.File("wincmd.ini"));
  SetDefaultParams(record);

  EXPECT_EQ(host_test::CopyHostSettings().language, "deu");
}

// missing/contplug.ini does not exist, so ResolveWinCmdIniPath returns "" without a log line. The
// stored path comes from the APPDATA search, and "lang_ita.lng" under [TC] reduces to "ita".
TEST_F(HostConfigTest, DefaultParamsFallBackToTheSearch) {
  MakeFile(dir.File("roaming/GHISLER/wincmd.ini"), "[TC]\nLang=lang_ita.lng\n");
  SetEnv("APPDATA", dir.File("roaming"));
  host_test::SetHostSettings("", "eng", 0);
  host_test::ClearLog();
  const std::string found = dir.File("roaming") + kSep + "GHISLER" + kSep + "wincmd.ini";

  auto record = ParamsRecord(sizeof(ContentDefaultParamStruct), dir.File("missing/contplug.ini"));
  SetDefaultParams(record);

  EXPECT_EQ(host_test::CopyHostSettings().iniPath, found);
  EXPECT_EQ(host_test::CopyHostSettings().language, "ita");
  EXPECT_EQ(ReadLogLines(), (std::vector<std::string>{"SetPluginDefaultIniPath: raw='" +
                                                          dir.File("missing/contplug.ini") + "' stored='" + found + "'",
                                                      "Language cache refreshed: ini='" + found + "' lang='ita'"}));
}

// A folder is not a configuration file. The path and write time are cleared, while the cached
// language stays at "deu".
TEST_F(HostConfigTest, DefaultParamsWithNothingFoundStoreAnEmptyPath) {
  host_test::SetHostSettings(dir.File("old/wincmd.ini"), "deu", 5);
  host_test::ClearLog();

  auto record = ParamsRecord(sizeof(ContentDefaultParamStruct), dir.path());
  SetDefaultParams(record);

  HostSettings now = host_test::CopyHostSettings();
  EXPECT_EQ(now.iniPath, "");
  EXPECT_EQ(now.language, "deu");
  EXPECT_EQ(now.iniWriteTime, 0u);
  EXPECT_EQ(ReadLogLines(), (std::vector<std::string>{"SetPluginDefaultIniPath: raw='" + dir.path() + "' stored=''"}));
}

TEST_F(HostConfigTest, DefaultParamsIgnoreShortEmptyAndMissingRecords) {
  MakeFile(dir.File("wincmd.ini"), "[Configuration]\nLanguageIni=LANG_DEU.LNG\n");
  host_test::SetHostSettings("", "eng", 0);
  host_test::ClearLog();

  // A stated size of 12, one of -1, an empty name and a null pointer each leave the settings and
  // the log untouched.
  auto tooShort = ParamsRecord(12, dir.File("wincmd.ini"));
  SetDefaultParams(tooShort);
  auto negative = ParamsRecord(-1, dir.File("wincmd.ini"));
  SetDefaultParams(negative);
  auto empty = ParamsRecord(sizeof(ContentDefaultParamStruct), "");
  SetDefaultParams(empty);
  ContentSetDefaultParams(nullptr);

  HostSettings now = host_test::CopyHostSettings();
  EXPECT_EQ(now.iniPath, "");
  EXPECT_EQ(now.language, "eng");
  EXPECT_TRUE(ReadLogLines().empty());
}

TEST_F(HostConfigTest, DefaultParamsReadNoMoreOfTheNameThanTheSizeAllows) {
  MakeFile(dir.File("wincmd.ini"));
  const std::string path = dir.File("wincmd.ini");
  host_test::SetHostSettings("", "eng", 0);

  // Bytes past the stated size belong to no record and must not be read.
  auto record = ParamsRecord(static_cast<int32_t>(kDefaultIniNameOffset + path.size()), path + ".bak");
  SetDefaultParams(record);

  EXPECT_EQ(host_test::CopyHostSettings().iniPath, path);
}

#if !defined(_WIN32)
// Builds a path of more than 260 characters and passes it in a 4108-byte record.
TEST_F(HostConfigTest, DefaultParamsTakeTheLongNameOfALinuxHost) {
  // A Linux host's record carries a 4096-byte name field.
  const std::string deep = dir.File(std::string(200, 'd') + "/" + std::string(200, 'e') + "/wincmd.ini");
  MakeFile(deep);
  ASSERT_GT(deep.size(), 260u);

  auto record = ParamsRecord(4108, deep, 4108);
  SetDefaultParams(record);

  EXPECT_EQ(host_test::CopyHostSettings().iniPath, deep);
}
#endif

}  // namespace
