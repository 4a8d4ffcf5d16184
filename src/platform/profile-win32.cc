// Profile (ini) reading through the system's own reader, so the language
// file and the host's configuration are read exactly as the host reads them.
#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/wide_path-win32.h"

std::u16string ReadProfileString(const std::string& path, const std::u16string& section, const std::u16string& key,
                                 const std::u16string& fallback, size_t capacity) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");
  if (capacity == 0) return std::u16string();
  if (capacity > std::numeric_limits<DWORD>::max()) capacity = std::numeric_limits<DWORD>::max();

  // An empty or unconvertible name would send the reader to win.ini.
  std::wstring widePath;
  if (path.empty() || !ToWide(path, &widePath)) {
    return fallback.substr(0, capacity - 1);
  }

  const std::wstring wideSection(section.begin(), section.end());
  const std::wstring wideKey(key.begin(), key.end());
  const std::wstring wideFallback(fallback.begin(), fallback.end());
  std::vector<wchar_t> buffer(capacity, L'\0');
  const DWORD length = GetPrivateProfileStringW(wideSection.c_str(), wideKey.c_str(), wideFallback.c_str(),
                                                buffer.data(), static_cast<DWORD>(capacity), widePath.c_str());
  return std::u16string(buffer.begin(), buffer.begin() + std::min<size_t>(length, capacity - 1));
}
