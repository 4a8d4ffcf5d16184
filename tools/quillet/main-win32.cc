#include <cwchar>

#include "plugin/text_conversion.h"
#include "quillet/main.h"

namespace {

// UTF-8, except that an unpaired surrogate keeps its own three-byte form
// instead of becoming U+FFFD, so that the value check can name it rather
// than pass on a changed value.
std::string ArgumentText(const wchar_t* argument) {
  std::string out;
  const size_t length = std::wcslen(argument);
  for (size_t i = 0; i < length; ++i) {
    char32_t c = static_cast<char16_t>(argument[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && argument[i + 1] >= 0xDC00 && argument[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(argument[i + 1]) - 0xDC00);
      ++i;
    }
    AppendUtf8(c, &out);
  }
  return out;
}

}  // namespace

// The wide entry point sees every character of the command line, also those
// outside the ANSI code page.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(ArgumentText(argv[i]));
  return RunQuillet(arguments);
}
