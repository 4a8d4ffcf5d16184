#include "platform/platform.h"
#include "platform/wide_path-win32.h"

bool ToWide(const std::string& utf8, std::wstring* wide) {
  wide->clear();
  if (utf8.empty()) return true;
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return false;
  wide->resize(static_cast<size_t>(n));
  return MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &(*wide)[0], n) == n;
}

std::string FromWide(const wchar_t* wide, int length) {
  if (!wide) return "";
  if (length < 0) length = static_cast<int>(wcslen(wide));
  if (length == 0) return "";
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "";
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, length, &out[0], n, nullptr, nullptr);
  return out;
}

std::string ConvertLegacyTextToUtf8(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return "";
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return "";
  std::wstring wide(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0], n) != n) return "";
  return FromWide(wide.data(), n);
}

bool NarrowHostPathToUtf8(const char* name, std::string* path) {
  if (!name) return false;
  if (!*name) {
    path->clear();
    return true;
  }
  int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, &wide[0], n) != n) return false;
  *path = FromWide(wide.c_str());
  return true;
}

bool Utf16ToHostNarrow(const std::u16string& text, std::string* out) {
  out->clear();
  size_t length = text.find(u'\0');
  if (length == std::u16string::npos) length = text.size();
  if (length == 0) return true;
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
  int n = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), &(*out)[0], n, nullptr, nullptr) == n;
}
