/*
 * Windows versions of the process queries, taking wide strings from the system and giving UTF-8.
 */
#include "platform/platform.h"
#include "platform/wide_path-win32.h"

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

uint32_t CurrentTickCount() { return GetTickCount(); }

bool GetEnvironmentValue(const char* name, std::string* value) {
  std::wstring wideName;
  if (!ToWide(name, &wideName)) return false;
  // With no buffer the call returns the size needed including the terminator: for "abc" it gives
  // 4, and the second call then returns 3.
  DWORD n = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (n == 0) return false;
  std::wstring buffer(n, L'\0');
  DWORD got = GetEnvironmentVariableW(wideName.c_str(), &buffer[0], n);
  if (got == 0 || got >= n) {
    if (got == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    // A result at least the buffer size means the value grew between the two calls.
    if (got >= n) return false;
  }
  *value = FromWide(buffer.c_str(), static_cast<int>(got));
  return true;
}

std::string GetModulePath() {
  // An address inside this module names the plug-in, not the host program.
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&GetModulePath), &module)) {
    return "";
  }
  // A truncated name comes back with n equal to the buffer size; the buffer doubles from MAX_PATH
  // (260) until a name fits or the size passes 32768.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, &buffer[0], static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    if (n < buffer.size()) return FromWide(buffer.c_str(), static_cast<int>(n));
    if (buffer.size() >= 32768) return "";
    buffer.resize(buffer.size() * 2);
  }
}
