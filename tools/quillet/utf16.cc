#include "quillet/utf16.h"

#include "plugin/text_conversion.h"

// The tool shares the plug-in's converters, so both sides of the interface
// agree on what an invalid sequence becomes.
std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string wide;
  Utf8ToWide(text, &wide);
  return wide;
}

std::string Utf16ToUtf8(const std::u16string& text) { return WideToUtf8(text); }
