// A failure at any step of the file seam during an edit leaves the document
// byte-identical and readable, no temporary file behind, and the host gets
// ft_fileerror. The steps are counted in one clean edit first, then each
// occurrence of each step is made to fail in turn. A document with a second
// hard link gets its new bytes copied in place; a failure in the middle of
// that copy is made good by a second go, so there the document is either
// the old one (ft_fileerror) or the complete new one (ft_setsuccess), and
// both names still show the same file. After every failure the edit lock is
// free: the next edit succeeds at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/document_cache.h"
#include "contract/host_interface.h"
#include "package/document_lock.h"
#include "platform/test_control.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"
#include "support/injected_file_faults.h"
#include "support/rewrite_fault_fixture.h"

namespace {

const std::vector<std::pair<FileStep, const char*>> kSteps = {{FileStep::kOpenForReading, "open for reading"},
                                                              {FileStep::kCreate, "create"},
                                                              {FileStep::kWrite, "write"},
                                                              {FileStep::kSeek, "seek"},
                                                              {FileStep::kFlush, "flush"},
                                                              {FileStep::kClose, "close"},
                                                              {FileStep::kReplace, "replace"},
                                                              {FileStep::kLock, "lock"},
                                                              {FileStep::kOpenForUpdate, "open for update"},
                                                              {FileStep::kOverwrite, "overwrite"},
                                                              {FileStep::kTruncate, "truncate"},
                                                              {FileStep::kIdentify, "identify"}};

// The steps only an in-place copy takes, and the one only a replace takes.
bool TakenIn(FileStep step, bool hardLinked) {
  switch (step) {
    case FileStep::kOpenForUpdate:
    case FileStep::kOverwrite:
    case FileStep::kTruncate:
      return hardLinked;
    case FileStep::kReplace:
      return !hardLinked;
    default:
      return true;
  }
}

class RewriterFaults : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Only the edit's own steps are counted and failed: the debug log, which
    // shares the seam, goes nowhere during these tests.
    noLog_ = std::make_unique<host_test::ScopedLogFolder>(dir_.File("no-such-folder"));
    path_ = dir_.File("a.docx");
    // The hard-linked one large enough for an in-place copy of several
    // writes, so a failure can fall between two of them.
    ASSERT_TRUE(HardLinked() ? WriteLargeRewriteFaultFixture(path_) : WriteRewriteFaultFixture(path_));
    if (HardLinked()) {
      std::filesystem::create_hard_link(std::filesystem::u8path(path_), std::filesystem::u8path(dir_.File("b.docx")));
    }
    original_ = ReadFileBytes(path_);
    ClearDocumentCache();
  }
  void TearDown() override {
    ClearFileFaults();
    ClearDocumentCache();
    SetDocumentLockWait(kDocumentLockWaitMilliseconds);
  }
  bool HardLinked() const { return GetParam(); }
  std::vector<std::string> Names() const {
    return HardLinked() ? std::vector<std::string>{"a.docx", "b.docx"} : std::vector<std::string>{"a.docx"};
  }

  TempDir dir_;
  std::unique_ptr<host_test::ScopedLogFolder> noLog_;
  std::string path_;
  std::string original_;
};

TEST_P(RewriterFaults, EveryStepIsTakenInACleanEdit) {
  ClearFileFaults();
  ASSERT_EQ(SetSavedByAsHost(path_, "After"), ft_setsuccess);
  for (const auto& [step, name] : kSteps) {
    if (TakenIn(step, HardLinked())) {
      EXPECT_GT(FileStepCount(step), 0) << name;
    } else {
      EXPECT_EQ(FileStepCount(step), 0) << name;
    }
  }
  EXPECT_EQ(SavedByAsHost(path_), "After");
  EXPECT_EQ(FolderEntries(dir_.path()), Names());
  if (HardLinked()) {
    EXPECT_EQ(SavedByAsHost(dir_.File("b.docx")), "After");
  }
}

TEST_P(RewriterFaults, AFailureAtAnyStepLeavesTheDocumentAsItWas) {
  ClearFileFaults();
  ASSERT_EQ(SetSavedByAsHost(path_, "After"), ft_setsuccess);
  std::vector<std::pair<FileStep, int>> counts;
  for (const auto& [step, name] : kSteps) counts.emplace_back(step, FileStepCount(step));

  int failures = 0;
  int madeGood = 0;
  for (size_t s = 0; s < kSteps.size(); ++s) {
    for (int occurrence = 1; occurrence <= counts[s].second; ++occurrence) {
      SCOPED_TRACE(std::string(kSteps[s].second) + " #" + std::to_string(occurrence));
      ASSERT_TRUE(WriteFileBytes(path_, original_));
      ClearDocumentCache();
      SetDocumentLockWait(kDocumentLockWaitMilliseconds);
      InjectFileFault(kSteps[s].first, occurrence, FileFault::kFail);
      int result = SetSavedByAsHost(path_, "After");
      ASSERT_TRUE(FileFaultHappened());
      ClearFileFaults();
      EXPECT_EQ(FolderEntries(dir_.path()), Names());
      if (result == ft_setsuccess) {
        // Only the in-place copy makes good a failure, with its second go.
        EXPECT_TRUE(HardLinked());
        EXPECT_EQ(SavedByAsHost(path_), "After");
        ++madeGood;
      } else {
        EXPECT_EQ(result, ft_fileerror);
        EXPECT_TRUE(ReadFileBytes(path_) == original_);
        EXPECT_EQ(SavedByAsHost(path_), kSavedByBeforeEdit);
      }
      if (HardLinked()) {
        EXPECT_TRUE(ReadFileBytes(dir_.File("b.docx")) == ReadFileBytes(path_));
      }
      // No lock is left behind: the next edit does not wait.
      SetDocumentLockWait(0);
      EXPECT_EQ(SetSavedByAsHost(path_, "Next"), ft_setsuccess);
      EXPECT_EQ(SavedByAsHost(path_), "Next");
      ++failures;
    }
  }
  // Every step of the list the edit takes failed at least once above.
  size_t taken = 0;
  for (const auto& [step, name] : kSteps) taken += TakenIn(step, HardLinked()) ? 1 : 0;
  EXPECT_GE(failures, static_cast<int>(taken));
  if (HardLinked()) {
    EXPECT_GT(madeGood, 0);
  }
  std::cout << "[ NOTE     ] " << failures << " failures injected, one per step taken by the edit"
            << (HardLinked() ? " of a hard-linked document; " + std::to_string(madeGood) + " made good in place" : "")
            << "\n";
}

INSTANTIATE_TEST_SUITE_P(Documents, RewriterFaults, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "HardLinked" : "SingleName";
                         });

}  // namespace
