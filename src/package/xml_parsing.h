// tinyxml2 with a bound on what makes it slow: it checks every attribute of
// an element against all earlier ones, so one start tag of n attributes
// costs n*n/2 comparisons. A package of a few hundred kilobytes can hold a
// tag of a hundred thousand attributes and hold the host for minutes; no
// real part comes near the bound, so such a part reads as unreadable.
#pragma once

#include <cstddef>
#include <string>

/// More attributes than Word writes on any element (its root elements carry
/// some forty namespace declarations).
constexpr size_t kMaxAttributesPerElement = 256;

/// The most attributes one start tag carries in the text, read as far as
/// its first NUL byte (where tinyxml2 stops too).
size_t MostAttributesOfAnElement(const char* text, size_t size);

/// Whether tinyxml2 may be given the text: no element carries more than
/// kMaxAttributesPerElement attributes.
inline bool IsWithinXmlBounds(const char* text, size_t size) {
  return MostAttributesOfAnElement(text, size) <= kMaxAttributesPerElement;
}

/// The same over a whole string.
inline bool IsWithinXmlBounds(const std::string& text) { return IsWithinXmlBounds(text.data(), text.size()); }
