#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/native_file_steps.h"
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

// A pipe or a device is never a document: only files on a disk are read or
// written (the type comes from the handle, whatever the name looked like).
bool IsDiskFile(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

// A handle for querying a file, links followed, that keeps no one else out.
HANDLE OpenForQuery(const std::wstring& wide) {
  return CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool QueryFileInformation(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  std::wstring wide;
  if (path.empty() || !ToWide(path, &wide)) return false;
  HANDLE handle = OpenForQuery(wide);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(handle, info) != 0;
  CloseHandle(handle);
  return ok;
}

// Best effort: the replace itself is what must succeed.
void CarryOverTimeAndAttributes(const std::wstring& original, const std::wstring& copy) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(original.c_str(), GetFileExInfoStandard, &data)) return;
  HANDLE handle = CreateFileW(copy.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    SetFileTime(handle, &data.ftCreationTime, nullptr, nullptr);
    CloseHandle(handle);
  }
  const DWORD kept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (data.dwFileAttributes & kept) SetFileAttributesW(copy.c_str(), data.dwFileAttributes & kept);
}

bool IsReadOnly(const std::wstring& wide) {
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

}  // namespace

struct FileLock {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace {

// Far beyond the end of any document, so the lock never stands in the way
// of reading, writing or replacing the file; other editors ask for the same
// byte and wait.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

}  // namespace

bool GetFileStatus(const std::string& path, FileStatus* status) {
  *status = FileStatus();
  std::wstring wide;
  if (path.empty() || !ToWide(path, &wide)) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return false;
  status->exists = true;
  status->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status->isRegular = (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  status->size = Join(data.nFileSizeHigh, data.nFileSizeLow);
  status->lastWriteTime = Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
  return true;
}

bool FileExists(const std::string& path) {
  FileStatus status;
  return GetFileStatus(path, &status) && status.isRegular;
}

FILE* native::OpenFileForReading(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !ToWide(path, &wide)) return nullptr;
  // Others may keep reading; a writer that holds the file exclusively makes
  // the open fail, which reads as an unreadable package.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!IsDiskFile(handle)) {
    CloseHandle(handle);
    return nullptr;
  }
  return WrapHandle(handle, _O_RDONLY | _O_BINARY, "rb");
}

CreateResult native::CreateFileExclusively(const std::string& path, uint32_t permissions, FILE** file) {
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

bool native::WriteFileBytes(FILE* file, const void* data, size_t size) {
  return size == 0 || fwrite(data, 1, size, file) == size;
}

bool native::SeekFile(FILE* file, int64_t offset, int whence) { return _fseeki64(file, offset, whence) == 0; }

bool TellFile(FILE* file, uint64_t* offset) {
  auto position = _ftelli64(file);
  if (position < 0) return false;
  *offset = static_cast<uint64_t>(position);
  return true;
}

bool native::FlushFileToDisk(FILE* file) {
  if (fflush(file) != 0) return false;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
}

bool native::CloseFile(FILE* file) { return fclose(file) == 0; }

bool native::ReplaceFileWith(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  if (!ToWide(from, &wideFrom) || !ToWide(to, &wideTo)) return false;
  // Windows refuses to replace a read-only file; some implementations of the
  // API do not, and the document must stay as its owner marked it.
  if (IsReadOnly(wideTo)) return false;
  // ReplaceFileW wants a file to replace; with none there (a log's first
  // older generation) the new file only takes the name, as rename does.
  if (GetFileAttributesW(wideTo.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND)
    return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  // ReplaceFileW keeps what belongs to the document rather than to its
  // bytes: creation time, attributes, security descriptor, named streams.
  // The first two are also given to the new file beforehand, for the
  // fallback below and for implementations that do not carry them over.
  CarryOverTimeAndAttributes(wideTo, wideFrom);
  if (ReplaceFileW(wideTo.c_str(), wideFrom.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
    return true;
  switch (GetLastError()) {
    // File systems that cannot replace this way. The last one means the old
    // file is gone and the new one still has its temporary name: the move
    // below completes the replace.
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
      return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    default:
      return false;
  }
}

bool RemoveFile(const std::string& path) {
  std::wstring wide;
  return ToWide(path, &wide) && DeleteFileW(wide.c_str()) != 0;
}

bool ResolveFinalPath(const std::string& path, std::string* finalPath) {
  std::wstring wide;
  if (path.empty() || !ToWide(path, &wide)) return false;
  HANDLE handle = OpenForQuery(wide);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, &buffer[0], static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
  if (length >= buffer.size()) {
    buffer.assign(length + 1, L'\0');
    length = GetFinalPathNameByHandleW(handle, &buffer[0], static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
  }
  CloseHandle(handle);
  if (length == 0 || length >= buffer.size()) return false;
  buffer.resize(length);
  // The answer carries the long-path prefix; the rest of the code (and the
  // temporary file's name beside it) works with the plain form.
  if (buffer.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    buffer.replace(0, 8, L"\\\\");
  } else if (buffer.compare(0, 4, L"\\\\?\\") == 0) {
    buffer.erase(0, 4);
  }
  *finalPath = FromWide(buffer.c_str(), static_cast<int>(buffer.size()));
  return !finalPath->empty();
}

bool GetFileLinkCount(const std::string& path, uint32_t* links) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!QueryFileInformation(path, &info)) return false;
  *links = info.nNumberOfLinks == 0 ? 1 : info.nNumberOfLinks;
  return true;
}

bool CopyOwnerAndAttributes(const std::string&, FILE*) { return true; }

bool native::GetFileIdentity(const std::string& path, FileIdentityRecord* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!QueryFileInformation(path, &info)) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = Join(info.nFileIndexHigh, info.nFileIndexLow);
  identity->size = Join(info.nFileSizeHigh, info.nFileSizeLow);
  // File times count 100 ns steps since 1601.
  const uint64_t written = Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  identity->modifiedSeconds = static_cast<int64_t>(written / 10000000u);
  identity->modifiedNanoseconds = static_cast<uint32_t>(written % 10000000u) * 100u;
  return true;
}

FILE* native::OpenFileForUpdating(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !ToWide(path, &wide) || IsReadOnly(wide)) return nullptr;
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!IsDiskFile(handle)) {
    CloseHandle(handle);
    return nullptr;
  }
  return WrapHandle(handle, _O_RDWR | _O_BINARY, "r+b");
}

bool native::OverwriteFileBytes(FILE* file, const void* data, size_t size) {
  return size == 0 || fwrite(data, 1, size, file) == size;
}

bool native::TruncateFile(FILE* file, uint64_t size) {
  if (size > static_cast<uint64_t>(INT64_MAX) || fflush(file) != 0) return false;
  return _chsize_s(_fileno(file), static_cast<__int64>(size)) == 0;
}

LockAttempt native::TryLockFile(const std::string& path, FileLock** lock) {
  std::wstring wide;
  if (path.empty() || !ToWide(path, &wide)) return LockAttempt::kFailed;
  // Full sharing: the editor's own reads, its in-place writes and its
  // replace must all get past this handle.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // A replace by another editor leaves the name empty for a moment.
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? LockAttempt::kMissing : LockAttempt::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION held;
  if (!IsDiskFile(handle) || !GetFileInformationByHandle(handle, &held)) {
    CloseHandle(handle);
    return LockAttempt::kFailed;
  }
  OVERLAPPED at = {};
  at.OffsetHigh = kLockOffsetHigh;
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    DWORD error = GetLastError();
    CloseHandle(handle);
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockAttempt::kBusy : LockAttempt::kFailed;
  }
  // An editor that held the lock before us may have put a new file in the
  // path's place: this lock guards the old one, which no one edits any more.
  BY_HANDLE_FILE_INFORMATION named;
  if (!QueryFileInformation(path, &named) || named.dwVolumeSerialNumber != held.dwVolumeSerialNumber ||
      named.nFileIndexHigh != held.nFileIndexHigh || named.nFileIndexLow != held.nFileIndexLow) {
    CloseHandle(handle);
    return LockAttempt::kBusy;
  }
  *lock = new FileLock{handle};
  return LockAttempt::kLocked;
}

void UnlockFile(FileLock* lock) {
  if (!lock) return;
  // Closing the handle releases its byte-range lock.
  CloseHandle(lock->handle);
  delete lock;
}
