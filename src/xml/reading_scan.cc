#include "xml/reading_scan.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "text/ascii.h"
#include "xml/xml_characters.h"

// The rules below follow what tinyxml2 9 does when it parses: names start
// with a letter, ':', '_' or any byte from 0x80 up; white space is the six
// ASCII space characters (both in xml_characters.h, which the editors' tokens
// share); attribute values end at the next quote of their kind and may hold
// anything else; text runs to the next '<'; a duplicate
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

bool IsSpace(char c) { return IsXmlSpace(c); }
bool IsNameStart(char c) { return IsXmlNameStart(c); }
bool IsNameChar(char c) { return IsXmlNameChar(c); }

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

enum class TagRead { kComplete, kIncomplete, kInvalid };

// A namespace declaration among a start tag's attributes, value as written.
struct Declaration {
  Span name;
  Span value;
};

// A start tag naming an attribute twice is an error for tinyxml2. Sorted
// rather than compared pairwise: a tag of a hundred thousand attributes took
// minutes that way, and again for every piece it spanned.
bool HasRepeatedName(std::vector<Span>* names) {
  std::sort(names->begin(), names->end(), [](const Span& a, const Span& b) {
    if (a.size != b.size) return a.size < b.size;
    return std::memcmp(a.data, b.data, a.size) < 0;
  });
  return std::adjacent_find(names->begin(), names->end(), [](const Span& a, const Span& b) {
           return a.size == b.size && std::memcmp(a.data, b.data, a.size) == 0;
         }) != names->end();
}

// Reads a start tag from p (at its name) up to and including ">" or "/>".
// kIncomplete when the piece ends inside it.
TagRead ReadStartTag(const char* p, const char* end, std::vector<Span>* names, std::vector<Declaration>* declarations,
                     XmlStartTag* tag, const char** after) {
  tag->name = p;
  p = SkipName(p, end);
  if (p >= end) return TagRead::kIncomplete;
  tag->nameLength = static_cast<size_t>(p - tag->name);
  names->clear();
  declarations->clear();
  tag->attributes = p;
  for (;;) {
    p = SkipSpace(p, end);
    if (p >= end) return TagRead::kIncomplete;
    if (IsNameStart(*p)) {
      const char* name = p;
      p = SkipName(p, end);
      if (p >= end) return TagRead::kIncomplete;
      const Span attribute{name, static_cast<size_t>(p - name)};
      p = SkipSpace(p, end);
      if (p >= end) return TagRead::kIncomplete;
      if (*p != '=') return TagRead::kInvalid;
      p = SkipSpace(p + 1, end);
      if (p >= end) return TagRead::kIncomplete;
      if (*p != '"' && *p != '\'') return TagRead::kInvalid;
      const void* close = std::memchr(p + 1, *p, static_cast<size_t>(end - p - 1));
      if (!close) return TagRead::kIncomplete;
      if (*name == 'x' && IsNamespaceDeclaration(std::string_view(name, attribute.size))) {
        declarations->push_back({attribute, {p + 1, static_cast<size_t>(static_cast<const char*>(close) - p - 1)}});
      }
      p = static_cast<const char*>(close) + 1;
      names->push_back(attribute);
    } else if (*p == '>') {
      if (HasRepeatedName(names)) return TagRead::kInvalid;
      tag->attributesLength = static_cast<size_t>(p - tag->attributes);
      tag->selfClosing = false;
      *after = p + 1;
      return TagRead::kComplete;
    } else if (*p == '/') {
      if (p + 1 >= end) return TagRead::kIncomplete;
      if (p[1] != '>') return TagRead::kInvalid;
      if (HasRepeatedName(names)) return TagRead::kInvalid;
      tag->attributesLength = static_cast<size_t>(p - tag->attributes);
      tag->selfClosing = true;
      *after = p + 2;
      return TagRead::kComplete;
    } else {
      return TagRead::kInvalid;
    }
  }
}

// Reports a start tag and opens its element (or closes it at once).
// False when the element is too deep for the plain form.
bool OpenElement(XmlScanState* state, XmlStartTag* tag, const std::vector<Declaration>& declarations,
                 const XmlElementHandlers& handlers, bool* ended) {
  tag->depth = static_cast<int>(state->openLengths.size()) + 1;
  if (tag->depth >= kDeepestPlainElement) return false;
  // A tag's own declarations hold for its own names, whatever their order.
  for (const Declaration& declaration : declarations) {
    DeclareXmlNamespace(&state->scopes, std::string_view(declaration.name.data, declaration.name.size),
                        std::string_view(declaration.value.data, declaration.value.size), tag->depth);
  }
  tag->scopes = &state->scopes;
  if (!handlers.start(handlers.context, *tag)) {
    *ended = true;
    return true;
  }
  if (tag->selfClosing) {
    handlers.end(handlers.context, tag->depth);
    EndXmlNamespaceScope(&state->scopes, tag->depth);
  } else {
    state->openNames.append(tag->name, tag->nameLength);
    state->openLengths.push_back(tag->nameLength);
    state->place = XmlScanState::Place::kContent;
  }
  return true;
}

// The five named entities tinyxml2 resolves, in its order.
struct NamedEntity {
  const char* name;
  size_t length;
  char value;
};
const NamedEntity kNamedEntities[] = {
    {"quot", 4, '"'}, {"amp", 3, '&'}, {"apos", 4, '\''}, {"lt", 2, '<'}, {"gt", 2, '>'}};

// Resolves a value whose every '&' starts one of the named entities; false
// for anything else (character references, unknown names, bare '&'), which
// tinyxml2 reads by rules of its own.
bool ResolveNamedEntities(const char* value, size_t size, std::string* out) {
  out->clear();
  const char* p = value;
  const char* end = value + size;
  while (p < end) {
    const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
    if (!amp) {
      out->append(p, end);
      return true;
    }
    out->append(p, amp);
    bool found = false;
    for (const NamedEntity& entity : kNamedEntities) {
      if (static_cast<size_t>(end - amp) > entity.length + 1 && std::memcmp(amp + 1, entity.name, entity.length) == 0 &&
          amp[entity.length + 1] == ';') {
        *out += entity.value;
        p = amp + entity.length + 2;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// tinyxml2 resolves entities and line ends of attribute values when they are
// read; for a value that holds more than named entities, its own reading is used.
std::string DecodeAttributeValue(const char* quote, const char* value, size_t size) {
  std::string resolved;
  if (!std::memchr(value, '\r', size) && ResolveNamedEntities(value, size, &resolved)) return resolved;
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
  const void* nul = std::memchr(text.data(), '\0', text.size());
  const size_t size = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.data()) : text.size();
  XmlScanState state;
  size_t consumed = 0;
  return ScanXmlPiece(&state, text.data(), size, true, handlers, &consumed);
}

XmlScanOutcome ScanXmlPiece(XmlScanState* state, const char* data, size_t size, bool last,
                            const XmlElementHandlers& handlers, size_t* consumed) {
  using Place = XmlScanState::Place;
  const char* p = data;
  const char* end = data + size;
  std::vector<Span> attributeNames;
  std::vector<Declaration> declarations;
  // The piece ends inside a construct that starts at `from`: read it again
  // with the next piece, or, at the end of the text, leave the text undecided.
  auto needMore = [&](const char* from) {
    *consumed = static_cast<size_t>(from - data);
    return last ? XmlScanOutcome::kUndecided : XmlScanOutcome::kAccepted;
  };

  if (state->place == Place::kStart) {
    p = SkipSpace(p, end);
    // Enough to see a byte order mark and what follows it.
    if (!last && end - p < 4) return needMore(p);
    if (StartsWith(p, end, "\xEF\xBB\xBF")) p += 3;
    if (p >= end) return XmlScanOutcome::kUndecided;  // empty: an error for tinyxml2
    state->place = Place::kDocument;
  }

  for (;;) {
    switch (state->place) {
      case Place::kStart:
        return XmlScanOutcome::kUndecided;

      case Place::kDocument: {
        p = SkipSpace(p, end);
        if (p >= end) {
          *consumed = size;
          return XmlScanOutcome::kAccepted;
        }
        if (*p != '<') return XmlScanOutcome::kUndecided;
        if (!last && end - p < 9) return needMore(p);
        if (StartsWith(p, end, "<?")) {
          if (!state->onlyDeclarations) return XmlScanOutcome::kUndecided;
          const char* close = Find(p + 2, end, "?>", 2);
          if (!close) return needMore(p);
          p = close + 2;
          continue;
        }
        if (StartsWith(p, end, "<!--")) {
          const char* close = Find(p + 4, end, "-->", 3);
          if (!close) return needMore(p);
          state->onlyDeclarations = false;
          p = close + 3;
          continue;
        }
        if (state->rootSeen || p + 1 >= end || !IsNameStart(p[1])) return XmlScanOutcome::kUndecided;
        XmlStartTag tag;
        const char* after = nullptr;
        switch (ReadStartTag(p + 1, end, &attributeNames, &declarations, &tag, &after)) {
          case TagRead::kIncomplete:
            return needMore(p);
          case TagRead::kInvalid:
            return XmlScanOutcome::kUndecided;
          case TagRead::kComplete:
            break;
        }
        state->onlyDeclarations = false;
        state->rootSeen = true;
        bool ended = false;
        if (!OpenElement(state, &tag, declarations, handlers, &ended)) return XmlScanOutcome::kUndecided;
        if (ended) return XmlScanOutcome::kEnded;
        p = after;
        continue;
      }

      case Place::kSkipping: {
        const char* close = Find(p, end, state->skipTerminator, 3);
        if (!close) {
          // Keep the last two bytes: the terminator may begin among them.
          const char* keep = end - p > 2 ? end - 2 : p;
          return needMore(keep);
        }
        p = close + 3;
        state->place = Place::kContent;
        continue;
      }

      case Place::kContent: {
        // Text runs to the next '<'; nothing in it matters here.
        const void* found = std::memchr(p, '<', static_cast<size_t>(end - p));
        if (!found) return needMore(end);
        const char* lt = static_cast<const char*>(found);
        const char* q = lt + 1;
        if (q >= end) return needMore(lt);
        if (*q == '/') {
          ++q;
          if (q >= end) return needMore(lt);
          if (!IsNameStart(*q)) return XmlScanOutcome::kUndecided;
          const char* name = q;
          q = SkipName(q, end);
          if (q >= end) return needMore(lt);
          const size_t length = static_cast<size_t>(q - name);
          q = SkipSpace(q, end);
          if (q >= end) return needMore(lt);
          if (*q != '>') return XmlScanOutcome::kUndecided;
          const size_t topLength = state->openLengths.back();
          const char* top = state->openNames.data() + state->openNames.size() - topLength;
          if (topLength != length || std::memcmp(top, name, length) != 0) return XmlScanOutcome::kUndecided;
          const int depth = static_cast<int>(state->openLengths.size());
          state->openNames.resize(state->openNames.size() - topLength);
          state->openLengths.pop_back();
          handlers.end(handlers.context, depth);
          EndXmlNamespaceScope(&state->scopes, depth);
          if (state->openLengths.empty()) state->place = Place::kDocument;
          p = q + 1;
          continue;
        }
        if (*q == '!') {
          if (!last && end - lt < 9) return needMore(lt);
          if (StartsWith(lt, end, "<!--")) {
            state->skipTerminator = "-->";
            p = lt + 4;
          } else if (StartsWith(lt, end, "<![CDATA[")) {
            state->skipTerminator = "]]>";
            p = lt + 9;
          } else {
            return XmlScanOutcome::kUndecided;
          }
          state->place = Place::kSkipping;
          continue;
        }
        if (!IsNameStart(*q)) return XmlScanOutcome::kUndecided;
        XmlStartTag tag;
        const char* after = nullptr;
        switch (ReadStartTag(q, end, &attributeNames, &declarations, &tag, &after)) {
          case TagRead::kIncomplete:
            return needMore(lt);
          case TagRead::kInvalid:
            return XmlScanOutcome::kUndecided;
          case TagRead::kComplete:
            break;
        }
        bool ended = false;
        if (!OpenElement(state, &tag, declarations, handlers, &ended)) return XmlScanOutcome::kUndecided;
        if (ended) return XmlScanOutcome::kEnded;
        p = after;
        continue;
      }
    }
  }
}

namespace {

// The first attribute of the tag whose name `matches`, decoded.
template <typename Matches>
bool FindMatchingAttribute(const XmlStartTag& tag, Matches matches, std::string* value) {
  const char* p = tag.attributes;
  const char* end = tag.attributes + tag.attributesLength;
  // The text was checked by the scan: name, "=", quoted value, repeated.
  for (;;) {
    p = SkipSpace(p, end);
    if (p >= end || !IsNameStart(*p)) return false;
    const char* attribute = p;
    p = SkipName(p, end);
    const bool match = matches(std::string_view(attribute, static_cast<size_t>(p - attribute)));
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

}  // namespace

bool FindXmlAttribute(const XmlStartTag& tag, const char* name, std::string* value) {
  const std::string_view wanted(name);
  return FindMatchingAttribute(
      tag, [&](std::string_view attribute) { return attribute == wanted; }, value);
}

bool FindXmlAttributeNamed(const XmlStartTag& tag, XmlName name, std::string* value) {
  if (!tag.scopes) return false;
  return FindMatchingAttribute(
      tag, [&](std::string_view attribute) { return AttributeNameIs(*tag.scopes, attribute, name); }, value);
}

bool XmlTagIs(const XmlStartTag& tag, XmlName name) {
  return tag.scopes && ElementNameIs(*tag.scopes, std::string_view(tag.name, tag.nameLength), name);
}

bool XmlNameIs(const XmlStartTag& tag, const char* name) {
  return std::strncmp(tag.name, name, tag.nameLength) == 0 && name[tag.nameLength] == '\0';
}
