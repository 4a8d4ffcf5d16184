#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/file_faults.h"
#include "platform/platform.h"
#include "platform/wide_path-win32.h"

namespace {

uint64_t Join(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

FILE* WrapHandle(HANDLE handle, int flags, const char* mode) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  FILE* file = _fdopen(fd, mode);
  if (!file) _close(fd);
  return file;
}

}  // namespace

bool GetFileStatus(const std::string& path, FileStatus* status) {
  *status = FileStatus();
  std::wstring wide;
  if (path.empty() || !ToWide(path, &wide)) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return false;
  status->exists = true;
  status->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status->size = Join(data.nFileSizeHigh, data.nFileSizeLow);
  status->lastWriteTime = Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
  return true;
}

bool FileExists(const std::string& path) {
  FileStatus status;
  return GetFileStatus(path, &status) && !status.isDirectory;
}

FILE* OpenFileForReading(const std::string& path) {
  if (FileStepFails(FileStep::kOpenForReading)) return nullptr;
  std::wstring wide;
  if (path.empty() || !ToWide(path, &wide)) return nullptr;
  // Others may keep reading; a writer that holds the file exclusively makes
  // the open fail, which reads as an unreadable package.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return WrapHandle(handle, _O_RDONLY | _O_BINARY, "rb");
}

CreateResult CreateFileExclusively(const std::string& path, uint32_t permissions, FILE** file) {
  *file = nullptr;
  if (FileStepFails(FileStep::kCreate)) return CreateResult::kFailed;
  std::wstring wide;
  if (!ToWide(path, &wide)) return CreateResult::kFailed;
  // CREATE_NEW never opens an existing file, and fails on a link as on any
  // existing name.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CreateResult::kExists : CreateResult::kFailed;
  }
  *file = WrapHandle(handle, _O_WRONLY | _O_BINARY, "wb");
  if (!*file) {
    DeleteFileW(wide.c_str());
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
  return _fseeki64(file, offset, whence) == 0;
}

bool TellFile(FILE* file, uint64_t* offset) {
  auto position = _ftelli64(file);
  if (position < 0) return false;
  *offset = static_cast<uint64_t>(position);
  return true;
}

bool FlushFileToDisk(FILE* file) {
  if (FileStepFails(FileStep::kFlush)) return false;
  if (fflush(file) != 0) return false;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
}

bool CloseFile(FILE* file) {
  if (!file) return false;
  bool failing = FileStepFails(FileStep::kClose);
  return fclose(file) == 0 && !failing;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
  if (FileStepFails(FileStep::kReplace)) return false;
  std::wstring wideFrom, wideTo;
  if (!ToWide(from, &wideFrom) || !ToWide(to, &wideTo)) return false;
  // Windows refuses to replace a read-only file; some implementations of the
  // API do not, and the document must stay as its owner marked it.
  DWORD attributes = GetFileAttributesW(wideTo.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& path) {
  std::wstring wide;
  return ToWide(path, &wide) && DeleteFileW(wide.c_str()) != 0;
}
