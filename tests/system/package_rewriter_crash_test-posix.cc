// What a crash in the middle of an edit leaves behind, and an edit on a full
// disk. A child process (this test program again) edits the document and is
// killed at one step of the file seam; the parent then looks at the folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/document_cache.h"
#include "contract/host_interface.h"
#include "package/document_lock.h"
#include "platform/test_control.h"
#include "support/crash_child.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"
#include "support/injected_file_faults.h"
#include "support/rewrite_fault_fixture.h"

namespace {

namespace fs = std::filesystem;

// The edit a killed child makes; does nothing unless started by the test below.
TEST(RewriterCrashChild, EditsUnderAProgrammedFault) {
  std::string fault, document;
  if (!CrashChildTask(&fault, &document)) GTEST_SKIP() << "runs only as the child of RewriterCrash";
  ASSERT_TRUE(InjectFileFaultFromText(fault));
  SetSavedByAsHost(document, "After");
  // Reached only when the fault never struck.
  NoteCrashChildSurvived(document);
}

// Runs the child; true when it was killed at the programmed step.
bool EditInAChildKilledAt(const std::string& document, const std::string& fault) {
  return RunCrashChild("RewriterCrashChild.EditsUnderAProgrammedFault", document, fault);
}

// The kills a clean edit of `path` can meet: one before each step it takes,
// counted in this process.
std::vector<std::pair<FileStep, int>> KillsOfACleanEdit(const std::string& path) {
  ClearFileFaults();
  EXPECT_EQ(SetSavedByAsHost(path, "After"), ft_setsuccess);
  std::vector<std::pair<FileStep, int>> kills;
  for (FileStep step : {FileStep::kOpenForReading, FileStep::kCreate, FileStep::kWrite, FileStep::kSeek,
                        FileStep::kFlush, FileStep::kClose, FileStep::kReplace, FileStep::kLock,
                        FileStep::kOpenForUpdate, FileStep::kOverwrite, FileStep::kTruncate, FileStep::kIdentify}) {
    for (int occurrence = 1; occurrence <= FileStepCount(step); ++occurrence) kills.emplace_back(step, occurrence);
  }
  return kills;
}

TEST(RewriterCrash, AKillAtAnyStepNeverDamagesTheDocument) {
  if (!fs::exists("/proc/self/exe")) GTEST_SKIP() << "no /proc/self/exe to start the child from";
  TempDir dir;
  TempDir logs;
  // The debug log shares the seam; it goes nowhere here, in the children too.
  host_test::ScopedLogFolder noLog(logs.File("no-such-folder"));
  std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteRewriteFaultFixture(path));
  std::string original = ReadFileBytes(path);

  std::vector<std::pair<FileStep, int>> kills = KillsOfACleanEdit(path);
  ASSERT_FALSE(kills.empty());
  std::cout << "[ NOTE     ] " << kills.size() << " children killed, one before each step taken by the edit\n";

  for (const auto& [step, occurrence] : kills) {
    std::string fault = FileFaultText(step, occurrence, FileFault::kKill);
    SCOPED_TRACE(fault);
    fs::remove_all(fs::u8path(dir.path()));
    fs::create_directories(fs::u8path(dir.path()));
    ASSERT_TRUE(WriteFileBytes(path, original));
    ASSERT_TRUE(EditInAChildKilledAt(path, fault));

    // The document is the old one, whole; a half-written temporary file is
    // the only trace of the crash.
    EXPECT_TRUE(ReadFileBytes(path) == original);
    std::vector<std::string> left = FolderEntries(dir.path());
    ASSERT_GE(left.size(), 1u);
    ASSERT_LE(left.size(), 2u);
    EXPECT_EQ(left[0], "a.docx");
    std::string leftover = left.size() == 2 ? dir.File(left[1]) : "";
    if (!leftover.empty()) {
      EXPECT_EQ(left[1].rfind("a.docx.", 0), 0u) << left[1];
    }
    std::string leftoverBytes = leftover.empty() ? "" : ReadFileBytes(leftover);

    // The next edit works at once (the dead editor's lock went with it) and
    // leaves the leftover as it was.
    ClearDocumentCache();
    EXPECT_EQ(SavedByAsHost(path), kSavedByBeforeEdit);
    SetDocumentLockWait(0);
    EXPECT_EQ(SetSavedByAsHost(path, "Later"), ft_setsuccess);
    SetDocumentLockWait(kDocumentLockWaitMilliseconds);
    EXPECT_EQ(SavedByAsHost(path), "Later");
    if (!leftover.empty()) {
      EXPECT_TRUE(ReadFileBytes(leftover) == leftoverBytes);
    }
    EXPECT_EQ(FolderEntries(dir.path()).size(), left.size());
  }
}

// A document with two names is filled in place. A kill there may leave its
// bytes half old and half new, but never without a whole copy: the document
// is the old one, or the complete new one, or the complete new package lies
// beside it under the temporary name.
TEST(RewriterCrash, AKillInAnInPlaceCopyLeavesAWholeDocumentOrAWholeCopy) {
  if (!fs::exists("/proc/self/exe")) GTEST_SKIP() << "no /proc/self/exe to start the child from";
  TempDir dir;
  TempDir logs;
  host_test::ScopedLogFolder noLog(logs.File("no-such-folder"));
  std::string path = dir.File("a.docx");
  std::string other = dir.File("b.docx");
  // Large enough for several writes, so a kill can fall between two.
  ASSERT_TRUE(WriteLargeRewriteFaultFixture(path));
  const std::string original = ReadFileBytes(path);
  auto makeDocument = [&] {
    fs::remove_all(fs::u8path(dir.path()));
    fs::create_directories(fs::u8path(dir.path()));
    if (!WriteFileBytes(path, original)) return false;
    fs::create_hard_link(fs::u8path(path), fs::u8path(other));
    return true;
  };
  ASSERT_TRUE(makeDocument());

  std::vector<std::pair<FileStep, int>> kills = KillsOfACleanEdit(path);
  ASSERT_FALSE(kills.empty());
  int halfWritten = 0;
  for (const auto& [step, occurrence] : kills) {
    std::string fault = FileFaultText(step, occurrence, FileFault::kKill);
    SCOPED_TRACE(fault);
    ASSERT_TRUE(makeDocument());
    ASSERT_TRUE(EditInAChildKilledAt(path, fault));

    EXPECT_TRUE(fs::equivalent(fs::u8path(path), fs::u8path(other)));
    std::vector<std::string> left = FolderEntries(dir.path());
    ASSERT_GE(left.size(), 2u);
    ASSERT_LE(left.size(), 3u);
    EXPECT_EQ(left[0], "a.docx");
    std::string leftover = left.size() == 3 ? dir.File(left[1]) : "";
    ClearDocumentCache();
    const std::string now = SavedByAsHost(path);
    if (ReadFileBytes(path) != original && now != "After") {
      // Half written: the copy beside it is whole and new; putting its bytes
      // back is all a user has to do.
      ++halfWritten;
      ASSERT_FALSE(leftover.empty());
      ASSERT_TRUE(WriteFileBytes(path, ReadFileBytes(leftover)));
      EXPECT_EQ(SavedByAsHost(path), "After");
      EXPECT_EQ(SavedByAsHost(other), "After");
    }
    SetDocumentLockWait(0);
    EXPECT_EQ(SetSavedByAsHost(path, "Later"), ft_setsuccess);
    SetDocumentLockWait(kDocumentLockWaitMilliseconds);
    EXPECT_EQ(SavedByAsHost(other), "Later");
  }
  EXPECT_GT(halfWritten, 0) << "no kill fell inside the copy";
  std::cout << "[ NOTE     ] " << kills.size() << " children killed in edits of a hard-linked document; " << halfWritten
            << " left it half written beside a whole new copy\n";
}

// A small file system of its own under the build folder, filled up so that
// the new package cannot be written. Mounting needs root.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* built = std::getenv("QUILLET_BUILD_DIR");
    if (!built) GTEST_SKIP() << "run through ctest (QUILLET_BUILD_DIR names the build folder)";
    if (std::system("test \"$(id -u)\" = 0") != 0) GTEST_SKIP() << "mounting a small file system needs root";
    mount_ = std::string(built) + "/full-disk";
    std::system(("umount " + ShellQuoted(mount_) + " >/dev/null 2>&1").c_str());
    fs::create_directories(mount_);
    if (std::system(("mount -t tmpfs -o size=1m tmpfs " + ShellQuoted(mount_)).c_str()) != 0) {
      mount_.clear();
      GTEST_SKIP() << "could not mount a small file system (no mount rights here)";
    }
  }
  void TearDown() override {
    if (!mount_.empty()) std::system(("umount " + ShellQuoted(mount_)).c_str());
    ClearDocumentCache();
  }
  std::string mount_;
};

TEST_F(FullDisk, AnEditThatDoesNotFitLeavesTheDocumentAsItWas) {
  std::string path = mount_ + "/a.docx";
  ASSERT_TRUE(WriteRewriteFaultFixture(path));
  std::string original = ReadFileBytes(path);
  // Fill what is left of the file system.
  {
    std::ofstream filler(mount_ + "/filler", std::ios::binary);
    std::string block(4096, 'x');
    for (int i = 0; i < 1024 && filler.write(block.data(), block.size()); ++i) filler.flush();
  }
  EXPECT_EQ(SetSavedByAsHost(path, "After"), ft_fileerror);
  EXPECT_TRUE(ReadFileBytes(path) == original);
  EXPECT_EQ(FolderEntries(mount_), (std::vector<std::string>{"a.docx", "filler"}));
  EXPECT_EQ(SavedByAsHost(path), kSavedByBeforeEdit);

  // With room again the same edit goes through.
  fs::remove(mount_ + "/filler");
  EXPECT_EQ(SetSavedByAsHost(path, "After"), ft_setsuccess);
  EXPECT_EQ(SavedByAsHost(path), "After");
}

}  // namespace
