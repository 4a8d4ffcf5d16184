// Changing one property of docProps/core.xml or docProps/app.xml: the part is
// read, the element's text spliced in (every other byte stays) and the
// package rewritten.
#pragma once

#include <cstdint>
#include <string>

/// What a change did. After kWritten the caller empties the document cache.
enum class ChangeResult {
  kWritten,
  kUnchanged,  ///< nothing to write: the value is already there
  kFailed,     ///< nothing written: unreadable package or part, or a failed rewrite
  kRefused,    ///< a value with no form in the part
};

/// Sets the element's text (UTF-8). With `skipWhenShown` nothing is written
/// when the text equals what the reader shows, and a package without the
/// part takes an empty text as no change.
ChangeResult ChangePropertyText(const std::string& path, const char* entry, const char* element,
                                const std::string& text, bool skipWhenShown);

/// Sets a date, given as a UTC file time, in W3CDTF form.
ChangeResult ChangePropertyDate(const std::string& path, const char* entry, const char* element, uint64_t fileTime);

/// Sets a number in decimal form.
ChangeResult ChangePropertyNumber(const std::string& path, const char* entry, const char* element, int32_t number);
