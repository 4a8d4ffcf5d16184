#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_faults.h"
#include "platform/platform.h"

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDifference = 11644473600ull;

uint64_t ToFileTime(const struct timespec& ts) {
  if (ts.tv_sec < 0) return 0;
  return (static_cast<uint64_t>(ts.tv_sec) + kEpochDifference) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

}  // namespace

bool GetFileStatus(const std::string& path, FileStatus* status) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    *status = FileStatus();
    return false;
  }
  status->exists = true;
  status->isDirectory = S_ISDIR(st.st_mode);
  status->size = static_cast<uint64_t>(st.st_size);
  status->lastWriteTime = ToFileTime(st.st_mtim);
  status->permissions = static_cast<uint32_t>(st.st_mode & 07777);
  return true;
}

bool FileExists(const std::string& path) {
  FileStatus status;
  return GetFileStatus(path, &status) && !status.isDirectory;
}

FILE* OpenFileForReading(const std::string& path) {
  if (FileStepFails(FileStep::kOpenForReading)) return nullptr;
  if (path.empty()) return nullptr;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // A folder opens for reading on POSIX; it is never a package.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

CreateResult CreateFileExclusively(const std::string& path, uint32_t permissions, FILE** file) {
  *file = nullptr;
  if (FileStepFails(FileStep::kCreate)) return CreateResult::kFailed;
  mode_t mode = permissions ? static_cast<mode_t>(permissions & 07777) : 0600;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
  // The final mode is set after creation so the umask cannot narrow the
  // permissions the original file had.
  if (fchmod(fd, mode) != 0 || !(*file = fdopen(fd, "wb"))) {
    close(fd);
    unlink(path.c_str());
    return CreateResult::kFailed;
  }
  return CreateResult::kCreated;
}

bool WriteFileBytes(FILE* file, const void* data, size_t size) {
  if (FileStepFails(FileStep::kWrite)) return false;
  return size == 0 || fwrite(data, 1, size, file) == size;
}

bool SeekFile(FILE* file, int64_t offset, int whence) {
  if (FileStepFails(FileStep::kSeek)) return false;
  return fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

bool TellFile(FILE* file, uint64_t* offset) {
  auto position = ftello(file);
  if (position < 0) return false;
  *offset = static_cast<uint64_t>(position);
  return true;
}

bool FlushFileToDisk(FILE* file) {
  if (FileStepFails(FileStep::kFlush)) return false;
  return fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool CloseFile(FILE* file) {
  if (!file) return false;
  bool failing = FileStepFails(FileStep::kClose);
  return fclose(file) == 0 && !failing;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
  if (FileStepFails(FileStep::kReplace)) return false;
  // rename() would replace a file its owner marked read-only (only the
  // folder's rights count); a read-only document must stay as it is.
  struct stat st;
  if (stat(to.c_str(), &st) == 0 && ((st.st_mode & 0222) == 0 || access(to.c_str(), W_OK) != 0)) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }
