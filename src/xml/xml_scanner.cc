/*
 * Splits an XML part's text into byte-offset tokens under tinyxml2's lexical rules, and builds
 * every lookup on ReadXmlToken. FindXmlElementEnd pairs end tags with a stack of open start tags.
 * FindXmlElement and FindXmlRoot walk token by token from a token start, so markup inside
 * comments, CDATA and processing instructions never counts as an element. ForEachXmlStartTag hands
 * each start tag's attributes to a visitor, and DropInnerProcessingInstructions rebuilds the text
 * token by token. A NUL byte ends every read, and a token that cannot be read makes the caller
 * fail rather than skip ahead.
 */
#include "xml/xml_scanner.h"

#include <cstring>

#include "text/ascii.h"
#include "xml/xml_characters.h"

namespace {

// Open elements an element lookup follows at most. tinyxml2 refuses a
// document nested a hundred deep, so a deeper part reads as empty anyway;
// the bound keeps a hostile part from growing the stack without end.
constexpr size_t kDeepestElement = 1000;

// Offset of terminator at or after from; npos when it is missing or a NUL
// byte comes first (tinyxml2 reads a part only up to its first NUL).
size_t FindTerminator(const std::string& text, size_t from, const char* terminator) {
  // The terminator counts only if no NUL lies between from and it. For "a\0b?>" searched from 0,
  // "?>" is at 3, but memchr finds the NUL within those 3 bytes, so the result is npos.
  const size_t at = text.find(terminator, from);
  if (at == std::string::npos) return at;
  if (std::memchr(text.data() + from, '\0', at - from)) return std::string::npos;
  return at;
}

size_t FindQuote(const std::string& text, size_t from, char quote) {
  // A one-character C string, so the quote goes through the same NUL check.
  const char terminator[2] = {quote, '\0'};
  return FindTerminator(text, from, terminator);
}

size_t SkipSpace(const std::string& text, size_t p) {
  while (p < text.size() && IsXmlSpace(text[p])) ++p;
  return p;
}

// The first byte has already been checked as a name start by the caller, so it is stepped over
// unconditionally.
size_t SkipName(const std::string& text, size_t p) {
  ++p;
  while (p < text.size() && IsXmlNameChar(text[p])) ++p;
  return p;
}

// "<!" markup other than comments and CDATA: up to the ">" outside quotes
// and outside an internal subset in [...], whose comments and processing
// instructions may hold any bracket.
bool ReadDeclaration(const std::string& text, size_t offset, XmlToken* token) {
  // Quotes are skipped whether or not inside the subset, but comments and processing instructions
  // are only recognised inside it. "[" and "]" only switch the state; they are not counted for
  // nesting.
  bool inSubset = false;
  size_t p = offset + 2;
  while (p < text.size()) {
    const char c = text[p];
    if (c == '\0') return false;
    if (c == '"' || c == '\'') {
      const size_t close = FindQuote(text, p + 1, c);
      if (close == std::string::npos) return false;
      p = close + 1;
      continue;
    }
    // In "<!DOCTYPE d [<!-- ] > -->]>", the "]" and ">" inside the comment neither leave the
    // subset nor end the token.
    if (inSubset && StartsWith(std::string_view(text).substr(p), "<!--")) {
      const size_t close = FindTerminator(text, p + 4, "-->");
      if (close == std::string::npos) return false;
      p = close + 3;
      continue;
    }
    if (inSubset && StartsWith(std::string_view(text).substr(p), "<?")) {
      const size_t close = FindTerminator(text, p + 2, "?>");
      if (close == std::string::npos) return false;
      p = close + 2;
      continue;
    }
    if (c == '[') {
      inSubset = true;
    } else if (c == ']') {
      inSubset = false;
    } else if (c == '>' && !inSubset) {
      token->kind = XmlTokenKind::kDeclaration;
      token->end = p + 1;
      return true;
    }
    ++p;
  }
  return false;
}

// Markup that runs to a fixed terminator.
bool ReadDelimited(const std::string& text, size_t bodyStart, const char* terminator, XmlTokenKind kind,
                   XmlToken* token) {
  // For "<?x?>" read from 0, bodyStart is 2, "?>" is found at 3, and end becomes 5.
  const size_t close = FindTerminator(text, bodyStart, terminator);
  if (close == std::string::npos) return false;
  token->kind = kind;
  token->end = close + std::strlen(terminator);
  return true;
}

// A start, empty-element or end tag by tinyxml2's rules: blanks may follow
// "<", the name must start right after "/", attributes need no blank between
// them and their values may hold any byte but their own quote.
bool ReadTag(const std::string& text, size_t offset, XmlToken* token, std::vector<XmlAttribute>* attributes) {
  // Blanks may follow "<", but after "/" the name must come at once: "</ a>" fails at the
  // name-start check.
  size_t p = SkipSpace(text, offset + 1);
  const bool isEnd = p < text.size() && text[p] == '/';
  if (isEnd) ++p;
  if (p >= text.size() || !IsXmlNameStart(text[p])) return false;
  token->nameStart = p;
  p = SkipName(text, p);
  token->nameEnd = p;
  for (;;) {
    p = SkipSpace(text, p);
    if (p >= text.size()) return false;
    const char c = text[p];
    // An attribute is a name, optional blanks, "=", optional blanks, then a quoted value. A
    // missing piece fails the whole tag.
    if (IsXmlNameStart(c)) {
      XmlAttribute attribute;
      attribute.nameStart = p;
      p = SkipName(text, p);
      attribute.nameEnd = p;
      p = SkipSpace(text, p);
      if (p >= text.size() || text[p] != '=') return false;
      p = SkipSpace(text, p + 1);
      if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) return false;
      attribute.quote = text[p];
      attribute.valueStart = p + 1;
      // The value runs to the next byte equal to its own quote, so ">" and the other quote
      // character belong to it.
      const size_t close = FindQuote(text, p + 1, attribute.quote);
      if (close == std::string::npos) return false;
      attribute.valueEnd = close;
      p = close + 1;
      // Attributes of an end tag are read, so that a malformed one still fails, but they are never
      // reported.
      if (attributes && !isEnd) attributes->push_back(attribute);
    } else if (c == '>') {
      token->kind = isEnd ? XmlTokenKind::kEndTag : XmlTokenKind::kStartTag;
      token->end = p + 1;
      return true;
    } else if (c == '/' && !isEnd && p + 1 < text.size() && text[p + 1] == '>') {
      token->kind = XmlTokenKind::kEmptyElementTag;
      token->end = p + 2;
      return true;
    } else {
      return false;
    }
  }
}

bool IsStartOfElement(const XmlToken& token) {
  return token.kind == XmlTokenKind::kStartTag || token.kind == XmlTokenKind::kEmptyElementTag;
}

// Compares the two names' bytes within the same text.
bool SameName(const std::string& text, const XmlToken& a, const XmlToken& b) {
  const size_t length = a.nameEnd - a.nameStart;
  return length == b.nameEnd - b.nameStart && text.compare(a.nameStart, length, text, b.nameStart, length) == 0;
}

// Index of the token's name in names; names.size() when it is none of them.
size_t MatchName(const std::string& text, const XmlToken& token, const std::vector<std::string>& names) {
  size_t i = 0;
  while (i < names.size() && !XmlTokenNameIs(text, token, names[i])) ++i;
  return i;
}

}  // namespace

bool ReadXmlToken(const std::string& text, size_t offset, XmlToken* token, std::vector<XmlAttribute>* attributes) {
  // Cleared first, so a failed read or a token that is not a tag never leaves earlier attributes
  // behind.
  if (attributes) attributes->clear();
  if (offset >= text.size() || text[offset] == '\0') return false;
  *token = XmlToken();
  token->start = offset;
  if (text[offset] != '<') {
    size_t p = offset;
    while (p < text.size() && text[p] != '<' && text[p] != '\0') ++p;
    token->kind = XmlTokenKind::kText;
    token->end = p;
    return true;
  }
  if (StartsWith(std::string_view(text).substr(offset), "<?")) {
    return ReadDelimited(text, offset + 2, "?>", XmlTokenKind::kProcessingInstruction, token);
  }
  if (StartsWith(std::string_view(text).substr(offset), "<!--")) {
    return ReadDelimited(text, offset + 4, "-->", XmlTokenKind::kComment, token);
  }
  // The CDATA and comment openers are tested before the general "<!", which would otherwise claim
  // them as declarations.
  if (StartsWith(std::string_view(text).substr(offset), "<![CDATA[")) {
    return ReadDelimited(text, offset + 9, "]]>", XmlTokenKind::kCData, token);
  }
  if (StartsWith(std::string_view(text).substr(offset), "<!")) return ReadDeclaration(text, offset, token);
  return ReadTag(text, offset, token, attributes);
}

bool XmlTokenNameIs(const std::string& text, const XmlToken& token, const std::string& name) {
  return token.nameEnd - token.nameStart == name.size() && text.compare(token.nameStart, name.size(), name) == 0;
}

// Only start tags push onto the stack; empty-element tags and other tokens are passed over. For
// "<a><b/></a>", <a> ends at 3, <b/> is skipped, and </a> at 7 empties the stack, giving content
// [3, 7) and end 11.
bool FindXmlElementEnd(const std::string& text, const XmlToken& tag, size_t matched, XmlElementSpan* span) {
  if (!IsStartOfElement(tag)) return false;
  XmlElementSpan found;
  found.start = tag.start;
  found.matched = matched;
  found.nameEnd = tag.nameEnd;
  if (tag.kind == XmlTokenKind::kEmptyElementTag) {
    found.selfClosing = true;
    found.end = tag.end;
    found.contentStart = tag.end;
    found.contentEnd = tag.end;
    *span = found;
    return true;
  }
  std::vector<XmlToken> open = {tag};
  XmlToken token;
  size_t at = tag.end;
  while (ReadXmlToken(text, at, &token)) {
    if (token.kind == XmlTokenKind::kStartTag) {
      // Stops the stack at kDeepestElement open elements.
      if (open.size() >= kDeepestElement) return false;
      open.push_back(token);
    } else if (token.kind == XmlTokenKind::kEndTag) {
      // An end tag must close the innermost open element; any mismatch fails the lookup.
      if (!SameName(text, open.back(), token)) return false;
      open.pop_back();
      if (open.empty()) {
        found.contentStart = tag.end;
        found.contentEnd = token.start;
        found.end = token.end;
        *span = found;
        return true;
      }
    }
    at = token.end;
  }
  // The text ran out, or a token could not be read, before the element closed.
  return false;
}

XmlSearch FindXmlElement(const std::string& text, const std::vector<std::string>& names, size_t from, size_t to,
                         XmlElementSpan* span) {
  if (to > text.size()) to = text.size();
  XmlToken token;
  // Each step lands on the next token's start, which is why from must already be one. Elements at
  // every depth are tested.
  for (size_t at = from; at < to; at = token.end) {
    // An unreadable token fails the search even though a match might follow it.
    if (!ReadXmlToken(text, at, &token)) return XmlSearch::kFailed;
    if (!IsStartOfElement(token)) continue;
    const size_t matched = MatchName(text, token, names);
    if (matched == names.size()) continue;
    XmlElementSpan found;
    // The matched element must also close by to, or the search fails.
    if (!FindXmlElementEnd(text, token, matched, &found) || found.end > to) return XmlSearch::kFailed;
    *span = found;
    return XmlSearch::kFound;
  }
  return XmlSearch::kAbsent;
}

XmlSearch FindXmlRoot(const std::string& text, const std::vector<std::string>& names, XmlElementSpan* root) {
  XmlToken token;
  for (size_t at = 0;; at = token.end) {
    // A read that fails at the end of the text means no root was found. Any other failure, a NUL
    // or a broken construct, is kFailed.
    if (!ReadXmlToken(text, at, &token)) return at >= text.size() ? XmlSearch::kAbsent : XmlSearch::kFailed;
    // An end tag at the top level has no open element to close.
    if (token.kind == XmlTokenKind::kEndTag) return XmlSearch::kFailed;
    if (!IsStartOfElement(token)) continue;
    const size_t matched = MatchName(text, token, names);
    XmlElementSpan element;
    if (!FindXmlElementEnd(text, token, matched, &element)) return XmlSearch::kFailed;
    if (matched < names.size()) {
      *root = element;
      return XmlSearch::kFound;
    }
    // A top-level element of another name is skipped whole, so its descendants are never tested.
    token.end = element.end;
  }
}

bool ForEachXmlStartTag(
    const std::string& text,
    const std::function<void(const XmlToken& tag, const std::vector<XmlAttribute>& attributes)>& visit) {
  std::vector<XmlAttribute> attributes;
  XmlToken token;
  // Runs to the end of the text; each start or empty-element tag is visited with the attributes
  // its read collected.
  for (size_t at = 0; at < text.size(); at = token.end) {
    if (!ReadXmlToken(text, at, &token, &attributes)) return false;
    if (IsStartOfElement(token)) visit(token, attributes);
  }
  return true;
}

bool DropInnerProcessingInstructions(std::string* text) {
  const size_t firstTag = text->find('<');
  // Quick exit when no "<?" follows the first "<". For "<?xml?><a/>", the first "<" is at 0 and no
  // "<?" appears from 1 on, so the text is left untouched.
  if (firstTag == std::string::npos || text->find("<?", firstTag + 1) == std::string::npos) return false;
  std::string kept;
  bool inElement = false;
  bool dropped = false;
  XmlToken token;
  size_t at = 0;
  for (; at < text->size(); at = token.end) {
    if (!ReadXmlToken(*text, at, &token)) break;
    // Once the first element has started, every later processing instruction is dropped. Those
    // before it, such as the XML declaration, are kept.
    if (IsStartOfElement(token)) inElement = true;
    if (inElement && token.kind == XmlTokenKind::kProcessingInstruction) {
      dropped = true;
      continue;
    }
    kept.append(*text, token.start, token.end - token.start);
  }
  if (!dropped) return false;
  // After a read failure, everything from that offset on is appended unchanged.
  kept.append(*text, at, std::string::npos);
  text->swap(kept);
  return true;
}
