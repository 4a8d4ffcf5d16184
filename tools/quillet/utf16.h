// UTF-8 and UTF-16 for the tool's own use: the plug-in's wide exports take
// UTF-16, everything else in the tool is UTF-8.
#pragma once

#include <string>

/// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);

/// UTF-16 (up to its first NUL) to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
