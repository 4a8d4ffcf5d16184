// Conversions between the host's strings and the plug-in's UTF-8.
#pragma once

#include <string>

#include "plugin/host_interface.h"

/// UTF-8 (up to its first NUL) to UTF-16; invalid sequences become U+FFFD.
bool Utf8ToWide(const std::string& text, std::u16string* wide);

/// UTF-16 (up to its first NUL) to UTF-8; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(const std::u16string& text);

/// Appends one code point in UTF-8 form; a surrogate code point gets the
/// three-byte form of its own value (which no valid UTF-8 holds).
void AppendUtf8(char32_t c, std::string* out);

/// Length of a NUL-terminated UTF-16 string.
size_t WideLength(const HostChar* text);

/// The host's UTF-16 file name as the package path (UTF-8). Fails for a null
/// name or one holding a lone surrogate, which names no file on any system.
bool ToPackagePath(const HostChar* name, std::string* path);
