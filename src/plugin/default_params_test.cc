// The host's configuration notice: the record's name read within its size,
// resolved to the main configuration file, and the language read from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "contract/exports.h"
#include "host/host_config.h"
#include "host/language.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"

using host_test::ReadLogLines;
using host_test::SetEnv;

namespace {

#if defined(_WIN32)
// The separator the search builds its path with, so that the fallback test's expected path matches
// byte for byte.
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

// Makes the parent directories first; the default text gives a configuration file with only a
// section header.
void MakeFile(const std::string& path, const std::string& text = "[Configuration]\n") {
  std::filesystem::create_directories(host_test::FsPath(path).parent_path());
  ASSERT_TRUE(WriteFileBytes(path, text));
}

using DefaultParamsTest = host_test::IsolatedHostTest;

// The record as a host lays it out: size, two version numbers, the name.
std::vector<unsigned char> ParamsRecord(int32_t size, const std::string& name, size_t bytes = 0) {
  // At least the struct's size so that the whole name field can be read; bytes enlarges it for a
  // longer Linux record, and the zero fill ends a shorter name with a NUL.
  std::vector<unsigned char> record(std::max<size_t>(bytes, sizeof(ContentDefaultParamStruct)), 0);
  std::memcpy(record.data(), &size, sizeof size);
  // The version numbers follow the 4-byte size, at offsets 4 and 8.
  const uint32_t low = 2, high = 1;
  std::memcpy(record.data() + 4, &low, 4);
  std::memcpy(record.data() + 8, &high, 4);
  // The name is cut at the record's end; a name that fills the record gets no NUL from here.
  std::memcpy(record.data() + kDefaultIniNameOffset, name.data(),
              std::min(name.size(), record.size() - kDefaultIniNameOffset));
  return record;
}

void SetDefaultParams(std::vector<unsigned char>& record) {
  ContentSetDefaultParams(reinterpret_cast<ContentDefaultParamStruct*>(record.data()));
}

// CONTPLUG.INI resolves to the wincmd.ini beside it, whose LanguageIni names WCMD_DEU.LNG, so the
// language becomes deu and the write time is stored. The log shows resolve, store and refresh in
// that order.
TEST_F(DefaultParamsTest, DefaultParamsStoreTheSiblingAndReadItsLanguage) {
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

// The settings already hold this path and its write time, so only a forced read can give deu
// instead of the cached fra.
TEST_F(DefaultParamsTest, DefaultParamsForceANewReadOfAnUnchangedFile) {
  MakeFile(dir.File("wincmd.ini"), "[Configuration]\nLanguageIni=LANG_DEU.LNG\n");
  FileStatus status;
  ASSERT_TRUE(GetFileStatus(dir.File("wincmd.ini"), &status));
  // The cache claims another language for this very file time.
  host_test::SetHostSettings(dir.File("wincmd.ini"), "fra", status.lastWriteTime);

  auto record = ParamsRecord(sizeof(ContentDefaultParamStruct), dir.File("wincmd.ini"));
  SetDefaultParams(record);

  EXPECT_EQ(host_test::CopyHostSettings().language, "deu");
}

// The named directory does not exist, so the sibling step finds nothing and the search under
// APPDATA supplies the file; its Lang entry gives ita. Only the store and refresh lines are
// logged.
TEST_F(DefaultParamsTest, DefaultParamsFallBackToTheSearch) {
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

// A directory given as the name, and no file found by either step: the path and write time become
// empty and zero, the language stays deu, and only the store line is logged.
TEST_F(DefaultParamsTest, DefaultParamsWithNothingFoundStoreAnEmptyPath) {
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

// Each call here stops before any name is used: 12 bytes hold only the size and the versions, -1
// is negative, the third name is empty and the last record is null. Nothing changes and nothing is
// logged.
TEST_F(DefaultParamsTest, DefaultParamsIgnoreShortEmptyAndMissingRecords) {
  MakeFile(dir.File("wincmd.ini"), "[Configuration]\nLanguageIni=LANG_DEU.LNG\n");
  host_test::SetHostSettings("", "eng", 0);
  host_test::ClearLog();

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

TEST_F(DefaultParamsTest, DefaultParamsReadNoMoreOfTheNameThanTheSizeAllows) {
  MakeFile(dir.File("wincmd.ini"));
  const std::string path = dir.File("wincmd.ini");
  host_test::SetHostSettings("", "eng", 0);

  // Bytes past the stated size belong to no record and must not be read.
  auto record = ParamsRecord(static_cast<int32_t>(kDefaultIniNameOffset + path.size()), path + ".bak");
  // The stated size ends where the path ends, so the .bak written after it stays out of the stored
  // path.
  SetDefaultParams(record);

  EXPECT_EQ(host_test::CopyHostSettings().iniPath, path);
}

#if !defined(_WIN32)
// A 4108-byte record holds the 12 header bytes and a 4096-byte name field; the deep path, longer
// than 260 characters, must come through whole.
TEST_F(DefaultParamsTest, DefaultParamsTakeTheLongNameOfALinuxHost) {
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
