#include "analysis/xml_element_scan.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

// The rules below follow what tinyxml2 9 does when it parses: names start
// with a letter, ':', '_' or any byte from 0x80 up; white space is the six
// ASCII space characters; attribute values end at the next quote of their
// kind and may hold anything else; text runs to the next '<'; a duplicate
// attribute, a mismatched end tag and an unclosed element are errors; an
// open element nested 99 deep is refused. Whatever is rarer than that (a
// document type, a processing instruction inside the root, a second root
// element, text beside the root, a stray end tag) is left undecided.

namespace {

// Well below tinyxml2's limit, so that depth never decides a plain part.
constexpr int kDeepestPlainElement = 90;

struct Span {
  const char* data;
  size_t size;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == ':' || u == '_';
}

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

const char* SkipSpace(const char* p, const char* end) {
  while (p < end && IsSpace(*p)) ++p;
  return p;
}

// p is at a name start character.
const char* SkipName(const char* p, const char* end) {
  ++p;
  while (p < end && IsNameChar(*p)) ++p;
  return p;
}

bool StartsWith(const char* p, const char* end, const char* token, size_t length) {
  return static_cast<size_t>(end - p) >= length && std::memcmp(p, token, length) == 0;
}

// First occurrence of token in [p, end), or null.
const char* Find(const char* p, const char* end, const char* token, size_t length) {
  while (static_cast<size_t>(end - p) >= length) {
    const void* hit = std::memchr(p, token[0], static_cast<size_t>(end - p) - length + 1);
    if (!hit) return nullptr;
    p = static_cast<const char*>(hit);
    if (std::memcmp(p, token, length) == 0) return p;
    ++p;
  }
  return nullptr;
}

// Reads the attributes of a start tag from p (just after the name) up to and
// including ">" or "/>". Null when the tag is not plain.
const char* ScanAttributes(const char* p, const char* end, std::vector<Span>* names, XmlStartTag* tag) {
  names->clear();
  tag->attributes = p;
  for (;;) {
    p = SkipSpace(p, end);
    if (p >= end) return nullptr;
    if (IsNameStart(*p)) {
      const char* name = p;
      p = SkipName(p, end);
      const Span attribute{name, static_cast<size_t>(p - name)};
      p = SkipSpace(p, end);
      if (p >= end || *p != '=') return nullptr;
      p = SkipSpace(p + 1, end);
      if (p >= end || (*p != '"' && *p != '\'')) return nullptr;
      const void* close = std::memchr(p + 1, *p, static_cast<size_t>(end - p - 1));
      if (!close) return nullptr;
      p = static_cast<const char*>(close) + 1;
      for (const Span& earlier : *names) {
        if (earlier.size == attribute.size && std::memcmp(earlier.data, attribute.data, attribute.size) == 0)
          return nullptr;
      }
      names->push_back(attribute);
    } else if (*p == '>') {
      tag->attributesLength = static_cast<size_t>(p - tag->attributes);
      tag->selfClosing = false;
      return p + 1;
    } else if (*p == '/' && p + 1 < end && p[1] == '>') {
      tag->attributesLength = static_cast<size_t>(p - tag->attributes);
      tag->selfClosing = true;
      return p + 2;
    } else {
      return nullptr;
    }
  }
}

// The root element and everything inside it; p is just after its "<".
// On acceptance *after is the position behind the root's end tag.
XmlScanOutcome ScanRoot(const char* p, const char* end, const XmlElementHandlers& handlers, const char** after) {
  std::vector<Span> open;
  std::vector<Span> attributeNames;
  open.reserve(64);
  attributeNames.reserve(16);
  bool inContent = false;  // false: p is at the name of a start tag
  for (;;) {
    if (inContent) {
      const void* lt = std::memchr(p, '<', static_cast<size_t>(end - p));
      if (!lt) return XmlScanOutcome::kUndecided;
      p = static_cast<const char*>(lt) + 1;
      if (p >= end) return XmlScanOutcome::kUndecided;
      if (*p == '/') {
        ++p;
        if (p >= end || !IsNameStart(*p)) return XmlScanOutcome::kUndecided;
        const char* name = p;
        p = SkipName(p, end);
        const size_t size = static_cast<size_t>(p - name);
        p = SkipSpace(p, end);
        if (p >= end || *p != '>') return XmlScanOutcome::kUndecided;
        ++p;
        const Span& top = open.back();
        if (top.size != size || std::memcmp(top.data, name, size) != 0) return XmlScanOutcome::kUndecided;
        const int depth = static_cast<int>(open.size());
        open.pop_back();
        handlers.end(handlers.context, depth);
        if (open.empty()) {
          *after = p;
          return XmlScanOutcome::kAccepted;
        }
        continue;
      }
      if (*p == '!') {
        if (StartsWith(p, end, "!--", 3)) {
          const char* close = Find(p + 3, end, "-->", 3);
          if (!close) return XmlScanOutcome::kUndecided;
          p = close + 3;
          continue;
        }
        if (StartsWith(p, end, "![CDATA[", 8)) {
          const char* close = Find(p + 8, end, "]]>", 3);
          if (!close) return XmlScanOutcome::kUndecided;
          p = close + 3;
          continue;
        }
        return XmlScanOutcome::kUndecided;
      }
    }
    // A start tag.
    if (!IsNameStart(*p)) return XmlScanOutcome::kUndecided;
    XmlStartTag tag;
    tag.name = p;
    p = SkipName(p, end);
    tag.nameLength = static_cast<size_t>(p - tag.name);
    tag.depth = static_cast<int>(open.size()) + 1;
    if (tag.depth >= kDeepestPlainElement) return XmlScanOutcome::kUndecided;
    p = ScanAttributes(p, end, &attributeNames, &tag);
    if (!p) return XmlScanOutcome::kUndecided;
    if (!handlers.start(handlers.context, tag)) return XmlScanOutcome::kEnded;
    if (tag.selfClosing) {
      handlers.end(handlers.context, tag.depth);
      if (open.empty()) {
        *after = p;
        return XmlScanOutcome::kAccepted;
      }
    } else {
      open.push_back({tag.name, tag.nameLength});
    }
    inContent = true;
  }
}

// tinyxml2 resolves entities and line ends of attribute values when they are
// read; for a value that holds either, its own reading is used.
std::string DecodeAttributeValue(const char* quote, const char* value, size_t size) {
  std::string snippet = "<a v=";
  snippet += *quote;
  snippet.append(value, size);
  snippet += *quote;
  snippet += "/>";
  tinyxml2::XMLDocument document;
  if (document.Parse(snippet.c_str(), snippet.size()) != tinyxml2::XML_SUCCESS) return std::string(value, size);
  const tinyxml2::XMLElement* element = document.FirstChildElement();
  const char* decoded = element ? element->Attribute("v") : nullptr;
  return decoded ? decoded : std::string(value, size);
}

}  // namespace

XmlScanOutcome ScanXmlElements(const std::string& text, const XmlElementHandlers& handlers) {
  const char* p = text.data();
  const void* nul = std::memchr(p, '\0', text.size());
  const char* end = nul ? static_cast<const char*>(nul) : p + text.size();

  p = SkipSpace(p, end);
  if (StartsWith(p, end, "\xEF\xBB\xBF", 3)) p += 3;
  if (p >= end) return XmlScanOutcome::kUndecided;  // empty: an error for tinyxml2

  bool onlyDeclarations = true;
  bool rootSeen = false;
  for (;;) {
    p = SkipSpace(p, end);
    if (p >= end) return XmlScanOutcome::kAccepted;
    if (*p != '<') return XmlScanOutcome::kUndecided;
    if (StartsWith(p, end, "<?", 2)) {
      if (!onlyDeclarations) return XmlScanOutcome::kUndecided;
      const char* close = Find(p + 2, end, "?>", 2);
      if (!close) return XmlScanOutcome::kUndecided;
      p = close + 2;
      continue;
    }
    onlyDeclarations = false;
    if (StartsWith(p, end, "<!--", 4)) {
      const char* close = Find(p + 4, end, "-->", 3);
      if (!close) return XmlScanOutcome::kUndecided;
      p = close + 3;
      continue;
    }
    if (rootSeen || p + 1 >= end) return XmlScanOutcome::kUndecided;
    rootSeen = true;
    const XmlScanOutcome outcome = ScanRoot(p + 1, end, handlers, &p);
    if (outcome != XmlScanOutcome::kAccepted) return outcome;
  }
}

bool FindXmlAttribute(const XmlStartTag& tag, const char* name, std::string* value) {
  const size_t nameLength = std::strlen(name);
  const char* p = tag.attributes;
  const char* end = tag.attributes + tag.attributesLength;
  // The text was checked by the scan: name, "=", quoted value, repeated.
  for (;;) {
    p = SkipSpace(p, end);
    if (p >= end || !IsNameStart(*p)) return false;
    const char* attribute = p;
    p = SkipName(p, end);
    const bool match = static_cast<size_t>(p - attribute) == nameLength && std::memcmp(attribute, name, nameLength) == 0;
    p = SkipSpace(p, end);
    p = SkipSpace(p + 1, end);  // past "="
    const char* quote = p;
    const char* start = p + 1;
    const char* close = static_cast<const char*>(std::memchr(start, *quote, static_cast<size_t>(end - start)));
    if (!close) return false;
    p = close + 1;
    if (!match) continue;
    const size_t size = static_cast<size_t>(close - start);
    if (std::memchr(start, '&', size) || std::memchr(start, '\r', size)) {
      *value = DecodeAttributeValue(quote, start, size);
    } else {
      value->assign(start, size);
    }
    return true;
  }
}

bool XmlNameIs(const XmlStartTag& tag, const char* name) {
  return std::strncmp(tag.name, name, tag.nameLength) == 0 && name[tag.nameLength] == '\0';
}
