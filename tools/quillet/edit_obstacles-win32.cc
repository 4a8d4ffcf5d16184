#include <windows.h>

#include <filesystem>

#include "quillet/edit_obstacles.h"

namespace {

// The byte the plug-in locks for an edit, far beyond the end of any file.
constexpr DWORD kEditLockOffsetHigh = 0x7FFFFFFF;

}  // namespace

std::string EditObstacle(const std::string& path) {
  // Folder rights and read-only attributes show in the change's own
  // failure; another editor's lock shows only here.
  return EditLockHeld(path) ? "another program is changing it (it holds the document's edit lock)" : "";
}

bool EditLockHeld(const std::string& path) {
  HANDLE handle = CreateFileW(std::filesystem::u8path(path).wstring().c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool held = false;
  OVERLAPPED at = {};
  at.OffsetHigh = kEditLockOffsetHigh;
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    held = GetLastError() == ERROR_LOCK_VIOLATION;
  } else {
    UnlockFileEx(handle, 0, 1, 0, &at);
  }
  CloseHandle(handle);
  return held;
}
