// Another program, one that does not take our edit lock, saves the document
// while an edit is between reading it and putting the new one in place. Its
// save must survive: the edit then writes nothing and fails. The other
// program acts at the seam, at the very step where the rewriter takes the
// document's identity for the last time before the replace (or before the
// in-place copy of a hard-linked document), so the race is hit every time.
// Where the system itself refuses the other program's save (Windows, while
// the in-place copy holds the file), the edit may go ahead: what may never
// happen is that both saves report success and one of them is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/document_cache.h"
#include "contract/host_interface.h"
#include "package/package_rewriter.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"
#include "support/injected_file_faults.h"
#include "support/package_rewrites.h"
#include "support/rewrite_fault_fixture.h"

namespace {

namespace fs = std::filesystem;

enum class Save { kSameSize, kOtherSize, kNewFile };

struct OtherSave {
  const char* what;
  Save how;
};

const OtherSave kSaves[] = {{"rewrites it in place, same size", Save::kSameSize},
                            {"rewrites it in place, longer", Save::kOtherSize},
                            {"puts a new file in its place", Save::kNewFile}};

// An edit as a host makes it (through the edit lock) or a direct call of the
// rewriter without the lock.
enum class Caller { kHost, kDirect };

class LostUpdate : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    noLog_ = std::make_unique<host_test::ScopedLogFolder>(dir_.File("no-such-folder"));
    path_ = dir_.File("a.docx");
    ASSERT_TRUE(HardLinked() ? WriteLargeRewriteFaultFixture(path_) : WriteRewriteFaultFixture(path_));
    if (HardLinked()) fs::create_hard_link(fs::u8path(path_), fs::u8path(dir_.File("b.docx")));
    original_ = ReadFileBytes(path_);
  }
  void TearDown() override {
    ClearFileFaults();
    ClearDocumentCache();
  }
  bool HardLinked() const { return GetParam(); }
  std::vector<std::string> Names() const {
    return HardLinked() ? std::vector<std::string>{"a.docx", "b.docx"} : std::vector<std::string>{"a.docx"};
  }

  // The document as it was, last written long ago: a save in place of the
  // same size then differs at least in its time, however coarse the clock.
  void Restore() {
    ASSERT_TRUE(WriteFileBytes(path_, original_));
    std::error_code error;
    fs::last_write_time(fs::u8path(path_), fs::file_time_type::clock::now() - std::chrono::hours(24 * 365), error);
    ASSERT_FALSE(error);
    ClearDocumentCache();
  }

  bool Edit(Caller caller) {
    if (caller == Caller::kHost) return SetSavedByAsHost(path_, "After") == ft_setsuccess;
    return RewritePackagePart(path_, "docProps/custom.xml", "<Properties/>");
  }

  // The other program's save; false when the system refused it.
  bool SaveAsOtherProgram(Save how, std::string* saved) {
    *saved = original_;
    if (how == Save::kOtherSize) *saved += "appended by the other program";
    // One byte inside the archive's data: the same size, other bytes.
    if (how == Save::kSameSize) saved->at(saved->size() / 2) ^= 0x55;
    if (how != Save::kNewFile) return WriteFileBytes(path_, *saved);
    saved->insert(0, "a new file from the other program");
    const std::string staged = dir_.File("staged.bin");
    if (!WriteFileBytes(staged, *saved)) return false;
    std::error_code error;
    fs::rename(fs::u8path(staged), fs::u8path(path_), error);
    if (error) fs::remove(fs::u8path(staged));
    return !error;
  }

  TempDir dir_;
  std::unique_ptr<host_test::ScopedLogFolder> noLog_;
  std::string path_;
  std::string original_;
};

TEST_P(LostUpdate, ASaveByAnotherProgramDuringAnEditIsKept) {
  for (Caller caller : {Caller::kHost, Caller::kDirect}) {
    for (const OtherSave& save : kSaves) {
      SCOPED_TRACE(std::string(caller == Caller::kHost ? "host edit; " : "direct rewrite; ") + "the other program " +
                   save.what);
      // The last identity the edit takes is the one just before it writes.
      Restore();
      ClearFileFaults();
      ASSERT_TRUE(Edit(caller));
      const int last = FileStepCount(FileStep::kIdentify);
      ASSERT_GE(last, 2) << "taken when the edit starts and again before it writes";

      Restore();
      bool otherSaved = false;
      std::string saved;
      InjectFileAction(FileStep::kIdentify, last, [&] { otherSaved = SaveAsOtherProgram(save.how, &saved); });
      const bool edited = Edit(caller);
      ASSERT_TRUE(FileFaultHappened());
      ClearFileFaults();

      EXPECT_NE(edited, otherSaved) << "both saves reported success, or neither did";
      if (otherSaved) {
        EXPECT_TRUE(ReadFileBytes(path_) == saved) << "the other program's save was overwritten";
      } else {
        ClearDocumentCache();
        EXPECT_EQ(SavedByAsHost(path_), caller == Caller::kHost ? "After" : kSavedByBeforeEdit);
      }
      // A new file in the place of one name leaves the other name the old
      // file; a save in place shows through both.
      const bool separated = HardLinked() && otherSaved && save.how == Save::kNewFile;
      if (HardLinked()) {
        EXPECT_TRUE(ReadFileBytes(dir_.File("b.docx")) == (separated ? original_ : ReadFileBytes(path_)));
      }
      // No temporary file stays behind.
      EXPECT_EQ(FolderEntries(dir_.path()), Names());
      if (separated) {
        fs::remove(fs::u8path(dir_.File("b.docx")));
        fs::create_hard_link(fs::u8path(path_), fs::u8path(dir_.File("b.docx")));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, LostUpdate, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "HardLinked" : "SingleName";
                         });

}  // namespace
