#include "plugin/text_conversion.h"

size_t WideLength(const HostChar* text) {
  size_t n = 0;
  if (text) {
    while (text[n]) ++n;
  }
  return n;
}

bool ToPackagePath(const HostChar* name, std::string* path) {
  if (!name) return false;
  // One pass without a temporary wide copy: the host asks for many fields of
  // the same file, and this conversion is most of a cached request's cost.
  std::string out;
  out.reserve(128);
  for (const HostChar* p = name; *p; ++p) {
    char32_t c = *p;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (IsLowSurrogate(c)) return false;
    if (IsHighSurrogate(c)) {
      const char16_t low = p[1];
      if (!IsLowSurrogate(low)) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++p;
    }
    AppendUtf8(c, &out);
  }
  *path = std::move(out);
  return true;
}
