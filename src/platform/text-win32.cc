/*
 * Converts between UTF-8 and the UTF-16 that the W functions take, and from the host's ANSI code
 * page (CP_ACP) to UTF-8. ToWide and FromWide form the base pair, and each code-page conversion
 * goes through a wide buffer that ends in FromWide.
 */
#include "platform/platform.h"
#include "platform/wide_path-win32.h"
#include "text/text_codec.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

bool ToWide(const std::string& utf8, std::wstring* wide) {
  wide->clear();
  // A path with a broken sequence would name some other file.
  if (!IsValidUtf8(utf8)) return false;
  std::u16string units;
  AppendUtf8AsUtf16(utf8, &units);
  wide->assign(units.begin(), units.end());
  return true;
}

std::string FromWide(const wchar_t* wide, int length) {
  if (!wide) return "";
  // A negative length means the text ends at its NUL, which is the form the default argument
  // gives.
  if (length < 0) length = static_cast<int>(wcslen(wide));
  std::string out;
  // The cast relies on the static_assert above: a wchar_t and a char16_t are the same UTF-16 unit.
  AppendUtf16AsUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide), static_cast<size_t>(length)), &out);
  return out;
}

std::string ConvertLegacyTextToUtf8(const std::string& bytes) {
  // Sizes go to the API as int, so longer input is refused rather than cut short; empty input has
  // nothing to convert.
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
  // With -1 as the length, the count includes the terminating NUL, so the buffer holds it and
  // FromWide stops there.
  int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, &wide[0], n) != n) return false;
  *path = FromWide(wide.c_str());
  return true;
}

bool Utf16ToHostNarrow(const std::u16string& text, std::string* out) {
  out->clear();
  // Only the text before the first NUL is converted; empty text gives true with an empty result.
  size_t length = text.find(u'\0');
  if (length == std::u16string::npos) length = text.size();
  if (length == 0) return true;
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
  int n = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), &(*out)[0], n, nullptr, nullptr) == n;
}
