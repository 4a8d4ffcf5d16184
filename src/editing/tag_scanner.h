// Locating elements in XML text by scanning tags, so that edits splice the
// text and every byte outside the changed span stays as it was.
#pragma once

#include <string>
#include <vector>

/// The name at offset: up to the first blank, "/" or ">".
std::string ReadTagName(const std::string& text, size_t offset);

/// Offset of the ">" ending the tag that starts at offset, quotes respected; -1 if none.
long long FindTagEnd(const std::string& text, size_t offset);

/// True when the tag from a ("<") to b (">") ends with "/".
bool IsSelfClosingTag(const std::string& text, size_t a, size_t b);

struct ElementSpan {
  size_t start = 0;         ///< offset of "<"
  size_t end = 0;           ///< just after the last ">"
  size_t matched = 0;       ///< index of the matched name in the list
  bool selfClosing = false; ///< the start tag ends with "/>"
  size_t contentStart = 0;  ///< just after the start tag's ">" (== end when self-closing)
  size_t contentEnd = 0;    ///< offset of the end tag's "</" (== end when self-closing)
};

/// True for the blanks XML allows between the parts of a tag.
inline bool IsTagBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// First element named by one of names whose start tag lies in [from, to).
/// Its end tag may carry blanks before its ">".
bool FindElementInText(const std::string& text, const std::vector<std::string>& names, size_t from, size_t to,
                       ElementSpan* span);

/// Content range of the first element of the list (a root): just after its
/// start tag to the start of its end tag. False for a self-closing root.
bool FindRootContent(const std::string& text, const std::vector<std::string>& rootNames, size_t* contentStart,
                     size_t* contentEnd, ElementSpan* root = nullptr);
