// The edit commands over many documents at once, as a user runs them on a
// folder that holds good, read-only, damaged and other files.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"
#include "support/docx_fixture.h"

namespace {

namespace fs = std::filesystem;

/// A document with people in its properties, tracked changes by Alice and
/// Bob, and a comment by Alice.
FixtureEntries PeopleDocument() {
  return DocxWith({
      {"docProps/core.xml", CoreXml("<dc:title>Quarterly report</dc:title><dc:creator>Ann</dc:creator>"
                                    "<cp:lastModifiedBy>Ann</cp:lastModifiedBy>")},
      {"docProps/app.xml", AppXml("<Manager>Mona</Manager><Company>Example Ltd</Company>")},
      {"word/settings.xml", SettingsXml("<w:trackRevisions/>")},
      {"word/document.xml",
       DocumentXml("<w:p><w:ins w:id=\"1\" w:author=\"Bob\"><w:r><w:t>new</w:t></w:r></w:ins>"
                   "<w:del w:id=\"2\" w:author=\"Alice\"><w:r><w:delText>old</w:delText></w:r></w:del></w:p>")},
      {"word/comments.xml",
       "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
       "<w:comment w:id=\"0\" w:author=\"Alice\" w:initials=\"A\"><w:p/></w:comment></w:comments>"},
  });
}

/// A document that already has what every batch case asks for.
FixtureEntries SettledDocument() {
  return DocxWith({
      {"docProps/core.xml", CoreXml("<dc:title>Batch</dc:title>")},
      {"word/settings.xml", SettingsXml("<w:removePersonalInformation/>")},
  });
}

/// A folder as users keep them: two documents that can change (one a
/// macro-enabled template in a subfolder), one that already holds the new
/// value, a read-only one, a damaged one and a file of another kind.
class BatchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(fs::u8path(QuilletPath()))) << "quillet is not at " << QuilletPath();
    Build("docs");
  }
  void TearDown() override {
    // The read-only files must be removable with the test's folder.
    for (const std::string& folder : built_) {
      std::error_code ec;
      fs::permissions(fs::u8path(folder + "/c.docx"), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }

  /// Builds the folder anew under `name` and makes it the one Doc() names.
  void Build(const std::string& name) {
    folder_ = dir_.File(name);
    built_.push_back(folder_);
    fs::create_directories(fs::u8path(folder_ + "/sub"));
    ASSERT_TRUE(WriteDocx(Doc("a.docx"), PeopleDocument()));
    ASSERT_TRUE(WriteDocx(Doc("sub/b.dotm"), PeopleDocument()));
    ASSERT_TRUE(WriteDocx(Doc("e.docx"), SettledDocument()));
    ASSERT_TRUE(WriteDocx(Doc("c.docx"), PeopleDocument()));
    fs::permissions(fs::u8path(Doc("c.docx")), fs::perms::owner_read, fs::perm_options::replace);
    ASSERT_TRUE(WriteFileBytes(Doc("d.docx"), "not a package"));
    ASSERT_TRUE(WriteFileBytes(Doc("notes.txt"), "Ann's notes"));
    // Time stamps of a rewrite within the same tick would hide it.
    for (const std::string& name : AllFiles()) {
      const fs::path path = fs::u8path(Doc(name));
      fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
    }
  }

  std::string Doc(const std::string& name) const {
#if defined(_WIN32)
    std::string native = name;
    for (char& c : native)
      if (c == '/') c = '\\';
    return folder_ + "\\" + native;
#else
    return folder_ + "/" + name;
#endif
  }
  static std::vector<std::string> AllFiles() {
    return {"a.docx", "sub/b.dotm", "c.docx", "d.docx", "e.docx", "notes.txt"};
  }

  /// Bytes and identity of every file, to tell what a run touched.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> state;
    for (const std::string& name : AllFiles()) state[name] = ReadFileBytes(Doc(name)) + "|" + FileIdentity(Doc(name));
    return state;
  }

  nlohmann::json Fields(const std::string& name) const {
    CliResult result = RunCli({"show", "--json", Doc(name)});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<nlohmann::json> objects = JsonLines(result.out);
    return objects.size() == 1 ? objects[0]["fields"] : nlohmann::json();
  }

  TempDir dir_;
  std::string folder_;
  std::vector<std::string> built_;
};

/// One edit command over the folder, and what it must have done.
struct BatchCase {
  std::string name;
  std::vector<std::string> arguments;  // after the command's name and before the folder
  std::vector<std::string> change;     // after the folder
  std::string input;                   // standard input (the password)
  std::string summary;
  std::function<void(const nlohmann::json& changed)> check;
};

std::vector<BatchCase> BatchCases() {
  return {
      {"set",
       {"set", "-r"},
       {"Title", "Batch"},
       "",
       "2 changed, 1 unchanged, 2 failed",
       [](const nlohmann::json& fields) { EXPECT_EQ(fields["Title"], "Batch"); }},
      {"protect",
       {"protect", "-r"},
       {"Read-only"},
       "pw\n",
       "3 changed, 0 unchanged, 2 failed",
       [](const nlohmann::json& fields) { EXPECT_EQ(fields["Document protection"], "Read-only"); }},
      {"rename-author",
       {"rename-author", "-r"},
       {"Alice", "Carol"},
       "",
       "2 changed, 1 unchanged, 2 failed",
       [](const nlohmann::json& fields) { EXPECT_EQ(fields["Tracked changes authors"], "Bob, Carol"); }},
      {"scrub",
       {"scrub", "-r"},
       {},
       "",
       "2 changed, 1 unchanged, 2 failed",
       [](const nlohmann::json& fields) {
         EXPECT_EQ(fields["Author"], nullptr);
         EXPECT_EQ(fields["Company"], nullptr);
         EXPECT_EQ(fields["Tracked changes authors"], "Author");
       }},
  };
}

std::vector<std::string> Arguments(const BatchCase& c, const std::string& folder, bool dryRun) {
  std::vector<std::string> arguments = c.arguments;
  if (dryRun) arguments.push_back("--dry-run");
  arguments.push_back(folder);
  arguments.insert(arguments.end(), c.change.begin(), c.change.end());
  return arguments;
}

// Each edit command changes every document it can, one line each, says why
// the others failed, leaves those as they were, and ends with a summary and
// exit status 1.
TEST_F(BatchFolder, EachCommandReportsEveryDocumentAndLeavesFailuresUntouched) {
  for (const BatchCase& c : BatchCases()) {
    SCOPED_TRACE(c.name);
    Build("docs-" + c.name);
    const std::map<std::string, std::string> before = Snapshot();
    CliResult result = RunCli(Arguments(c, folder_, false), c.input);
    EXPECT_EQ(result.exitCode, 1) << result.err;

    std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 4u) << result.out;
    EXPECT_EQ(lines[0].rfind(Doc("a.docx") + ": ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(Doc("e.docx") + ": ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind(Doc("sub/b.dotm") + ": ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], c.summary);

    std::vector<std::string> errors = Lines(result.err);
    ASSERT_EQ(errors.size(), 2u) << result.err;
    EXPECT_EQ(errors[0].rfind("quillet: " + Doc("c.docx") + ": ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("(the file is read-only)"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[1].rfind("quillet: " + Doc("d.docx") + ": ", 0), 0u) << errors[1];
    EXPECT_NE(errors[1].find("(not a ZIP package)"), std::string::npos) << errors[1];

    const std::map<std::string, std::string> after = Snapshot();
    for (const char* untouched : {"c.docx", "d.docx", "notes.txt"})
      EXPECT_EQ(after.at(untouched), before.at(untouched)) << untouched;
    for (const char* changed : {"a.docx", "sub/b.dotm"}) {
      EXPECT_NE(after.at(changed), before.at(changed)) << changed;
      c.check(Fields(changed));
    }
  }
}

// A dry run says exactly what the real run then does, line for line, and
// writes nothing: no document changes in bytes or time, and no copy is
// left behind in the folder for temporary files.
TEST_F(BatchFolder, ADryRunTellsWhatTheRunDoesAndWritesNothing) {
  const std::string temporary = dir_.File("tmp");
  fs::create_directories(fs::u8path(temporary));
  RunSetting privateTemp;
  privateTemp.environment = {{"TMPDIR", temporary}, {"TMP", temporary}, {"TEMP", temporary}};
  for (const BatchCase& c : BatchCases()) {
    SCOPED_TRACE(c.name);
    Build("docs-" + c.name);
    const std::map<std::string, std::string> before = Snapshot();
    CliResult dry = RunCli(Arguments(c, folder_, true), c.input, u"", privateTemp);
    EXPECT_EQ(dry.exitCode, 1) << dry.err;
    EXPECT_EQ(Snapshot(), before);
    // (The plug-in's own log lives there on Windows.)
    for (const std::string& left : FolderEntries(temporary))
      if (left != "wdx_debug.log") ADD_FAILURE() << "left in the temporary folder: " << left;

    CliResult real = RunCli(Arguments(c, folder_, false), c.input);
    std::string expected = ReplaceAll(dry.out, " (dry run: not written)", "");
    expected = ReplaceAll(expected, "would change", "changed");
    expected = ReplaceAll(expected, "; nothing was written (dry run)", "");
    EXPECT_EQ(real.out, expected);
    EXPECT_EQ(real.err, dry.err);
    EXPECT_NE(dry.out.find(" would change, "), std::string::npos) << dry.out;
  }
}

TEST_F(BatchFolder, EachDocumentIsChangedOnceAndOtherFilesFail) {
  const std::string a = Doc("a.docx"), b = Doc("sub/b.dotm");
  // Named twice, and once more through its folder: one change, one line.
  CliResult twice = RunCli({"set", a, a, "Title", "Once"});
  EXPECT_EQ(twice.exitCode, 0) << twice.err;
  EXPECT_EQ(twice.out, a + ": Title: Quarterly report -> Once\n1 changed, 0 unchanged, 0 failed\n");

  // A file of another kind, named as such, fails; the others go on.
  const std::string notes = Doc("notes.txt");
  CliResult mixed = RunCli({"set", notes, a, "Title", "Twice"});
  EXPECT_EQ(mixed.exitCode, 1);
  EXPECT_EQ(mixed.out, a + ": Title: Once -> Twice\n1 changed, 0 unchanged, 1 failed\n");
  EXPECT_EQ(mixed.err, "quillet: " + notes + ": not a Word document (.docx, .docm, .dotx or .dotm)\n");
  EXPECT_EQ(ReadFileBytes(notes), "Ann's notes");

  // The password is one line of standard input, read once for all.
  CliResult protect = RunCli({"protect", a, b, "comments"}, "secret\n");
  EXPECT_EQ(protect.exitCode, 0) << protect.err;
  EXPECT_EQ(protect.out, a + ": Document protection: No protection -> Comments\n" + b +
                             ": Document protection: No protection -> Comments\n2 changed, 0 unchanged, 0 failed\n");
  EXPECT_EQ(protect.out.find("secret"), std::string::npos);
}

TEST_F(BatchFolder, AMistakeEveryDocumentWouldMeetStopsTheRun) {
  const std::map<std::string, std::string> before = Snapshot();
  struct Case {
    std::vector<std::string> arguments;
    int code;
    std::string out, err;
  };
  const Case cases[] = {
      // The plug-in refuses the value for the first document, and would for
      // every other.
      {{"set", Doc("a.docx"), Doc("e.docx"), "Revision number", "-4"},
       64,
       "0 changed, 0 unchanged, 1 failed\n",
       "quillet: " + Doc("a.docx") +
           ": Revision number: the value is out of range for this field\nquillet: the other documents were not "
           "tried\n"},
      // A folder without -r: nothing is changed, not even the file named.
      {{"set", Doc("a.docx"), folder_, "Title", "x"},
       64,
       "",
       "quillet: " + folder_ + ": is a folder (use -r for the documents in it)\nquillet: nothing was changed\n"},
      // A misspelt name matches no document: the run says so and fails.
      {{"rename-author", "-r", folder_, "Alcie", "Carol"},
       1,
       "",
       "quillet: no author named Alcie in the tracked changes or comments of any document; nothing was changed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, c.code);
    if (c.code == 1) {
      // Each document's line, then the summary; the message comes last.
      EXPECT_NE(result.out.find(Doc("a.docx") + ": no author named Alcie in tracked changes or comments"),
                std::string::npos)
          << result.out;
      EXPECT_NE(result.out.find("0 changed, 4 unchanged, 1 failed\n"), std::string::npos) << result.out;
      EXPECT_EQ(Lines(result.err).back() + "\n", c.err) << result.err;
    } else {
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(result.err, c.err);
    }
  }
  EXPECT_EQ(Snapshot(), before);
}

#if !defined(_WIN32)
// A pipe with a document's name is refused at once, in a real run and in a
// dry run (whose copy would otherwise wait for a writer).
TEST_F(BatchFolder, APipeNamedAsADocumentIsRefusedWithoutWaiting) {
  const std::string pipe = Doc("pipe.docx");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string reason = "not a regular file (a pipe, socket or device)";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"set", pipe, "Title", "x"},
       "quillet: " + pipe + ": Title: the file could not be changed; it is left as it was (" + reason + ")\n"},
      {{"set", "--dry-run", pipe, "Title", "x"}, "quillet: " + pipe + ": " + reason + "\n"},
      {{"scrub", "--dry-run", pipe}, "quillet: " + pipe + ": " + reason + "\n"},
  };
  for (const Case& c : cases) {
    CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
  }
}
#endif

}  // namespace
