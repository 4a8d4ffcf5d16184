/*
 * Counts the largest number of attributes on any one start tag in a text, without a full parser.
 * It jumps from '<' to '<' and skips comments, CDATA sections, processing instructions,
 * declarations and end tags. Within each start tag it counts the '=' signs that lie outside quoted
 * values.
 */
#include "package/xml_parsing.h"

#include <cstring>

namespace {

// The end of the first occurrence of token in [p, end), or end.
const char* After(const char* p, const char* end, const char* token) {
  // memchr finds each candidate first byte, and the search range leaves room for the whole token,
  // so memcmp never reads past end.
  const size_t length = std::strlen(token);
  while (static_cast<size_t>(end - p) >= length) {
    const void* hit = std::memchr(p, token[0], static_cast<size_t>(end - p) - length + 1);
    if (!hit) return end;
    p = static_cast<const char*>(hit);
    if (std::memcmp(p, token, length) == 0) return p + length;
    ++p;
  }
  return end;
}

bool Opens(const char* p, const char* end, const char* token) {
  const size_t length = std::strlen(token);
  return static_cast<size_t>(end - p) >= length && std::memcmp(p, token, length) == 0;
}

}  // namespace

size_t MostAttributesOfAnElement(const char* text, size_t size) {
  const void* nul = std::memchr(text, '\0', size);
  // A NUL byte ends the scan as if the buffer ended there.
  const char* end = nul ? static_cast<const char*>(nul) : text + size;
  size_t most = 0;
  const char* p = text;
  while (p < end) {
    const void* open = std::memchr(p, '<', static_cast<size_t>(end - p));
    if (!open) break;
    p = static_cast<const char*>(open) + 1;
    if (Opens(p, end, "!--")) {
      p = After(p + 3, end, "-->");
    } else if (Opens(p, end, "![CDATA[")) {
      p = After(p + 8, end, "]]>");
    } else if (Opens(p, end, "?")) {
      p = After(p + 1, end, "?>");
    } else if (Opens(p, end, "!") || Opens(p, end, "/")) {
      p = After(p, end, ">");
    } else {
      // A start tag: one "=" outside the quoted values per attribute.
      size_t count = 0;
      while (p < end && *p != '>') {
        if (*p == '"' || *p == '\'') {
          // An unclosed quote ends the scan of this tag and of the whole text; <a b="x=y" c='z'>
          // counts 2, because the '=' inside the quotes is skipped.
          const void* close = std::memchr(p + 1, *p, static_cast<size_t>(end - p - 1));
          p = close ? static_cast<const char*>(close) + 1 : end;
          continue;
        }
        if (*p == '=') ++count;
        ++p;
      }
      if (count > most) most = count;
    }
  }
  return most;
}
