#include "xml/reading_scan.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "text/ascii.h"
#include "xml/xml_characters.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The small steps of the scan are taken for every byte of markup: kept in
// the loops that use them rather than called.
#if defined(__GNUC__)
#define SCAN_STEP inline __attribute__((always_inline))
#else
#define SCAN_STEP inline
#endif

SCAN_STEP bool IsSpace(char c) { return IsXmlSpace(c); }
SCAN_STEP bool IsNameStart(char c) { return IsXmlNameStart(c); }
SCAN_STEP bool IsNameChar(char c) { return IsXmlNameChar(c); }

SCAN_STEP const char* SkipSpace(const char* p, const char* end) {
  while (p < end && IsSpace(*p)) ++p;
  return p;
}

#if defined(__SSE2__)
// Sixteen bytes at once where the piece has them (every x86-64 processor
// has SSE2): a value's closing quote is then mostly found in one step.
constexpr std::ptrdiff_t kWideBytes = 16;

SCAN_STEP __m128i LoadWide(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

// p is at a name start character. Eight bytes at a time while the piece
// has them: names are short, and the bound test costs as much as the byte's.
// (Sixteen at once with SSE2 cost more for the names Word writes, of three
// to ten bytes: the step's constants and its mask outweigh the table.)
SCAN_STEP const char* SkipName(const char* p, const char* end) {
  ++p;
  while (end - p >= 8) {
    if (!IsNameChar(p[0])) return p;
    if (!IsNameChar(p[1])) return p + 1;
    if (!IsNameChar(p[2])) return p + 2;
    if (!IsNameChar(p[3])) return p + 3;
    if (!IsNameChar(p[4])) return p + 4;
    if (!IsNameChar(p[5])) return p + 5;
    if (!IsNameChar(p[6])) return p + 6;
    if (!IsNameChar(p[7])) return p + 7;
    p += 8;
  }
  while (p < end && IsNameChar(*p)) ++p;
  return p;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the word-at-a-time searches below take the first byte in memory for the lowest"
#endif

// Eight bytes as one word, in memory order from its lowest byte up.
SCAN_STEP uint64_t LoadWord(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The high bit of the first byte of `word` equal to `byte` is set; bits
// above it may be set too, never below.
SCAN_STEP uint64_t BytesEqual(uint64_t word, unsigned char byte) {
  const uint64_t x = word ^ (kLowBits * byte);
  return (x - kLowBits) & ~x & kHighBits;
}

// The index of the lowest byte whose high bit `found` has set.
SCAN_STEP size_t FirstMarkedByte(uint64_t found) {
#if defined(__GNUC__)
  return static_cast<size_t>(__builtin_ctzll(found)) / 8;
#else
  size_t index = 0;
  while (!(found & 0x80)) {
    found >>= 8;
    ++index;
  }
  return index;
#endif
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

// The closing quote of a value from p on, or null: eight bytes at a time,
// since values are mostly too short for a call of memchr to pay.
SCAN_STEP const char* FindQuote(const char* p, const char* end, char quote) {
#if defined(__SSE2__)
  const __m128i quotes = _mm_set1_epi8(quote);
  while (end - p >= kWideBytes) {
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(LoadWide(p), quotes)));
    if (found) return p + __builtin_ctz(found);
    p += kWideBytes;
  }
#endif
  const auto byte = static_cast<unsigned char>(quote);
  while (end - p >= 8) {
    const uint64_t found = BytesEqual(LoadWord(p), byte);
    if (found) return p + FirstMarkedByte(found);
    p += 8;
  }
  for (; p < end; ++p) {
    if (*p == quote) return p;
  }
  return nullptr;
}

SCAN_STEP bool SameBytes(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

constexpr size_t kWordBytes = sizeof(uint64_t);

// True when the first `length` (1 to 8) bytes of two words agree.
SCAN_STEP bool SameFirstBytes(uint64_t a, uint64_t b, size_t length) {
  return ((a ^ b) << (8 * (kWordBytes - length))) == 0;
}

// True when the first `length` (1 to 16) bytes at a and b agree, both
// having sixteen bytes readable: a word or two at once.
SCAN_STEP bool SameNameWords(const char* a, const char* b, size_t length) {
  if (length <= kWordBytes) return SameFirstBytes(LoadWord(a), LoadWord(b), length);
  return LoadWord(a) == LoadWord(b) &&
         SameFirstBytes(LoadWord(a + kWordBytes), LoadWord(b + kWordBytes), length - kWordBytes);
}

SCAN_STEP bool SameName(const XmlAttributeSpan& a, const XmlAttributeSpan& b) {
  return a.nameLength == b.nameLength && SameBytes(a.name, b.name, a.nameLength);
}

// Up to this many attributes are compared pairwise; more are sorted.
constexpr size_t kPairwiseAttributes = 16;

// Many attributes, sorted by name: a tag of a hundred thousand attributes
// took minutes pairwise, and again for every piece it spanned.
bool HasRepeatedNameSorted(const std::vector<XmlAttributeSpan>& attributes, std::vector<XmlAttributeSpan>* sorted) {
  sorted->assign(attributes.begin(), attributes.end());
  std::sort(sorted->begin(), sorted->end(), [](const XmlAttributeSpan& a, const XmlAttributeSpan& b) {
    if (a.nameLength != b.nameLength) return a.nameLength < b.nameLength;
    return std::memcmp(a.name, b.name, a.nameLength) < 0;
  });
  return std::adjacent_find(sorted->begin(), sorted->end(), SameName) != sorted->end();
}

// A start tag naming an attribute twice is an error for tinyxml2. The few
// attributes of a tag as Word writes it are compared pairwise, without a
// call; many are sorted instead.
SCAN_STEP bool HasRepeatedName(const std::vector<XmlAttributeSpan>& attributes, std::vector<XmlAttributeSpan>* sorted) {
  const size_t count = attributes.size();
  if (count > kPairwiseAttributes) return HasRepeatedNameSorted(attributes, sorted);
  const XmlAttributeSpan* a = attributes.data();
  for (size_t i = 1; i < count; ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (SameName(a[i], a[j])) return true;
    }
  }
  return false;
}

// Reads a start tag from p (at its name) up to and including ">" or "/>",
// its attributes into state->attributes. kIncomplete when the piece ends
// inside it. *declares tells whether an attribute may be a namespace
// declaration (its name starts as "xmlns" does).
SCAN_STEP TagRead ReadStartTag(const char* p, const char* end, XmlScanState* state, bool* declares, XmlStartTag* tag,
                               const char** after) {
  std::vector<XmlAttributeSpan>& attributes = state->attributes;
  tag->name = p;
  p = SkipName(p, end);
  if (p >= end) return TagRead::kIncomplete;
  tag->nameLength = static_cast<size_t>(p - tag->name);
  attributes.clear();
  *declares = false;
  tag->attributes = p;
  for (;;) {
    if (p >= end) return TagRead::kIncomplete;
    char c = *p;
    if (IsSpace(c)) {
      // Mostly one blank before an attribute.
      do {
        if (++p >= end) return TagRead::kIncomplete;
        c = *p;
      } while (IsSpace(c));
    }
    if (IsNameStart(c)) {
      const char* name = p;
      p = SkipName(p, end);
      if (p >= end) return TagRead::kIncomplete;
      const size_t nameLength = static_cast<size_t>(p - name);
      if (*p != '=') {
        p = SkipSpace(p, end);
        if (p >= end) return TagRead::kIncomplete;
        if (*p != '=') return TagRead::kInvalid;
      }
      ++p;
      if (p < end && *p != '"' && *p != '\'') p = SkipSpace(p, end);
      if (p >= end) return TagRead::kIncomplete;
      if (*p != '"' && *p != '\'') return TagRead::kInvalid;
      const char* close = FindQuote(p + 1, end, *p);
      if (!close) return TagRead::kIncomplete;
      // Only "xmlns" and "xmlns:..." declare; xml:space, on every run's
      // text, is turned away here by its third letter.
      if (c == 'x' && nameLength >= 5 && name[2] == 'l' && name[3] == 'n') *declares = true;
      attributes.push_back({name, nameLength, p + 1, static_cast<size_t>(close - p - 1)});
      p = close + 1;
    } else if (c == '>') {
      if (attributes.size() > 1 && HasRepeatedName(attributes, &state->sortedNames)) return TagRead::kInvalid;
      tag->attributesLength = static_cast<size_t>(p - tag->attributes);
      tag->selfClosing = false;
      *after = p + 1;
      return TagRead::kComplete;
    } else if (c == '/') {
      if (p + 1 >= end) return TagRead::kIncomplete;
      if (p[1] != '>') return TagRead::kInvalid;
      if (attributes.size() > 1 && HasRepeatedName(attributes, &state->sortedNames)) return TagRead::kInvalid;
      tag->attributesLength = static_cast<size_t>(p - tag->attributes);
      tag->selfClosing = true;
      *after = p + 2;
      return TagRead::kComplete;
    } else {
      return TagRead::kInvalid;
    }
  }
}

// Where a name's local part begins: after its first colon, if any.
SCAN_STEP size_t LocalNameOffset(const char* name, size_t length) {
  const char* colon = XmlNameColon(name, length);
  return colon ? static_cast<size_t>(colon - name) + 1 : 0;
}

// Tags read before. A tag's reading depends on its bytes alone: the same
// bytes read again would end in the same place, with the same attributes,
// and pass the same checks (names, quotes, repeats). That holds too for a
// tag that differs only inside values in double quotes, where the values
// keep their lengths and hold no double quote: each value still ends where
// it did, and a value may hold any other byte. So a tag of a kept one's
// shape is taken as that one, by a compare of its bytes sixteen at a time
// into bit masks (where they agree, where a double quote stands), instead
// of a walk over its names and values. Kept are tags that declare no
// prefix (a declaration changes the scopes, which the room does not hold)
// and fit the room.
constexpr size_t kCheckedTagSlots = 256;
constexpr int kCheckedTagSlotBits = 8;
static_assert(size_t{1} << kCheckedTagSlotBits == kCheckedTagSlots, "slot bits");

// A look for a kept tag of the shape of the tag at p: where it would be
// kept, and whether it is.
struct CheckedTagLook {
  size_t slot;
#if defined(__SSE2__)
  __m128i head;    // the first sixteen bytes at p
  unsigned quote;  // bit n: byte n of them is a double quote
#endif
};

SCAN_STEP uint64_t MixedSlot(uint64_t first, uint64_t second) {
  const uint64_t mixed = (first * 0x9E3779B97F4A7C15ull) ^ second;
  return (mixed * 0xC2B2AE3D27D4EB4Full) >> (64 - kCheckedTagSlotBits);
}

// The room a tag at p goes to, by its first sixteen bytes up to the first
// double quote or ">": the name and the first attribute's, not the values,
// which tags of one shape hold otherwise ("w:sz w:val=\"22\"/>",
// "...\"24\"/>"), nor what follows a short tag ("w:rPr>" before any tag).
SCAN_STEP CheckedTagLook LookForCheckedTag(const char* p) {
  CheckedTagLook look;
#if defined(__SSE2__)
  look.head = LoadWide(p);
  look.quote = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(look.head, _mm_set1_epi8('"'))));
  const auto close = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(look.head, _mm_set1_epi8('>'))));
  const int before = __builtin_ctz(look.quote | close | 0x10000u);
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i named = _mm_and_si128(look.head, _mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(before))));
  look.slot = static_cast<size_t>(MixedSlot(static_cast<uint64_t>(_mm_cvtsi128_si64(named)),
                                            static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(named, 8)))));
#else
  look.slot = static_cast<size_t>(MixedSlot(LoadWord(p), LoadWord(p + kWordBytes)));
#endif
  return look;
}

// True when the text at p (with XmlCheckedTag::kBytes bytes readable) holds
// the kept tag byte for byte: eight bytes a compare.
SCAN_STEP bool IsSameTag(const XmlCheckedTag& kept, const char* p) {
  const size_t length = kept.length;
  size_t i = 0;
  for (; (i + 1) * kWordBytes <= length; ++i) {
    if (LoadWord(p + i * kWordBytes) != kept.bytes[i]) return false;
  }
  const size_t rest = length - i * kWordBytes;
  return rest == 0 || SameFirstBytes(LoadWord(p + i * kWordBytes), kept.bytes[i], rest);
}

// True when the text at p holds a tag of the kept one's shape: mostly the
// same bytes; else, with SSE2, the same outside the values and no double
// quote inside them, sixteen bytes a compare into bit masks.
SCAN_STEP bool IsCheckedTag(const XmlCheckedTag& kept, const char* p, const CheckedTagLook& look) {
  if (IsSameTag(kept, p)) return true;
#if defined(__SSE2__)
  if (kept.valueBytes == 0) return false;
  const size_t length = kept.length;
  const char* bytes = reinterpret_cast<const char*>(kept.bytes);
  __m128i text = look.head;
  unsigned quote = look.quote;
  for (size_t i = 0;;) {
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, LoadWide(bytes + i))));
    const auto value = static_cast<unsigned>(kept.valueBytes >> i) & 0xFFFFu;
    unsigned wrong = ((~same & ~value) | (quote & value)) & 0xFFFFu;
    if (length - i < static_cast<size_t>(kWideBytes)) return (wrong & ((1u << (length - i)) - 1)) == 0;
    if (wrong) return false;
    i += kWideBytes;
    if (i == length) return true;
    text = LoadWide(p + i);
    quote = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('"'))));
  }
#else
  return false;
#endif
}

// The kept tag as the text at p holds it; its attributes are spelled out
// (SpellCheckedAttributes) only for a reader that is shown the tag.
SCAN_STEP const char* TakeCheckedTag(const XmlCheckedTag& kept, const char* p, XmlStartTag* tag) {
  tag->name = p;
  tag->nameLength = kept.nameLength;
  tag->attributes = p + kept.nameLength;
  tag->attributesLength = kept.attributesLength;
  tag->selfClosing = kept.selfClosing;
  return p + kept.length;
}

SCAN_STEP void SpellCheckedAttributes(const XmlCheckedTag& kept, XmlScanState* state, XmlStartTag* tag) {
  XmlAttributeSpan* to = state->keptAttributes;
  for (size_t i = 0; i < kept.attributeCount; ++i) {
    const XmlCheckedTag::Span& span = kept.attributes[i];
    to[i] = {tag->name + span.name, span.nameLength, tag->name + span.value, span.valueLength};
  }
  tag->attributeList = to;
  tag->attributeCount = kept.attributeCount;
}

// A find saves about twice what a miss costs (the look and keeping the tag
// read instead): looking pays while more than a third of the tags are
// found. Once the credit is spent the tags are read without looking, and
// after a while looked for again, in case the part changes its ways.
constexpr int kCreditOfAFind = 2;
constexpr int kMostCredit = 1024;
constexpr int kCreditOfARetry = 16;

SCAN_STEP bool WorthLooking(XmlScanState* state) {
  if (state->checkedTagCredit > 0) return true;
  if (--state->checkedTagCredit <= -XmlCheckedTag::kTagsWithoutLooking) state->checkedTagCredit = kCreditOfARetry;
  return false;
}

// Keeps a tag just read at p, ending before `after`, when the room holds it.
SCAN_STEP void KeepCheckedTag(XmlCheckedTag* room, const char* p, const char* after, const XmlStartTag& tag,
                              const std::vector<XmlAttributeSpan>& attributes) {
  const auto length = static_cast<size_t>(after - p);
  if (length > XmlCheckedTag::kBytes || attributes.size() > XmlCheckedTag::kAttributes) return;
  std::memcpy(room->bytes, p, sizeof room->bytes);
  room->length = static_cast<uint8_t>(length);
  room->nameLength = static_cast<uint8_t>(tag.nameLength);
  room->localOffset = static_cast<uint8_t>(LocalNameOffset(tag.name, tag.nameLength));
  room->attributesLength = static_cast<uint8_t>(tag.attributesLength);
  room->selfClosing = tag.selfClosing;
  room->attributeCount = static_cast<uint8_t>(attributes.size());
  uint64_t valueBytes = 0;
  for (size_t i = 0; i < attributes.size(); ++i) {
    const XmlAttributeSpan& attribute = attributes[i];
    const auto value = static_cast<size_t>(attribute.value - p);
    room->attributes[i] = {static_cast<uint8_t>(attribute.name - p), static_cast<uint8_t>(attribute.nameLength),
                           static_cast<uint8_t>(value), static_cast<uint8_t>(attribute.valueLength)};
    // A value fits the room, so its bytes lie below bit 63.
    if (attribute.value[-1] == '"' && attribute.valueLength != 0)
      valueBytes |= ((uint64_t{1} << attribute.valueLength) - 1) << value;
  }
  room->valueBytes = valueBytes;
}

// Whether a reader with this interest wants to see the start tag at
// `depth` whose local name is `local`.
SCAN_STEP bool WantsLocal(const XmlTagInterest& interest, int depth, const char* local, size_t length) {
  if (interest.everything) return true;
  if (length == 0) return false;  // "w:": no local name any reader looks for
  if (depth == interest.pathDepth && length == interest.pathLocalLength &&
      SameBytes(local, interest.pathLocal, length)) {
    return true;
  }
  const auto first = static_cast<unsigned char>(local[0]);
  return interest.localShapes && length < 32 && first < 128 && ((interest.localShapes[first] >> length) & 1u) != 0;
}

SCAN_STEP bool Wants(const XmlTagInterest& interest, const XmlStartTag& tag) {
  const size_t offset = LocalNameOffset(tag.name, tag.nameLength);
  return WantsLocal(interest, tag.depth, tag.name + offset, tag.nameLength - offset);
}

SCAN_STEP bool WantsEnd(const XmlTagInterest* interest, int depth) {
  return !interest || interest->everything || depth <= interest->endsThrough;
}

// Ends the scope of an element's declarations; most elements declare none.
SCAN_STEP void EndScope(XmlNamespaceScopes* scopes, int depth) {
  if (!scopes->bindings.empty() && scopes->bindings.back().depth >= depth) EndXmlNamespaceScope(scopes, depth);
}

// Reports a start tag, when it is wanted, and opens its element (or closes
// it at once). False when the element is too deep for the plain form.
// `kept`: the tag was taken as a kept one, its attributes not yet spelled out.
SCAN_STEP bool OpenElement(XmlScanState* state, XmlStartTag* tag, bool declares, const XmlCheckedTag* kept,
                           const char* end, const XmlElementHandlers& handlers, bool* ended) {
  tag->depth = static_cast<int>(state->openLengths.size()) + 1;
  if (tag->depth >= kDeepestPlainElement) return false;
  // A tag's own declarations hold for its own names, whatever their order.
  if (declares) {
    for (const XmlAttributeSpan& attribute : state->attributes) {
      const std::string_view name(attribute.name, attribute.nameLength);
      if (name[0] != 'x' || !IsNamespaceDeclaration(name)) continue;
      DeclareXmlNamespace(&state->scopes, name, std::string_view(attribute.value, attribute.valueLength), tag->depth);
    }
  }
  const XmlTagInterest* interest = handlers.interest;
  // A kept tag's name was split when it was kept.
  if (!interest ||
      (kept ? WantsLocal(*interest, tag->depth, tag->name + kept->localOffset, tag->nameLength - kept->localOffset)
            : Wants(*interest, *tag))) {
    if (kept) {
      SpellCheckedAttributes(*kept, state, tag);
    } else {
      tag->attributeList = state->attributes.data();
      tag->attributeCount = state->attributes.size();
    }
    tag->scopes = &state->scopes;
    if (!handlers.start(handlers.context, *tag)) {
      *ended = true;
      return true;
    }
  } else if (interest->stop && interest->stop->load(std::memory_order_relaxed)) {
    *ended = true;
    return true;
  }
  if (tag->selfClosing) {
    // Read again: the start handler may have changed what it wants.
    if (WantsEnd(handlers.interest, tag->depth)) handlers.end(handlers.context, tag->depth);
    EndScope(&state->scopes, tag->depth);
  } else {
    // Copied into room kept from tag to tag, a word at once where the
    // piece has the bytes: names are a few bytes, and a string's append
    // costs a call and a copy routine for them. The room has a word to
    // spare beyond the last name, so that an end tag's name is compared
    // with it a word at once too. (Read into locals first: a store through
    // char* may alias them.)
    const size_t used = state->openNamesUsed;
    const char* name = tag->name;
    const size_t length = tag->nameLength;
    if (state->openNames.size() < used + length + kWordBytes) state->openNames.resize(2 * (used + length) + 64);
    char* to = &state->openNames[used];
    if (length <= kWordBytes && end - name >= static_cast<std::ptrdiff_t>(kWordBytes)) {
      std::memcpy(to, name, kWordBytes);
    } else {
      for (size_t i = 0; i < length; ++i) to[i] = name[i];
    }
    state->openNamesUsed = used + length;
    state->openLengths.push_back(length);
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

XmlScanOutcome ScanXmlElements(const std::string& text, const XmlElementHandlers& handlers,
                               XmlNamespace undeclaredDefault) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  const size_t size = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.data()) : text.size();
  XmlScanState state;
  state.scopes.undeclaredDefault = undeclaredDefault;
  size_t consumed = 0;
  return ScanXmlPiece(&state, text.data(), size, true, handlers, &consumed);
}

XmlScanOutcome ScanXmlPiece(XmlScanState* state, const char* data, size_t size, bool last,
                            const XmlElementHandlers& handlers, size_t* consumed) {
  using Place = XmlScanState::Place;
  const char* p = data;
  const char* end = data + size;
  // The piece ends inside a construct that starts at `from`: read it again
  // with the next piece, or, at the end of the text, leave the text undecided.
  auto needMore = [&](const char* from) {
    *consumed = static_cast<size_t>(from - data);
    return last ? XmlScanOutcome::kUndecided : XmlScanOutcome::kAccepted;
  };

  // One record for every start tag of the piece: a reader is shown only
  // complete ones, and what a tag that is not shown leaves in it is never read.
  XmlStartTag content;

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
        bool declares = false;
        switch (ReadStartTag(p + 1, end, state, &declares, &tag, &after)) {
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
        if (!OpenElement(state, &tag, declares, nullptr, end, handlers, &ended)) return XmlScanOutcome::kUndecided;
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
        // Most tags of a word part follow one another with no text between:
        // the next byte is looked at before memchr is called for a run of text.
        const char* lt = p;
        if (p >= end || *p != '<') {
          const void* found = std::memchr(p, '<', static_cast<size_t>(end - p));
          if (!found) return needMore(end);
          lt = static_cast<const char*>(found);
        }
        const char* q = lt + 1;
        if (q >= end) return needMore(lt);
        if (*q == '/') {
          ++q;
          if (q >= end) return needMore(lt);
          if (!IsNameStart(*q)) return XmlScanOutcome::kUndecided;
          const size_t topLength = state->openLengths.back();
          const char* top = state->openNames.data() + state->openNamesUsed - topLength;
          if (static_cast<size_t>(end - q) > topLength) {
            // Compared straight with the open element's name: any other
            // name, longer or shorter, leaves the text undecided.
            const bool same = topLength <= 2 * kWordBytes && end - q >= static_cast<std::ptrdiff_t>(2 * kWordBytes)
                                  ? SameNameWords(q, top, topLength)
                                  : SameBytes(q, top, topLength);
            if (!same || IsNameChar(q[topLength])) return XmlScanOutcome::kUndecided;
            q += topLength;
          } else {
            const char* name = q;
            q = SkipName(q, end);
            if (q >= end) return needMore(lt);
            const size_t length = static_cast<size_t>(q - name);
            if (topLength != length || std::memcmp(top, name, length) != 0) return XmlScanOutcome::kUndecided;
          }
          if (q >= end) return needMore(lt);
          if (*q != '>') {
            q = SkipSpace(q, end);
            if (q >= end) return needMore(lt);
            if (*q != '>') return XmlScanOutcome::kUndecided;
          }
          const int depth = static_cast<int>(state->openLengths.size());
          state->openNamesUsed -= topLength;
          state->openLengths.pop_back();
          if (WantsEnd(handlers.interest, depth)) handlers.end(handlers.context, depth);
          EndScope(&state->scopes, depth);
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
        const char* after = nullptr;
        bool declares = false;
        XmlCheckedTag* room = nullptr;
        const XmlCheckedTag* kept = nullptr;
        if (end - q >= static_cast<std::ptrdiff_t>(XmlCheckedTag::kBytes) && WorthLooking(state)) {
          // Each room's bytes are written before they are read (a room is
          // empty while its length is 0): only the records are set up.
          if (!state->checkedTags) state->checkedTags.reset(new XmlCheckedTag[kCheckedTagSlots]);
          const CheckedTagLook look = LookForCheckedTag(q);
          room = &state->checkedTags[look.slot];
          if (room->length != 0 && IsCheckedTag(*room, q, look)) {
            kept = room;
            after = TakeCheckedTag(*room, q, &content);
            if (state->checkedTagCredit < kMostCredit) state->checkedTagCredit += kCreditOfAFind;
          } else {
            --state->checkedTagCredit;
          }
        }
        if (!after) {
          switch (ReadStartTag(q, end, state, &declares, &content, &after)) {
            case TagRead::kIncomplete:
              return needMore(lt);
            case TagRead::kInvalid:
              return XmlScanOutcome::kUndecided;
            case TagRead::kComplete:
              break;
          }
          if (room && !declares) KeepCheckedTag(room, q, after, content, state->attributes);
        }
        bool ended = false;
        if (!OpenElement(state, &content, declares, kept, end, handlers, &ended)) return XmlScanOutcome::kUndecided;
        if (ended) return XmlScanOutcome::kEnded;
        p = after;
        continue;
      }
    }
  }
}

namespace {

void TakeAttributeValue(const char* quote, const char* start, size_t size, std::string* value) {
  if (std::memchr(start, '&', size) || std::memchr(start, '\r', size)) {
    *value = DecodeAttributeValue(quote, start, size);
  } else {
    value->assign(start, size);
  }
}

// The first attribute of the tag whose name `matches`, decoded.
template <typename Matches>
bool FindMatchingAttribute(const XmlStartTag& tag, Matches matches, std::string* value) {
  auto take = [value](const char* quote, const char* start, size_t size) {
    TakeAttributeValue(quote, start, size, value);
  };
  if (tag.attributeList) {
    for (size_t i = 0; i < tag.attributeCount; ++i) {
      const XmlAttributeSpan& attribute = tag.attributeList[i];
      if (!matches(std::string_view(attribute.name, attribute.nameLength))) continue;
      take(attribute.value - 1, attribute.value, attribute.valueLength);
      return true;
    }
    return false;
  }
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
    take(quote, start, static_cast<size_t>(close - start));
    return true;
  }
}

// True when `qualified` ends in `local` after a colon or is it: the cheap
// test that turns most names away before a prefix is resolved.
bool EndsInLocalName(std::string_view qualified, std::string_view local) {
  if (qualified.size() < local.size()) return false;
  const size_t at = qualified.size() - local.size();
  if (at > 0 && qualified[at - 1] != ':') return false;
  return qualified.compare(at, local.size(), local) == 0;
}

}  // namespace

void DecodeXmlAttribute(const XmlAttributeSpan& attribute, std::string* value) {
  TakeAttributeValue(attribute.value - 1, attribute.value, attribute.valueLength, value);
}

bool XmlTagWanted(const XmlTagInterest& interest, const XmlStartTag& tag) { return Wants(interest, tag); }

bool XmlEndWanted(const XmlTagInterest& interest, int depth) { return WantsEnd(&interest, depth); }

bool FindXmlAttribute(const XmlStartTag& tag, const char* name, std::string* value) {
  const std::string_view wanted(name);
  return FindMatchingAttribute(
      tag, [&](std::string_view attribute) { return attribute == wanted; }, value);
}

bool FindXmlAttributeNamed(const XmlStartTag& tag, XmlName name, std::string* value) {
  if (!tag.scopes) return false;
  const std::string_view local(name.local);
  return FindMatchingAttribute(
      tag,
      [&](std::string_view attribute) {
        return EndsInLocalName(attribute, local) && AttributeNameIs(*tag.scopes, attribute, name);
      },
      value);
}

bool XmlTagIs(const XmlStartTag& tag, XmlName name) {
  const std::string_view qualified(tag.name, tag.nameLength);
  return tag.scopes && EndsInLocalName(qualified, name.local) && ElementNameIs(*tag.scopes, qualified, name);
}
