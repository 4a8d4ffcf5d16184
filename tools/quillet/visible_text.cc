#include "quillet/visible_text.h"

#include <cstdio>

namespace {

std::string Hex(const char* form, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, form, value);
  return buffer;
}

}  // namespace

std::string VisibleText(const std::string& text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Tab always passes through; a line break passes only when it is to be kept, and otherwise
    // becomes "\n".
    if (c == '\t' || (c == '\n' && keepLineBreaks)) {
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      switch (c) {
        case 0x1b:
          out += "\\e";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          out += Hex("\\x%02x", c);
          break;
      }
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // U+0080 to U+009F: 8-bit forms of escape sequences (CSI is U+009B)
      // that some terminals obey.
      out += Hex("\\u%04x", static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
