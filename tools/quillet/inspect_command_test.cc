// quillet inspect and quillet scrub on the document that holds personal data
// in every place a package can: what inspect lists, what scrub leaves, and
// what scrub says it kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/docx_fixture.h"
#include "support/personal_data_fixture.h"

namespace {

namespace fs = std::filesystem;

bool Contains(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& value) {
  for (const auto& [name, text] : entries) {
    if (name.find(value) != std::string::npos || text.find(value) != std::string::npos) return true;
  }
  return false;
}

class PersonalDataCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(fs::u8path(QuilletPath()))) << QuilletPath(); }
  TempDir dir_;
};

TEST_F(PersonalDataCommands, InspectListsEveryPlantedValueAndNothingOnACleanDocument) {
  const std::string planted = dir_.File("planted.docx"), clean = dir_.File("clean.docx");
  ASSERT_TRUE(WriteDocx(planted, PlantedPersonalDataEntries(PlantedForm::kUsual)));
  ASSERT_TRUE(WriteDocx(clean, MinimalDocxEntries()));
  const std::string before = ReadFileBytes(planted);
  CliResult result = RunCli({"inspect", "--json", "-r", dir_.path()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<nlohmann::json> objects = JsonLines(result.out);
  ASSERT_EQ(objects.size(), 2u) << result.out;
  // Known by name: a folder walk joins names with the system's separator.
  const std::string first = objects[0]["file"];
  const bool cleanFirst = first.size() >= 10 && first.compare(first.size() - 10, 10, "clean.docx") == 0;
  const nlohmann::json& cleanObject = cleanFirst ? objects[0] : objects[1];
  const nlohmann::json& plantedObject = cleanFirst ? objects[1] : objects[0];
  EXPECT_EQ(cleanObject["clean"], true) << cleanObject.dump();
  EXPECT_EQ(plantedObject["clean"], false);
  const std::string dump = plantedObject["groups"].dump();
  for (const PlantedValue& value : PlantedValues()) {
    EXPECT_NE(plantedObject["groups"][value.group].dump().find(value.text), std::string::npos)
        << value.text << " not listed under " << value.group << ": " << dump;
  }
  EXPECT_TRUE(ReadFileBytes(planted) == before) << "inspect changes nothing";

  CliResult text = RunCli({"inspect", planted});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out.rfind(planted + ":\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("  custom properties:\n    _AuthorEmail: planted.email@example.com (docProps/custom.xml)\n"),
            std::string::npos)
      << text.out;
  CliResult notThere = RunCli({"inspect", dir_.File("missing.docx")});
  EXPECT_EQ(notThere.exitCode, 1);
}

// After scrub, with and without --dates, no planted value is left outside
// what the output says it kept, and the authors carry the scrub name.
TEST_F(PersonalDataCommands, ScrubLeavesNothingButWhatItSaysItKept) {
  for (const PlantedForm form :
       {PlantedForm::kUsual, PlantedForm::kPsmdcpCore, PlantedForm::kOtherPrefixes, PlantedForm::kUtf16})
    for (const bool dates : {false, true}) {
      SCOPED_TRACE(std::string(PlantedFormName(form)) + (dates ? " --dates" : " plain"));
      const std::string path = dir_.File(std::string(PlantedFormName(form)) + (dates ? "-dates.docx" : "-plain.docx"));
      ASSERT_TRUE(WriteDocx(path, PlantedPersonalDataEntries(form)));
      std::vector<std::string> arguments = {"scrub", "--author", "Example Ltd", path};
      if (dates) arguments.push_back("--dates");
      CliResult result = RunCli(arguments);
      ASSERT_EQ(result.exitCode, 0) << result.err;
      EXPECT_NE(result.out.find(
                    "kept: 1 comment, 1 tracked deletion holding text, 1 run of hidden text, 2 links to a "
                    "local path, 1 field naming the author or the file, 2 embedded documents (scrubbed themselves, one "
                    "level deep)"),
                std::string::npos)
          << result.out;
      EXPECT_NE(result.out.find("Title (free-form properties"), std::string::npos) << result.out;
      const auto texts = PackageTexts(path);
      for (const PlantedValue& value : PlantedValues()) {
        const bool stays = value.fate == PlantedFate::kKept || value.fate == PlantedFate::kRemovedWithProperties ||
                           (value.fate == PlantedFate::kRemovedWithDates && !dates);
        EXPECT_EQ(Contains(texts, value.text), stays) << value.text;
      }
      EXPECT_TRUE(Contains(texts, "initials=\"EL\"")) << "initials from the scrub name";
      EXPECT_TRUE(Contains(texts, "author=\"Example Ltd\""));
    }
}

// A package whose relationships name a settings part it lacks cannot get
// the word processor's flag, and is scrubbed of everything else.
TEST_F(PersonalDataCommands, ScrubWithoutSettingsSaysTheFlagCouldNotBeSet) {
  const std::string path = dir_.File("no-settings.docx");
  FixtureEntries entries;
  for (auto& entry : PlantedPersonalDataEntries(PlantedForm::kUsual)) {
    if (entry.first != "word/settings.xml") entries.push_back(entry);
  }
  ASSERT_TRUE(WriteDocx(path, entries));
  CliResult result = RunCli({"scrub", path});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("the word processor's own removal flag could not be set"), std::string::npos) << result.out;
  const auto texts = PackageTexts(path);
  for (const PlantedValue& value : PlantedValues()) {
    if (value.fate == PlantedFate::kRemoved) {
      EXPECT_FALSE(Contains(texts, value.text)) << value.text;
    }
  }
}

// Comments and tracked changes go only when asked, and scrub says so.
TEST_F(PersonalDataCommands, ScrubRemovesCommentsAndAcceptsChangesWhenAsked) {
  const std::string path = dir_.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, PlantedPersonalDataEntries(PlantedForm::kUsual)));
  CliResult result = RunCli({"scrub", "--comments", "--accept-changes", path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string said = result.out + result.err;
  EXPECT_NE(said.find("comments (1)"), std::string::npos) << said;
  EXPECT_NE(said.find("tracked changes, accepted (2)"), std::string::npos) << said;
  EXPECT_EQ(said.find("kept: 1 comment"), std::string::npos) << said;
}

// The text LibreOffice reads from a scrubbed document is the text it read
// before: scrub takes out metadata, never content.
TEST_F(PersonalDataCommands, TheTextLibreOfficeReadsIsUnchanged) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice is not installed (no soffice on PATH)";
  const std::string before = dir_.File("before.docx"), after = dir_.File("after.docx");
  ASSERT_TRUE(WriteDocx(before, PlantedPersonalDataEntries(PlantedForm::kUsual)));
  ASSERT_TRUE(WriteDocx(after, PlantedPersonalDataEntries(PlantedForm::kUsual)));
  ASSERT_EQ(RunCli({"scrub", "--dates", after}).exitCode, 0);
  // A profile of its own, so that no running LibreOffice takes the job.
  const std::string command = "cd '" + dir_.path() + "' && HOME='" + dir_.path() +
                              "' soffice --headless -env:UserInstallation=file://" + dir_.path() +
                              "/profile --convert-to txt:Text before.docx after.docx >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string beforeText = ReadFileBytes(dir_.File("before.txt"));
  EXPECT_FALSE(beforeText.empty());
  EXPECT_EQ(ReadFileBytes(dir_.File("after.txt")), beforeText);
}

}  // namespace
