// A dry run fails where the real run fails, for the same reason: another
// program's edit lock, an immutable file, a folder the user may not write
// into. The real run names the reason too, and a save by another program
// during the change.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_runner.h"
#include "support/docx_fixture.h"

namespace {

namespace fs = std::filesystem;

FixtureEntries TitledDocument() { return DocxWith({{"docProps/core.xml", CoreXml("<dc:title>Old</dc:title>")}}); }

struct ObstacleCase {
  std::string name;
  std::string reason;  // in the message of both runs
  RunSetting setting;
};

class EditObstacles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteDocx(document_, TitledDocument())); }

  // The dry run and the real run, one after the other; the document stays.
  void ExpectBothFail(const ObstacleCase& obstacle) {
    SCOPED_TRACE(obstacle.name);
    const std::string before = ReadFileBytes(document_);
    for (bool dry : {true, false}) {
      std::vector<std::string> arguments = {"set"};
      if (dry) arguments.push_back("--dry-run");
      arguments.insert(arguments.end(), {document_, "Title", "New"});
      CliResult result = RunCli(arguments, "", u"", obstacle.setting);
      EXPECT_EQ(result.exitCode, 1) << (dry ? "dry run: " : "real run: ") << result.out << result.err;
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "quillet: " + document_ + ": Title: the file could not be changed; it is left as it was (" +
                                obstacle.reason + ")\n")
          << (dry ? "dry run" : "real run");
      EXPECT_EQ(ReadFileBytes(document_), before);
    }
  }

  TempDir dir_;
  std::string document_ = dir_.File("a.docx");
};

TEST_F(EditObstacles, AnotherProgramsLockIsNamedInBothRuns) {
  // The plug-in's lock is flock on the document; another program holds it.
  const int fd = open(document_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  ExpectBothFail({"locked", "another program is changing it (it holds the document's edit lock)", {}});
  close(fd);
}

TEST_F(EditObstacles, AnImmutableFileIsNamedInBothRuns) {
  const std::string set = "chattr +i '" + document_ + "' 2>/dev/null";
  if (geteuid() != 0 || std::system(set.c_str()) != 0) {
    GTEST_SKIP() << "needs root and a file system with the immutable flag";
  }
  ExpectBothFail({"immutable", "the file is immutable (chattr +i)", {}});
  const std::string clear = "chattr -i '" + document_ + "'";
  ASSERT_EQ(std::system(clear.c_str()), 0);
}

TEST_F(EditObstacles, AFolderTheUserMayNotWriteIsNamedInBothRuns) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root to run quillet as another user, for whom permissions count";
  // The document may be written by everyone, its folder only by root.
  fs::permissions(fs::u8path(document_), fs::perms::all, fs::perm_options::replace);
  fs::permissions(fs::u8path(dir_.path()),
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  fs::perm_options::replace);
  RunSetting nobody;
  nobody.prefix = NobodyPrefix();
  ExpectBothFail({"folder",
                  "the folder " + dir_.path() +
                      " cannot be written (Permission denied), and the new copy of the document is made there",
                  nobody});
}

// Another program (which does not wait for the plug-in's lock) saves the
// document again and again, each time as a new file put in its place: the
// change cannot find a moment in which the document stays the one it read,
// writes nothing, and says that another program changed it.
TEST(AnotherProgramsSave, IsNamedAndNeverOverwritten) {
  TempDir dir;
  const std::string document = dir.File("a.docx");
  const std::string saved = dir.File("saved.docx");
  ASSERT_TRUE(WriteDocx(saved, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>Saved</dc:title>")}})));
  ASSERT_TRUE(fs::copy_file(fs::u8path(saved), fs::u8path(document)));
  const std::string message = "quillet: " + document +
                              ": changed by another program during the edit; nothing was written, and what the "
                              "other program saved stays (run the command again to change the new version)\n";
  // A change that happens to fall between two saves may go through; a few
  // tries give the saves their chance to overtake one.
  int overtaken = 0;
  for (int attempt = 0; attempt < 5 && overtaken == 0; ++attempt) {
    std::atomic<bool> stop{false};
    std::thread saver([&] {
      const std::string next = dir.File("a.docx.saving");
      while (!stop) {
        std::error_code ec;
        fs::copy_file(fs::u8path(saved), fs::u8path(next), fs::copy_options::overwrite_existing, ec);
        fs::rename(fs::u8path(next), fs::u8path(document), ec);
      }
    });
    CliResult result = RunCli({"set", document, "Title", "Quillet"});
    stop = true;
    saver.join();
    if (result.exitCode == 0) continue;
    ++overtaken;
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_EQ(result.err, message);
  }
  EXPECT_EQ(overtaken, 1) << "no change was overtaken by the other program's saves";
  EXPECT_EQ(ReadFileBytes(document), ReadFileBytes(saved));
}

}  // namespace
