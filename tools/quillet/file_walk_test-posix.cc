// Which files a command reaches: paths as the system resolves them, folder
// walks that stay inside the named folder and say what they leave out, and
// one change per file however many names reach it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/docx_fixture.h"

namespace {

namespace fs = std::filesystem;

// With settings and an author, so that scrub has its work too.
FixtureEntries TitledDocument(const std::string& title) {
  return DocxWith({{"docProps/core.xml", CoreXml("<dc:title>" + title + "</dc:title><dc:creator>Ann</dc:creator>")},
                   {"word/settings.xml", SettingsXml("")}});
}

class FileWalk : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(fs::u8path(QuilletPath()))) << "quillet is not at " << QuilletPath(); }

  std::string Path(const std::string& name) const { return dir_.File(name); }

  void Document(const std::string& name, const std::string& title) {
    fs::create_directories(fs::u8path(Path(name)).parent_path());
    ASSERT_TRUE(WriteDocx(Path(name), TitledDocument(title)));
  }

  void Link(const std::string& target, const std::string& name) {
    fs::create_directories(fs::u8path(Path(name)).parent_path());
    ASSERT_EQ(symlink(target.c_str(), Path(name).c_str()), 0) << name;
  }

  std::string Title(const std::string& name) const {
    CliResult result = RunCli({"show", "--json", "--field", "Title", Path(name)});
    std::vector<nlohmann::json> objects = JsonLines(result.out);
    if (objects.size() != 1 || !objects[0]["fields"]["Title"].is_string()) return "?";
    return objects[0]["fields"]["Title"];
  }

  TempDir dir_;
};

// `sym/..` is the parent of the link's target, as for the kernel, cat and
// unzip: a lexical clean-up would take it to be the folder holding the link.
TEST_F(FileWalk, APathThroughALinkedFolderNamesWhatTheSystemNames) {
  Document("work/a.docx", "work");
  Document("elsewhere/a.docx", "elsewhere");
  fs::create_directories(fs::u8path(Path("elsewhere/sub")));
  Link("../elsewhere/sub", "work/sym");
  const std::string through = Path("work/sym/../a.docx");

  CliResult shown = RunCli({"show", "--json", "--field", "Title", through});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(JsonLines(shown.out).at(0)["fields"]["Title"], "elsewhere");

  CliResult set = RunCli({"set", through, "Title", "X"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(Title("elsewhere/a.docx"), "X");
  EXPECT_EQ(Title("work/a.docx"), "work");

  // The same through a walk of sym/..
  CliResult walked = RunCli({"set", "-r", Path("work/sym/.."), "Title", "Y"});
  ASSERT_EQ(walked.exitCode, 0) << walked.err;
  EXPECT_EQ(Title("elsewhere/a.docx"), "Y");
  EXPECT_EQ(Title("work/a.docx"), "work");
}

// A link planted in a shared folder must not steer a change onto a file
// outside it; what is left out is named, and --follow-links follows with
// loops detected.
TEST_F(FileWalk, LinksInsideAWalkedFolderAreNamedNotFollowed) {
  Document("tree/inner/real.docx", "inside");
  Document("outside/private.docx", "private");
  Link("../outside/private.docx", "tree/x.docx");
  Link("../outside", "tree/folder");
  Link("nothing.docx", "tree/dangling.docx");
  Link("..", "tree/inner/up");
  Link("../outside/private.docx", "tree/notes.txt");  // no document's name: not worth a word
  const std::string tree = Path("tree");

  CliResult plain = RunCli({"set", "-r", tree, "Title", "Z"});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out, tree + "/inner/real.docx: Title: inside -> Z\n1 changed, 0 unchanged, 0 failed, 4 skipped\n");
  EXPECT_EQ(plain.err,
            "quillet: " + tree + "/dangling.docx: a symbolic link, not followed (use --follow-links)\n" +
                "quillet: " + tree + "/folder: a symbolic link to a folder, not followed (use --follow-links)\n" +
                "quillet: " + tree + "/inner/up: a symbolic link to a folder, not followed (use --follow-links)\n" +
                "quillet: " + tree + "/x.docx: a symbolic link, not followed (use --follow-links)\n");
  EXPECT_EQ(Title("outside/private.docx"), "private");

  // show walks the same way and counts a link left out as no failure.
  CliResult shown = RunCli({"show", "-r", "--csv", "--field", "Title", tree});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(Lines(shown.out).size(), 2u) << shown.out;

  // Followed: the private document is reached twice (through x.docx and
  // through folder/), changed once; the loop and the dangling link are said.
  CliResult followed = RunCli({"set", "-r", "--follow-links", tree, "Title", "W"});
  EXPECT_EQ(followed.exitCode, 1) << followed.err;
  EXPECT_EQ(followed.out, tree + "/folder/private.docx: Title: private -> W\n" + tree +
                              "/inner/real.docx: Title: Z -> W\n2 changed, 0 unchanged, 1 failed, 1 skipped\n");
  EXPECT_NE(followed.err.find(tree + "/dangling.docx: a symbolic link to nothing\n"), std::string::npos)
      << followed.err;
  EXPECT_NE(followed.err.find(tree + "/inner/up: a symbolic link back to a folder it is in, not followed (a loop)\n"),
            std::string::npos)
      << followed.err;
}

// One file under a name, a symbolic link and a hard link: one change, shown
// under the first name that reached it.
TEST_F(FileWalk, OneFileIsChangedOnceWhateverNamesReachIt) {
  Document("a.docx", "one");
  ASSERT_EQ(link(Path("a.docx").c_str(), Path("hard.docx").c_str()), 0);
  Link("a.docx", "soft.docx");

  CliResult result = RunCli({"set", Path("soft.docx"), Path("hard.docx"), Path("a.docx"), "Title", "Two"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, Path("soft.docx") + ": Title: one -> Two\n1 changed, 0 unchanged, 0 failed\n");
  EXPECT_EQ(Title("hard.docx"), "Two");
  struct stat st {};
  ASSERT_EQ(lstat(Path("soft.docx").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
}

// Folders a user may not read are failures with their reason, never passed
// over: a scrub that missed them must not report success.
TEST_F(FileWalk, AFolderThatCannotBeReadIsAFailure) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root to run quillet as another user, for whom permissions count";
  Document("t/open.docx", "Ann");
  Document("t/locked/hidden.docx", "Ann");
  fs::permissions(fs::u8path(dir_.path()), fs::perms::all, fs::perm_options::replace);
  fs::permissions(fs::u8path(Path("t")), fs::perms::all, fs::perm_options::replace);
  fs::permissions(fs::u8path(Path("t/open.docx")), fs::perms::all, fs::perm_options::replace);
  fs::permissions(fs::u8path(Path("t/locked")), fs::perms::owner_all, fs::perm_options::replace);
  RunSetting nobody;
  nobody.prefix = NobodyPrefix();

  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"set", "-r", Path("t"), "Title", "x"}, {"scrub", "-r", Path("t")}}) {
    CliResult result = RunCli(command, "", u"", nobody);
    EXPECT_EQ(result.exitCode, 1) << command[0] << ": " << result.out << result.err;
    EXPECT_NE(result.err.find("quillet: " + Path("t/locked") + ": cannot be read: permission denied\n"),
              std::string::npos)
        << command[0] << ": " << result.err;
    EXPECT_NE(result.out.find("1 changed, 0 unchanged, 1 failed\n"), std::string::npos)
        << command[0] << ": " << result.out;
  }
  CliResult shown = RunCli({"show", "-r", Path("t")}, "", u"", nobody);
  EXPECT_EQ(shown.exitCode, 1);
  EXPECT_NE(shown.err.find("1 document shown, 1 could not be read: " + Path("t/locked")), std::string::npos)
      << shown.err;
  fs::permissions(fs::u8path(Path("t/locked")), fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(Title("t/locked/hidden.docx"), "Ann");
}

}  // namespace
