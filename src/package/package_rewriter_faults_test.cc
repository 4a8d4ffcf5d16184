// A failure at any step of the file seam during an edit leaves the document
// byte-identical and readable, no temporary file behind, and the host gets
// ft_fileerror. The steps are counted in one clean edit first, then each
// occurrence of each step is made to fail in turn.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/document_cache.h"
#include "host/host_test_support.h"
#include "plugin/host_interface.h"
#include "support/docx_fixture.h"
#include "support/injected_file_faults.h"
#include "support/rewrite_fault_fixture.h"

namespace {

const std::vector<std::pair<FileStep, const char*>> kSteps = {{FileStep::kOpenForReading, "open for reading"},
                                                              {FileStep::kCreate, "create"},
                                                              {FileStep::kWrite, "write"},
                                                              {FileStep::kSeek, "seek"},
                                                              {FileStep::kFlush, "flush"},
                                                              {FileStep::kClose, "close"},
                                                              {FileStep::kReplace, "replace"}};

class RewriterFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the edit's own steps are counted and failed: the debug log, which
    // shares the seam, goes nowhere during these tests.
    noLog_ = std::make_unique<host_test::ScopedLogFolder>(dir_.File("no-such-folder"));
    path_ = dir_.File("a.docx");
    ASSERT_TRUE(WriteRewriteFaultFixture(path_));
    original_ = ReadFileBytes(path_);
    ClearDocumentCache();
  }
  void TearDown() override {
    ClearFileFaults();
    ClearDocumentCache();
  }

  TempDir dir_;
  std::unique_ptr<host_test::ScopedLogFolder> noLog_;
  std::string path_;
  std::string original_;
};

TEST_F(RewriterFaults, EveryStepIsTakenInACleanEdit) {
  ClearFileFaults();
  ASSERT_EQ(SetSavedByAsHost(path_, "After"), ft_setsuccess);
  for (const auto& [step, name] : kSteps) EXPECT_GT(FileStepCount(step), 0) << name;
  EXPECT_EQ(SavedByAsHost(path_), "After");
}

TEST_F(RewriterFaults, AFailureAtAnyStepLeavesTheDocumentAsItWas) {
  ClearFileFaults();
  ASSERT_EQ(SetSavedByAsHost(path_, "After"), ft_setsuccess);
  std::vector<std::pair<FileStep, int>> counts;
  for (const auto& [step, name] : kSteps) counts.emplace_back(step, FileStepCount(step));

  int failures = 0;
  for (size_t s = 0; s < kSteps.size(); ++s) {
    for (int occurrence = 1; occurrence <= counts[s].second; ++occurrence) {
      SCOPED_TRACE(std::string(kSteps[s].second) + " #" + std::to_string(occurrence));
      ASSERT_TRUE(WriteFileBytes(path_, original_));
      ClearDocumentCache();
      InjectFileFault(kSteps[s].first, occurrence, FileFault::kFail);
      int result = SetSavedByAsHost(path_, "After");
      ASSERT_TRUE(FileFaultHappened());
      ClearFileFaults();
      EXPECT_EQ(result, ft_fileerror);
      EXPECT_TRUE(ReadFileBytes(path_) == original_);
      EXPECT_EQ(FolderEntries(dir_.path()), std::vector<std::string>{"a.docx"});
      EXPECT_EQ(SavedByAsHost(path_), kSavedByBeforeEdit);
      ++failures;
    }
  }
  // Every step of the list failed at least once above.
  EXPECT_GE(failures, static_cast<int>(kSteps.size()));
  std::cout << "[ NOTE     ] " << failures << " failures injected, one per step taken by the edit\n";
}

}  // namespace
