// Every step of the file seam that a test may make fail asks once, here,
// before the platform takes it: the question and what a refused step
// answers are the same on every platform, and a step counted twice or not
// at all would shift every occurrence the fault tests program.
#include "platform/file_faults.h"
#include "platform/native_file_steps.h"
#include "platform/platform.h"

FILE* OpenFileForReading(const std::string& path) {
  if (FileStepFails(FileStep::kOpenForReading)) return nullptr;
  return native::OpenFileForReading(path);
}

PositionedFile* OpenFileForPositionedReading(const std::string& path, PositionedFileStamp* stamp) {
  if (FileStepFails(FileStep::kOpenForReading)) return nullptr;
  return native::OpenFileForPositionedReading(path, stamp);
}

bool ReadFileAt(PositionedFile* file, uint64_t offset, void* data, size_t size) {
  if (!file || FileStepFails(FileStep::kReadAt)) return false;
  return native::ReadFileAt(file, offset, data, size);
}

CreateResult CreateFileExclusively(const std::string& path, uint32_t permissions, FILE** file) {
  *file = nullptr;
  if (FileStepFails(FileStep::kCreate)) return CreateResult::kFailed;
  return native::CreateFileExclusively(path, permissions, file);
}

bool WriteFileBytes(FILE* file, const void* data, size_t size) {
  if (FileStepFails(FileStep::kWrite)) return false;
  return native::WriteFileBytes(file, data, size);
}

bool SeekFile(FILE* file, int64_t offset, int whence) {
  if (FileStepFails(FileStep::kSeek)) return false;
  return native::SeekFile(file, offset, whence);
}

bool FlushFileToDisk(FILE* file) {
  if (FileStepFails(FileStep::kFlush)) return false;
  return native::FlushFileToDisk(file);
}

// A close that is to fail still closes: the caller gives the file up either
// way, and a handle left open would keep the temporary file from going.
bool CloseFile(FILE* file) {
  if (!file) return false;
  bool failing = FileStepFails(FileStep::kClose);
  return native::CloseFile(file) && !failing;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
  if (FileStepFails(FileStep::kReplace)) return false;
  return native::ReplaceFileWith(from, to);
}

bool GetFileIdentity(const std::string& path, FileIdentityRecord* identity) {
  *identity = FileIdentityRecord();
  if (FileStepFails(FileStep::kIdentify)) return false;
  return native::GetFileIdentity(path, identity);
}

FILE* OpenFileForUpdating(const std::string& path) {
  if (FileStepFails(FileStep::kOpenForUpdate)) return nullptr;
  return native::OpenFileForUpdating(path);
}

bool OverwriteFileBytes(FILE* file, const void* data, size_t size) {
  if (FileStepFails(FileStep::kOverwrite)) return false;
  return native::OverwriteFileBytes(file, data, size);
}

bool TruncateFile(FILE* file, uint64_t size) {
  if (FileStepFails(FileStep::kTruncate)) return false;
  return native::TruncateFile(file, size);
}

LockAttempt TryLockFile(const std::string& path, FileLock** lock) {
  *lock = nullptr;
  if (FileStepFails(FileStep::kLock)) return LockAttempt::kFailed;
  return native::TryLockFile(path, lock);
}
