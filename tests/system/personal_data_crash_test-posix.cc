// A scrub killed at any step of its one rewrite: the document is the old one
// whole, or the completely scrubbed one, never a half-scrubbed one. A child
// process (this test program again) scrubs and is killed at one step of the
// file seam; the parent then looks at the document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "support/crash_child.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"
#include "support/injected_file_faults.h"
#include "support/personal_data_fixture.h"

namespace {

namespace fs = std::filesystem;

int ScrubWithDates(const std::string& path) {
  ClearDocumentCache();
  return QuilletScrubW(U16(path).c_str(), nullptr, 0, kScrubOptionDates, u"Q", nullptr, 0);
}

// The scrub a killed child makes; does nothing unless started by the test below.
TEST(ScrubCrashChild, ScrubsUnderAProgrammedFault) {
  std::string fault, document;
  if (!CrashChildTask(&fault, &document)) GTEST_SKIP() << "runs only as the child of ScrubCrash";
  ASSERT_TRUE(InjectFileFaultFromText(fault));
  ScrubWithDates(document);
  NoteCrashChildSurvived(document);
}

bool ScrubInAChildKilledAt(const std::string& document, const std::string& fault) {
  return RunCrashChild("ScrubCrashChild.ScrubsUnderAProgrammedFault", document, fault);
}

// How many planted values that scrub --dates removes are still in the package.
size_t PlantedMetadataLeft(const std::string& path) {
  size_t left = 0;
  const auto texts = PackageTexts(path);
  for (const PlantedValue& value : PlantedValues()) {
    if (value.fate != PlantedFate::kRemoved && value.fate != PlantedFate::kRemovedWithDates) continue;
    for (const auto& [name, text] : texts) {
      if (name.find(value.text) != std::string::npos || text.find(value.text) != std::string::npos) {
        ++left;
        break;
      }
    }
  }
  return left;
}

TEST(ScrubCrash, AKillAtAnyStepLeavesTheDocumentWholeOrWhollyScrubbed) {
  if (!fs::exists("/proc/self/exe")) GTEST_SKIP() << "no /proc/self/exe to start the child from";
  TempDir dir;
  TempDir logs;
  host_test::ScopedLogFolder noLog(logs.File("no-such-folder"));
  const std::string path = dir.File("a.docx");
  ASSERT_TRUE(WriteDocx(path, PlantedPersonalDataEntries(PlantedForm::kUsual)));
  const std::string original = ReadFileBytes(path);
  const size_t planted = PlantedMetadataLeft(path);
  ASSERT_GT(planted, 10u);

  ClearFileFaults();
  ASSERT_EQ(ScrubWithDates(path), ft_setsuccess);
  std::vector<std::pair<FileStep, int>> kills;
  for (FileStep step : {FileStep::kOpenForReading, FileStep::kCreate, FileStep::kWrite, FileStep::kSeek,
                        FileStep::kFlush, FileStep::kClose, FileStep::kReplace, FileStep::kLock, FileStep::kIdentify}) {
    for (int occurrence = 1; occurrence <= FileStepCount(step); ++occurrence) kills.emplace_back(step, occurrence);
  }
  ASSERT_FALSE(kills.empty());
  std::cout << "[ NOTE     ] " << kills.size() << " children killed, one before each step taken by the scrub\n";

  for (const auto& [step, occurrence] : kills) {
    const std::string fault = FileFaultText(step, occurrence, FileFault::kKill);
    SCOPED_TRACE(fault);
    fs::remove_all(fs::u8path(dir.path()));
    fs::create_directories(fs::u8path(dir.path()));
    ASSERT_TRUE(WriteFileBytes(path, original));
    ASSERT_TRUE(ScrubInAChildKilledAt(path, fault));
    const size_t left = PlantedMetadataLeft(path);
    EXPECT_TRUE(ReadFileBytes(path) == original || left == 0) << left << " planted values left";
    // The next scrub finishes the work.
    ASSERT_EQ(ScrubWithDates(path), ft_setsuccess);
    EXPECT_EQ(PlantedMetadataLeft(path), 0u);
  }
}

}  // namespace
