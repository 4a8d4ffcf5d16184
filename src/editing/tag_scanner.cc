/*
 * Locates elements by scanning tags instead of parsing: FindElementInText passes over end tags,
 * declarations and comments, takes the first start tag whose whole name is listed, and finds where
 * the element ends, either as a self-closing tag or through FindEndTag. FindRootContent runs that
 * search over the whole text. Every result is a byte offset into the given string, ready for
 * splicing.
 */
#include "editing/tag_scanner.h"

namespace {

// The first end tag of `name` at or after `from`: "</" + name, optional
// blanks, ">". Writers are free to put blanks before the ">", and missing
// such an end tag would make the editors add a second element of the name.
bool FindEndTag(const std::string& text, const std::string& name, size_t from, size_t* tagStart,
                size_t* tagEnd) {
  const std::string opening = "</" + name;
  size_t at = from;
  for (;;) {
    at = text.find(opening, at);
    if (at == std::string::npos) return false;
    size_t p = at + opening.size();
    while (p < text.size() && IsTagBlank(text[p])) ++p;
    // A longer name such as </ab when looking for </a stops the blank loop on a letter, so it
    // fails here and the search moves on.
    if (p < text.size() && text[p] == '>') {
      *tagStart = at;
      *tagEnd = p + 1;
      return true;
    }
    ++at;
  }
}

}  // namespace

std::string ReadTagName(const std::string& text, size_t offset) {
  size_t end = offset;
  while (end < text.size()) {
    char c = text[end];
    if (IsTagBlank(c) || c == '/' || c == '>') break;
    ++end;
  }
  return offset < end ? text.substr(offset, end - offset) : std::string();
}

long long FindTagEnd(const std::string& text, size_t offset) {
  char quote = 0;
  for (size_t p = offset; p < text.size(); ++p) {
    char c = text[p];
    // Inside quotes a '>' is attribute text, and only the same quote character closes, so in
    // y='">' the double quote does not end the value.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return static_cast<long long>(p);
    }
  }
  return -1;
}

bool IsSelfClosingTag(const std::string& text, size_t a, size_t b) {
  size_t p = b;
  while (p > a + 1 && IsTagBlank(text[p - 1])) --p;
  return p > a + 1 && text[p - 1] == '/';
}

bool FindElementInText(const std::string& text, const std::vector<std::string>& names, size_t from, size_t to,
                       ElementSpan* span) {
  if (to > text.size()) to = text.size();
  size_t at = from;
  for (;;) {
    at = text.find('<', at);
    if (at == std::string::npos || at >= to) return false;
    char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (next == '/' || next == '?' || next == '!') {
      ++at;
      continue;
    }
    const std::string name = ReadTagName(text, at + 1);
    size_t matched = 0;
    while (matched < names.size() && names[matched] != name) ++matched;
    if (matched == names.size()) {
      ++at;
      continue;
    }
    long long tagEnd = FindTagEnd(text, at);
    // A start tag with no '>' before `to` fails the whole call rather than letting a later
    // candidate be tried.
    if (tagEnd < 0 || static_cast<size_t>(tagEnd) >= to) return false;
    size_t gt = static_cast<size_t>(tagEnd);
    span->start = at;
    span->matched = matched;
    if (IsSelfClosingTag(text, at, gt)) {
      span->selfClosing = true;
      span->end = gt + 1;
      span->contentStart = span->end;
      span->contentEnd = span->end;
      return true;
    }
    size_t endTagStart = 0;
    size_t endTagEnd = 0;
    // Nesting is not counted: the first end tag of the name closes the element, and an end tag
    // starting at or past `to` fails the call.
    if (!FindEndTag(text, names[matched], gt + 1, &endTagStart, &endTagEnd) || endTagStart >= to) return false;
    span->selfClosing = false;
    span->contentStart = gt + 1;
    span->contentEnd = endTagStart;
    span->end = endTagEnd;
    return true;
  }
}

bool FindRootContent(const std::string& text, const std::vector<std::string>& rootNames, size_t* contentStart,
                     size_t* contentEnd, ElementSpan* root) {
  ElementSpan span;
  if (!FindElementInText(text, rootNames, 0, text.size(), &span) || span.selfClosing) return false;
  *contentStart = span.contentStart;
  *contentEnd = span.contentEnd;
  if (root) *root = span;
  return true;
}
