#include <cstring>

#include "platform/platform.h"
#include "text/text_codec.h"

namespace {

// The 32 characters Windows-1252 puts in 0x80..0x9F; 0 marks the five
// unassigned bytes, which Windows maps to the control characters of the same value.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::string ConvertLegacyTextToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (unsigned char b : bytes) {
    if (b >= 0x80 && b < 0xA0) {
      AppendUtf8(kCp1252High[b - 0x80], &out);
    } else {
      AppendUtf8(b, &out);
    }
  }
  return out;
}

bool NarrowHostPathToUtf8(const char* name, std::string* path) {
  // File names on POSIX are bytes; the host passes them as they are.
  if (!name) return false;
  path->assign(name);
  return true;
}

bool Utf16ToHostNarrow(const std::u16string& text, std::string* out) {
  // The narrow code page of a Linux host is UTF-8; a lone surrogate has no
  // narrow form and becomes the code page's default character, as on Windows.
  std::string result;
  AppendUtf16AsUtf8(std::u16string_view(text.c_str()), &result, U'?');
  *out = std::move(result);
  return true;
}
