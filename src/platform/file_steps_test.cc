// A file step that is to fail reports failure without doing its work, on
// every platform, and is counted exactly once: the fault tests above this
// layer program "the n-th write" and rely on both.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/platform.h"
#include "support/docx_fixture.h"
#include "support/injected_file_faults.h"

namespace {

constexpr char kOriginal[] = "original bytes";

// Programs the given step to fail on its first occurrence, using the fixture's injector.
void Fail(FileStep step) { InjectFileFault(step, 1, FileFault::kFail); }

// Permissions 0 leaves the mode to the platform. EXPECT rather than ASSERT because the helper
// returns a value. On failure the seam has already set the handle to null, so callers check for
// null and give up.
FILE* NewFile(const std::string& path) {
  FILE* file = nullptr;
  EXPECT_EQ(CreateFileExclusively(path, 0, &file), CreateResult::kCreated);
  return file;
}

struct StepCase {
  const char* name;
  FileStep step;
  /// Takes the step with its fault programmed (setting up first with the
  /// fault still off); "" when the step failed and left everything as it
  /// was, else what went wrong.
  std::function<std::string(const TempDir&)> failAndCheck;
};

const std::vector<StepCase>& StepCases() {
  static const std::vector<StepCase> cases = {
      {"OpenForReading", FileStep::kOpenForReading,
       [](const TempDir& dir) -> std::string {
         // The fixture's path-taking write is not counted as a seam write (the clean run expects
         // one kWrite), so setting up leaves the programmed occurrence where it is.
         WriteFileBytes(dir.File("a"), kOriginal);
         Fail(FileStep::kOpenForReading);
         FILE* file = OpenFileForReading(dir.File("a"));
         if (file) {
           CloseFile(file);
           return "opened";
         }
         return "";
       }},
      {"OpenForPositionedReading", FileStep::kOpenForReading,
       [](const TempDir& dir) -> std::string {
         WriteFileBytes(dir.File("a"), kOriginal);
         Fail(FileStep::kOpenForReading);
         PositionedFile* file = OpenFileForPositionedReading(dir.File("a"), nullptr);
         if (file) {
           ClosePositionedFile(file);
           return "opened";
         }
         return "";
       }},
      {"ReadAt", FileStep::kReadAt,
       [](const TempDir& dir) -> std::string {
         WriteFileBytes(dir.File("a"), kOriginal);
         PositionedFile* file = OpenFileForPositionedReading(dir.File("a"), nullptr);
         if (!file) return "could not open";
         Fail(FileStep::kReadAt);
         // Prefilled with dashes, so a refused read that still copied bytes in shows up as "filled
         // the buffer".
         char buffer[4] = {'-', '-', '-', '-'};
         bool read = ReadFileAt(file, 0, buffer, sizeof buffer);
         ClosePositionedFile(file);
         if (read) return "read";
         return std::string(buffer, sizeof buffer) == "----" ? "" : "filled the buffer";
       }},
      {"Create", FileStep::kCreate,
       [](const TempDir& dir) -> std::string {
         Fail(FileStep::kCreate);
         // A non-null pointer to no file: the seam must overwrite it with null before it asks, so
         // a refused create cannot leave the caller holding something that looks like a handle.
         static int stale;
         FILE* file = reinterpret_cast<FILE*>(&stale);  // must be reset
         CreateResult result = CreateFileExclusively(dir.File("new"), 0, &file);
         if (result != CreateResult::kFailed) return "not kFailed";
         if (file) return "handed out a file";
         return FileExists(dir.File("new")) ? "created the file" : "";
       }},
      {"Write", FileStep::kWrite,
       [](const TempDir& dir) -> std::string {
         FILE* file = NewFile(dir.File("new"));
         if (!file) return "could not create";
         Fail(FileStep::kWrite);
         // sizeof counts the terminating NUL, so this writes the 14 characters of "original bytes"
         // (15 - 1).
         bool written = WriteFileBytes(file, kOriginal, sizeof kOriginal - 1);
         // Closing before reading back lets any buffered bytes reach the file, so an empty file
         // proves the write did nothing.
         CloseFile(file);
         if (written) return "wrote";
         return ReadFileBytes(dir.File("new")).empty() ? "" : "bytes reached the file";
       }},
      {"Seek", FileStep::kSeek,
       [](const TempDir& dir) -> std::string {
         FILE* file = NewFile(dir.File("new"));
         if (!file) return "could not create";
         Fail(FileStep::kSeek);
         bool moved = SeekFile(file, 5, SEEK_SET);
         // Starts away from 0, so a tell that reports success without setting the position still
         // fails the check; a new, unwritten file must still be at 0.
         uint64_t at = 99;
         bool told = TellFile(file, &at);
         CloseFile(file);
         if (moved) return "moved";
         return told && at == 0 ? "" : "the position changed";
       }},
      {"Flush", FileStep::kFlush,
       [](const TempDir& dir) -> std::string {
         FILE* file = NewFile(dir.File("new"));
         if (!file) return "could not create";
         Fail(FileStep::kFlush);
         bool flushed = FlushFileToDisk(file);
         CloseFile(file);
         // A flush leaves nothing on disk to inspect, so only its answer is checked.
         return flushed ? "flushed" : "";
       }},
      // The one step that does its work anyway: the caller gives the file
      // up, so the bytes written before reach the disk.
      {"Close", FileStep::kClose,
       [](const TempDir& dir) -> std::string {
         FILE* file = NewFile(dir.File("new"));
         if (!file) return "could not create";
         if (!WriteFileBytes(file, kOriginal, sizeof kOriginal - 1)) return "could not write";
         Fail(FileStep::kClose);
         // The close must report failure yet still close the file: fclose flushes the 14 bytes, so
         // reading them back proves the handle was given up.
         if (CloseFile(file)) return "closed without a failure";
         return ReadFileBytes(dir.File("new")) == kOriginal ? "" : "the file was not closed";
       }},
      {"Replace", FileStep::kReplace,
       [](const TempDir& dir) -> std::string {
         WriteFileBytes(dir.File("a"), kOriginal);
         WriteFileBytes(dir.File("b"), "new");
         Fail(FileStep::kReplace);
         // A refused replace must leave both names as they were: the target's bytes and the source
         // file.
         if (ReplaceFileWith(dir.File("b"), dir.File("a"))) return "replaced";
         if (ReadFileBytes(dir.File("a")) != kOriginal) return "the target changed";
         return FileExists(dir.File("b")) ? "" : "the source went";
       }},
      {"Identify", FileStep::kIdentify,
       [](const TempDir& dir) -> std::string {
         WriteFileBytes(dir.File("a"), kOriginal);
         Fail(FileStep::kIdentify);
         FileIdentityRecord identity;
         // Nonzero before the call, so the seam's reset of the record is visible when the step is
         // refused.
         identity.size = 7;
         identity.index = 7;
         if (GetFileIdentity(dir.File("a"), &identity)) return "identified";
         return identity.size == 0 && identity.index == 0 ? "" : "left an identity behind";
       }},
      {"OpenForUpdate", FileStep::kOpenForUpdate,
       [](const TempDir& dir) -> std::string {
         WriteFileBytes(dir.File("a"), kOriginal);
         Fail(FileStep::kOpenForUpdate);
         FILE* file = OpenFileForUpdating(dir.File("a"));
         if (file) {
           CloseFile(file);
           return "opened";
         }
         return "";
       }},
      {"Overwrite", FileStep::kOverwrite,
       [](const TempDir& dir) -> std::string {
         WriteFileBytes(dir.File("a"), kOriginal);
         FILE* file = OpenFileForUpdating(dir.File("a"));
         if (!file) return "could not open";
         Fail(FileStep::kOverwrite);
         bool written = OverwriteFileBytes(file, "XYZ", 3);
         CloseFile(file);
         if (written) return "overwrote";
         return ReadFileBytes(dir.File("a")) == kOriginal ? "" : "the bytes changed";
       }},
      {"Truncate", FileStep::kTruncate,
       [](const TempDir& dir) -> std::string {
         WriteFileBytes(dir.File("a"), kOriginal);
         FILE* file = OpenFileForUpdating(dir.File("a"));
         if (!file) return "could not open";
         Fail(FileStep::kTruncate);
         // Cutting to 2 bytes would show as a changed file; a refused truncate leaves all 14.
         bool cut = TruncateFile(file, 2);
         CloseFile(file);
         if (cut) return "truncated";
         return ReadFileBytes(dir.File("a")) == kOriginal ? "" : "the file was cut";
       }},
      {"Lock", FileStep::kLock,
       [](const TempDir& dir) -> std::string {
         WriteFileBytes(dir.File("a"), kOriginal);
         Fail(FileStep::kLock);
         static int stale;
         FileLock* lock = reinterpret_cast<FileLock*>(&stale);  // must be reset
         LockAttempt attempt = TryLockFile(dir.File("a"), &lock);
         // A lock taken despite the fault is released, so a failing case does not leave the file
         // held for later tests.
         if (attempt != LockAttempt::kFailed) {
           if (attempt == LockAttempt::kLocked) UnlockFile(lock);
           return "not kFailed";
         }
         if (lock) return "handed out a lock";
         // Checked here, before the second attempt below adds a second kLock; for the same reason
         // the shared test skips the count for this step.
         if (FileStepCount(FileStep::kLock) != 1) return "counted other than once";
         // Nothing holds the file: the next editor gets it.
         FileLock* next = nullptr;
         // Expects the fault programmed for the first occurrence not to fire on the second, and a
         // refused lock to leave no descriptor holding the file.
         if (TryLockFile(dir.File("a"), &next) != LockAttempt::kLocked) return "the file stayed locked";
         UnlockFile(next);
         return "";
       }},
  };
  return cases;
}

// TearDown clears the faults so one that a case never reached (it returned before the step) cannot
// fire in a later test.
class FileSteps : public ::testing::TestWithParam<StepCase> {
 protected:
  void TearDown() override { ClearFileFaults(); }
};

TEST_P(FileSteps, AFailingStepReportsFailureDoesNoWorkAndCountsOnce) {
  TempDir dir;
  // Clears counts and faults left by earlier tests, so the occurrence each case programs and the
  // count checked below start from zero.
  ClearFileFaults();
  const StepCase& c = GetParam();
  EXPECT_EQ(c.failAndCheck(dir), "");
  // Separates a refusal caused by the fault from a native failure: the open cases return "" for
  // any null handle, and only this proves the fault was used.
  EXPECT_TRUE(FileFaultHappened());
  if (c.step != FileStep::kLock) {
    EXPECT_EQ(FileStepCount(c.step), 1);
  }
}

// Names each instance after its case, so a failure points straight at the step.
INSTANTIATE_TEST_SUITE_P(EveryStep, FileSteps, ::testing::ValuesIn(StepCases()),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Each step that succeeds is counted once as well: a step asked about twice
// would move every later occurrence a fault test programs.
TEST(FileStepsTakenCleanly, CountOnceEach) {
  TempDir dir;
  ClearFileFaults();
  FILE* file = NewFile(dir.File("new"));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(WriteFileBytes(file, kOriginal, sizeof kOriginal - 1));
  EXPECT_TRUE(SeekFile(file, 0, SEEK_SET));
  EXPECT_TRUE(FlushFileToDisk(file));
  EXPECT_TRUE(CloseFile(file));
  // Goes through the fixture's path helper, which the seam does not count as a write.
  WriteFileBytes(dir.File("a"), "old");
  // "a" now holds the 14 bytes written to the new file.
  EXPECT_TRUE(ReplaceFileWith(dir.File("new"), dir.File("a")));
  FileIdentityRecord identity;
  EXPECT_TRUE(GetFileIdentity(dir.File("a"), &identity));
  FileLock* lock = nullptr;
  // ASSERT, because the update below needs the file free again; the lock is released at once.
  ASSERT_EQ(TryLockFile(dir.File("a"), &lock), LockAttempt::kLocked);
  UnlockFile(lock);
  file = OpenFileForUpdating(dir.File("a"));
  ASSERT_NE(file, nullptr);
  // Overwriting at offset 0 turns "original bytes" into "Original bytes"; truncating to 4 then
  // leaves "Orig", which the positioned read checks.
  EXPECT_TRUE(OverwriteFileBytes(file, "O", 1));
  EXPECT_TRUE(TruncateFile(file, 4));
  EXPECT_TRUE(CloseFile(file));
  file = OpenFileForReading(dir.File("a"));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(CloseFile(file));
  PositionedFile* positioned = OpenFileForPositionedReading(dir.File("a"), nullptr);
  ASSERT_NE(positioned, nullptr);
  char bytes[4];
  EXPECT_TRUE(ReadFileAt(positioned, 0, bytes, sizeof bytes));
  ClosePositionedFile(positioned);
  EXPECT_EQ(std::string(bytes, sizeof bytes), "Orig");

  // Three closes (the created file, the updated file and the plain read), and two kOpenForReading
  // because plain and positioned opens ask the same question.
  const std::vector<std::pair<FileStep, int>> expected = {
      {FileStep::kCreate, 1},    {FileStep::kWrite, 1},    {FileStep::kSeek, 1},
      {FileStep::kFlush, 1},     {FileStep::kClose, 3},    {FileStep::kReplace, 1},
      {FileStep::kIdentify, 1},  {FileStep::kLock, 1},     {FileStep::kOpenForUpdate, 1},
      {FileStep::kOverwrite, 1}, {FileStep::kTruncate, 1}, {FileStep::kOpenForReading, 2},
      {FileStep::kReadAt, 1}};
  for (const auto& [step, count] : expected) {
    // The streamed text names the step whose count is off.
    EXPECT_EQ(FileStepCount(step), count) << FileFaultText(step, 1, FileFault::kFail);
  }
}

// Whether or not something has the name yet (a log's first older
// generation has nothing to replace), the file takes it and leaves its own.
TEST(ReplaceFileWith, PutsTheFileInPlaceWhetherOrNotTheNameIsTaken) {
  ClearFileFaults();
  // Each pass gets a fresh directory, so the free-name case really has no "a".
  for (bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "over a file" : "onto a free name");
    TempDir dir;
    if (taken) WriteFileBytes(dir.File("a"), "old");
    WriteFileBytes(dir.File("b"), "new");
    EXPECT_TRUE(ReplaceFileWith(dir.File("b"), dir.File("a")));
    EXPECT_EQ(ReadFileBytes(dir.File("a")), "new");
    // A replace moves the file rather than copying it: the source name is gone.
    EXPECT_FALSE(FileExists(dir.File("b")));
  }
}

// Steps on no file are refused before they are counted, as a caller that
// checks its handle first would never have taken them.
TEST(FileStepsOnNoFile, AreNeitherTakenNorCounted) {
  ClearFileFaults();
  // The seam refuses a null handle before asking about the step, so neither count moves from zero.
  EXPECT_FALSE(CloseFile(nullptr));
  char byte = 0;
  EXPECT_FALSE(ReadFileAt(nullptr, 0, &byte, 1));
  EXPECT_EQ(FileStepCount(FileStep::kClose), 0);
  EXPECT_EQ(FileStepCount(FileStep::kReadAt), 0);
}

}  // namespace
