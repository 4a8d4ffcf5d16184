#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <mutex>

#include "platform/platform.h"
#include "platform/wide_path-win32.h"

std::string GetLogDirectory() {
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return "";
  return FromWide(buffer, static_cast<int>(n));
}

// The temporary folder is there already; nothing is remembered.
void ForgetLogDirectory() {}

FILE* OpenLogForAppending(const std::string& path) {
  std::wstring wide;
  if (!ToWide(path, &wide)) return nullptr;
  // No sharing: a second writer fails and drops its message, so lines never interleave.
  HANDLE handle = CreateFileW(wide.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // Only a file on a disk takes the message, never a pipe or a device.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_TEXT | _O_WRONLY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  FILE* file = _fdopen(fd, "at");
  if (!file) _close(fd);
  return file;
}

namespace {

// The writers of this process take turns: the file is opened without
// sharing for each message, and two threads of one process meeting there
// would drop each other's messages.
std::mutex writers;

}  // namespace

LogAppend AppendToLog(const std::string& path, const char* data, size_t size, uint64_t limit) {
  std::lock_guard<std::mutex> turn(writers);
  FileStatus status;
  if (GetFileStatus(path, &status) && status.isRegular && status.size > limit) return LogAppend::kFull;
  // Text mode turns each LF into CR LF, as the log has always been written.
  FILE* file = OpenLogForAppending(path);
  if (file == nullptr) return LogAppend::kFailed;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  const bool closed = std::fclose(file) == 0;
  return written && closed ? LogAppend::kWritten : LogAppend::kFailed;
}
