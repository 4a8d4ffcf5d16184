// quillet scrub, as a user runs it before documents leave the organisation:
// on one document built to hold personal data everywhere the fields reach,
// and on a copy of the corpus.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "package/package_reader.h"
#include "support/cli_runner.h"
#include "support/corpus.h"
#include "support/docx_fixture.h"
#include "support/package_entry_bytes.h"

namespace {
namespace scrub_command_test {

namespace fs = std::filesystem;

const char kPeople[] =
    "<w15:people xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">"
    "<w15:person w15:author=\"Alice\"><w15:presenceInfo w15:providerId=\"None\" w15:userId=\"Alice\"/>"
    "</w15:person></w15:people>";

FixtureEntries PersonalDocument(const std::string& settings) {
  return DocxWith({
      {"docProps/core.xml", CoreXml("<dc:title>Plan</dc:title><dc:creator>Ann</dc:creator>"
                                    "<cp:lastModifiedBy>Ben</cp:lastModifiedBy>")},
      {"docProps/app.xml", AppXml("<Manager>Mona</Manager><Company>Example Ltd</Company>")},
      {"word/settings.xml", SettingsXml(settings)},
      {"word/document.xml", DocumentXml("<w:p><w:r><w:t>Body text stays.</w:t></w:r>"
                                        "<w:ins w:id=\"1\" w:author=\"Bob\"><w:r><w:t>new</w:t></w:r></w:ins></w:p>")},
      {"word/comments.xml",
       "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
       "<w:comment w:id=\"0\" w:author=\"Alice\"><w:p/></w:comment></w:comments>"},
      {"word/people.xml", kPeople},
  });
}

nlohmann::json Fields(const std::string& path) {
  CliResult result = RunCli({"show", "--json", path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<nlohmann::json> objects = JsonLines(result.out);
  return objects.size() == 1 ? objects[0]["fields"] : nlohmann::json();
}

std::string Entry(const std::string& path, const char* name) {
  std::string bytes;
  EXPECT_TRUE(ReadPackageEntry(path, name, &bytes)) << path << " " << name;
  return bytes;
}

class ScrubCommand : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(fs::u8path(QuilletPath()))) << QuilletPath(); }
  TempDir dir_;
};

// Every person the fields name is gone, each change is named, and a second
// scrub finds nothing left and writes nothing.
TEST_F(ScrubCommand, RemovesEveryNameTheFieldsReachAndSaysWhich) {
  const std::string path = dir_.File("plan.docx");
  ASSERT_TRUE(WriteDocx(path, PersonalDocument("")));
  CliResult result = RunCli({"scrub", "--author", "Redacted", path});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, path +
                            ": Anonymisation: No -> Personal information; Author: Ann -> (empty); Last saved by: "
                            "Ben -> (empty); Manager: Mona -> (empty); Company: Example Ltd -> (empty); Tracked "
                            "changes authors: Bob -> Redacted; removed: people list and account ids (1); kept: 1 "
                            "comment, Title (free-form properties; --properties empties them)\n");
  EXPECT_EQ(result.err, "");
  const nlohmann::json fields = Fields(path);
  for (const char* name : {"Author", "Last saved by", "Manager", "Company"}) EXPECT_EQ(fields[name], nullptr) << name;
  EXPECT_EQ(fields["Tracked changes authors"], "Redacted");
  EXPECT_EQ(fields["Title"], "Plan");
  // The authors no field shows: comments and the list of people.
  EXPECT_NE(Entry(path, "word/comments.xml").find("w:author=\"Redacted\""), std::string::npos);
  const std::string people = Entry(path, "word/people.xml");
  EXPECT_NE(people.find("w15:author=\"Redacted\""), std::string::npos) << people;
  EXPECT_EQ(people.find("w15:author=\"Alice\""), std::string::npos) << people;
  EXPECT_NE(Entry(path, "word/document.xml").find("Body text stays."), std::string::npos);

  const std::string bytes = ReadFileBytes(path), identity = FileIdentity(path);
  CliResult again = RunCli({"scrub", "--author", "Redacted", path});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, path +
                           ": nothing to remove (unchanged); kept: 1 comment, Title (free-form properties; "
                           "--properties empties them)\n");
  EXPECT_EQ(ReadFileBytes(path), bytes);
  EXPECT_EQ(FileIdentity(path), identity);
}

// The word processor is asked to keep personal data out on its next save;
// --dates asks for dates and times too, and a setting that removes them
// already is never weakened.
TEST_F(ScrubCommand, AsksTheWordProcessorToKeepItOut) {
  struct Case {
    std::string settings;
    bool dates;
    std::string expected;
  };
  const Case cases[] = {
      {"", false, "Personal information"},
      {"", true, "Personal information, Date and time"},
      {"<w:removeDateAndTime/>", false, "Personal information, Date and time"},
      {"<w:removePersonalInformation/><w:removeDateAndTime/>", false, "Personal information, Date and time"},
      {"<w:removePersonalInformation/>", true, "Personal information, Date and time"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings + (c.dates ? " --dates" : ""));
    const std::string path = dir_.File("case" + std::to_string(n++) + ".docx");
    ASSERT_TRUE(WriteDocx(path, PersonalDocument(c.settings)));
    std::vector<std::string> arguments = {"scrub", path};
    if (c.dates) arguments.push_back("--dates");
    CliResult result = RunCli(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Fields(path)["Anonymisation"], c.expected);
    EXPECT_EQ(Fields(path)["Tracked changes authors"], "Author");
  }
}

// A document is scrubbed whole or not at all: when one step cannot be made
// (here the renaming meets a word part it cannot read, after four steps
// that could) or the one rewrite fails, the file keeps every byte, and the
// message says that nothing was scrubbed.
TEST_F(ScrubCommand, AFailureLeavesTheDocumentAsItWas) {
  struct Case {
    const char* name;
    std::string footer;  // a further word part, when not empty
    bool readOnly;
    std::string message;
  };
  const Case cases[] = {
      {"a word part the renaming cannot read",
       "<w:ftr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p w:author=\"Bob\"", false,
       ": Tracked changes authors: the file could not be changed; it is left as it was; nothing was scrubbed"},
      {"a read-only document", "", true,
       ": Anonymisation: the file could not be changed; it is left as it was (the file is read-only); nothing was "
       "scrubbed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File(std::string(c.readOnly ? "read-only" : "footer") + ".docx");
    FixtureEntries entries = PersonalDocument("");
    if (!c.footer.empty()) entries.emplace_back("word/footer1.xml", c.footer);
    ASSERT_TRUE(WriteDocx(path, entries));
    if (c.readOnly) fs::permissions(fs::u8path(path), fs::perms::owner_read, fs::perm_options::replace);
    const std::string bytes = ReadFileBytes(path), identity = FileIdentity(path);
    CliResult result = RunCli({"scrub", "--author", "Redacted", path});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quillet: " + path + c.message + "\n");
    EXPECT_TRUE(ReadFileBytes(path) == bytes) << "the document changed";
    EXPECT_EQ(FileIdentity(path), identity);
    if (c.readOnly) fs::permissions(fs::u8path(path), fs::perms::owner_all, fs::perm_options::add);
  }
  EXPECT_EQ(FolderEntries(dir_.path()), (std::vector<std::string>{"footer.docx", "read-only.docx"}));
}

/// The main text with the values of author attributes taken out: what
/// scrub may change in it and nothing else.
std::string WithoutAuthors(const std::string& xml) {
  static const std::regex author("w:(author|originalAuthor)=(\"[^\"]*\"|'[^']*')");
  return std::regex_replace(xml, author, "w:$1=\"\"");
}

// On real documents: afterwards every field that names a person is empty
// or holds the scrub name, the main text is the same but for author
// names, and a document that could not be scrubbed is as it was.
TEST_F(ScrubCommand, LeavesNoPersonInTheFieldsOfRealDocuments) {
  const std::string corpus = CorpusDir();
  if (!CorpusFolderExists(corpus)) GTEST_SKIP() << "no corpus at '" << corpus << "'";
  const std::string copy = dir_.File("corpus");
  fs::copy(fs::u8path(corpus), fs::u8path(copy), fs::copy_options::recursive);
  std::vector<std::string> files = CorpusFiles(copy);
  ASSERT_GT(files.size(), 12u);
  std::vector<std::string> bodies;
  for (const std::string& file : files) {
    fs::permissions(fs::u8path(file), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    std::string body;
    ReadPackageEntry(file, "word/document.xml", &body);
    bodies.push_back(body);
  }
  std::vector<std::string> before;
  for (const std::string& file : files) before.push_back(ReadFileBytes(file));

  CliResult result = RunCli({"scrub", "-r", "--author", "Redacted", copy});
  const std::vector<std::string> errors = Lines(result.err);
  EXPECT_EQ(result.exitCode, errors.empty() ? 0 : 1) << result.err;
  ASSERT_FALSE(Lines(result.out).empty());
  EXPECT_NE(Lines(result.out).back().find(std::to_string(errors.size()) + " failed"), std::string::npos)
      << Lines(result.out).back();

  CliResult shown = RunCli({"show", "--json", "-r", copy});
  std::map<std::string, nlohmann::json> fieldsOf;
  for (const nlohmann::json& object : JsonLines(shown.out)) fieldsOf[object["file"]] = object["fields"];
  ASSERT_EQ(fieldsOf.size(), files.size()) << shown.err;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    // As quillet names a file it found in a folder.
    std::string relative = files[i].substr(copy.size() + 1);
#if defined(_WIN32)
    relative = ReplaceAll(relative, "/", "\\");
    const std::string shownPath = copy + "\\" + relative;
#else
    const std::string shownPath = copy + "/" + relative;
#endif
    bool failed = false;
    for (const std::string& error : errors) failed = failed || error.rfind("quillet: " + shownPath + ": ", 0) == 0;
    if (failed) {
      EXPECT_EQ(ReadFileBytes(files[i]), before[i]);
      continue;
    }
    ASSERT_EQ(fieldsOf.count(shownPath), 1u);
    const nlohmann::json& fields = fieldsOf[shownPath];
    for (const char* name : {"Author", "Last saved by", "Manager", "Company"}) EXPECT_EQ(fields[name], nullptr) << name;
    const nlohmann::json& authors = fields["Tracked changes authors"];
    EXPECT_TRUE(authors == nullptr || authors == "Redacted") << authors;
    const std::string anonymisation = fields["Anonymisation"];
    EXPECT_EQ(anonymisation.rfind("Personal information", 0), 0u) << anonymisation;
    std::string body;
    ReadPackageEntry(files[i], "word/document.xml", &body);
    EXPECT_TRUE(WithoutAuthors(body) == WithoutAuthors(bodies[i]));
  }
}

}  // namespace scrub_command_test
}  // namespace
