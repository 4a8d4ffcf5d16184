// A single pass over the text of an XML part that reports its elements in
// document order without building a tree. It accepts only what tinyxml2
// (our XML parser) would parse into the same elements; anything outside the
// plain form that Word writes is left undecided, and the caller then parses
// the part with tinyxml2 instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xml/xml_namespaces.h"

/// One attribute of a start tag as written: its qualified name and its value
/// between the quotes (value[-1] is the quote), entities not resolved.
struct XmlAttributeSpan {
  const char* name;
  size_t nameLength;
  const char* value;
  size_t valueLength;
};

/// One start tag of the part's root element or of an element inside it.
struct XmlStartTag {
  const char* name = nullptr;  ///< the qualified name as written (not NUL-terminated)
  size_t nameLength = 0;
  int depth = 0;                     ///< 1 for the root element
  bool selfClosing = false;          ///< written as <name/>; its end follows at once
  const char* attributes = nullptr;  ///< the checked attribute text between name and ">"
  size_t attributesLength = 0;
  /// The same attributes one by one, in document order (null when the tag
  /// comes from elsewhere than the scan: then they are read from the text).
  const XmlAttributeSpan* attributeList = nullptr;
  size_t attributeCount = 0;
  /// The prefix bindings in force for this tag's names, its own declarations included.
  const XmlNamespaceScopes* scopes = nullptr;
};

/// Which tags a reader wants to be shown, so that the scan calls it only for
/// those: a word part has tens of thousands of elements, and a reader wants
/// a few kinds of them. The reader may change it in any of its calls; the
/// scan reads it afresh for every tag.
struct XmlTagInterest {
  /// Every start and end tag is shown (the rest below is then not looked at).
  bool everything = false;
  /// Bit n of localShapes[b] set: a start tag whose local name (after the
  /// first colon) is n bytes long, n < 32, and begins with the byte b < 128.
  const uint32_t* localShapes = nullptr;
  /// A start tag at this depth whose local name is this one; depth 0: none.
  int pathDepth = 0;
  const char* pathLocal = nullptr;
  size_t pathLocalLength = 0;
  /// The end of an element at this depth or nearer the root.
  int endsThrough = 0;
  /// Tested before each start tag that is not shown: set, it ends the scan
  /// as a start handler returning false does. May be null.
  const std::atomic<bool>* stop = nullptr;
};

/// Whether a reader of this interest is shown the start tag (its depth and
/// name set), and the end of an element at `depth`.
bool XmlTagWanted(const XmlTagInterest& interest, const XmlStartTag& tag);
bool XmlEndWanted(const XmlTagInterest& interest, int depth);

/// What the scan reports to; a start handler returning false ends the scan.
struct XmlElementHandlers {
  void* context = nullptr;
  bool (*start)(void* context, const XmlStartTag& tag) = nullptr;
  void (*end)(void* context, int depth) = nullptr;
  /// Null: every tag is shown.
  const XmlTagInterest* interest = nullptr;
};

enum class XmlScanOutcome {
  kAccepted,   ///< tinyxml2 parses the text into exactly the elements reported
  kUndecided,  ///< not in the plain form: what was reported must be dropped
  kEnded,      ///< a start handler asked to stop
};

/// Scans text up to its first NUL byte, as tinyxml2 reads a part; an
/// unprefixed element name outside any default declaration is in
/// `undeclaredDefault`.
XmlScanOutcome ScanXmlElements(const std::string& text, const XmlElementHandlers& handlers,
                               XmlNamespace undeclaredDefault = XmlNamespace::kNone);

/// A start tag the scan has read and found good, kept so that the same
/// bytes met again are taken as read: a word part repeats its run and
/// property tags thousands of times, byte for byte.
struct XmlCheckedTag {
  static constexpr size_t kBytes = 64;      ///< the longest tag kept, from its name to after ">"
  static constexpr size_t kAttributes = 6;  ///< the most attributes of a tag kept
  /// Tags read without looking once looking has stopped paying, before a retry.
  static constexpr int kTagsWithoutLooking = 1024;
  /// A part's first tags are read without looking: a short part would not
  /// repay its rooms (256 of them, set up on the first look).
  static constexpr int kTagsBeforeLooking = 256;
  uint64_t bytes[kBytes / sizeof(uint64_t)];  ///< the tag from its name on (and what followed it)
  /// Bit n set: byte n lies inside a value in double quotes, which another
  /// tag of this shape may hold otherwise (of the same length, and without
  /// a double quote).
  uint64_t valueBytes = 0;
  uint8_t length = 0;  ///< 0 while the room holds no tag
  uint8_t nameLength = 0;
  uint8_t localOffset = 0;  ///< where the name's local part begins
  uint8_t attributesLength = 0;
  uint8_t attributeCount = 0;
  bool selfClosing = false;
  /// Each attribute's name and value as offsets from the tag's name.
  struct Span {
    uint8_t name, nameLength, value, valueLength;
  } attributes[kAttributes];
};

/// Where a scan fed in pieces stands between two pieces.
struct XmlScanState {
  enum class Place { kStart, kDocument, kContent, kSkipping };
  Place place = Place::kStart;
  bool onlyDeclarations = true;
  bool rootSeen = false;
  const char* skipTerminator = nullptr;  ///< "-->" or "]]>" while skipping a comment or CDATA
  std::string openNames;                 ///< the names of the open elements, one after another,
  size_t openNamesUsed = 0;              ///< in its first openNamesUsed bytes
  std::vector<size_t> openLengths;
  XmlNamespaceScopes scopes;  ///< the bindings of the open elements
  /// Room for the attributes of one start tag, kept from tag to tag.
  std::vector<XmlAttributeSpan> attributes;
  std::vector<XmlAttributeSpan> sortedNames;
  /// The attributes of a tag taken as one read before, spelled out for a reader.
  XmlAttributeSpan keptAttributes[XmlCheckedTag::kAttributes];
  /// Tags read before, found by their first sixteen bytes.
  std::unique_ptr<XmlCheckedTag[]> checkedTags;
  /// Above 0: looking for tags read before, the credit growing with tags
  /// found and shrinking with tags not (looking costs more than it gives in
  /// a part whose tags seldom repeat). From 0 down: tags read without
  /// looking, counted down to the next try.
  int checkedTagCredit = XmlCheckedTag::kTagsBeforeLooking - XmlCheckedTag::kTagsWithoutLooking;
};

/// Scans the next piece of a text that is fed in pieces; `last` marks the
/// end of the text (its end or its first NUL byte). While the outcome is
/// kAccepted and `last` is false, the bytes from *consumed on have not been
/// read yet and must be passed again at the front of the next piece.
XmlScanOutcome ScanXmlPiece(XmlScanState* state, const char* data, size_t size, bool last,
                            const XmlElementHandlers& handlers, size_t* consumed);

/// The value of the named attribute of a tag, as tinyxml2's Attribute()
/// returns it (entities and line ends resolved); false when it is absent.
bool FindXmlAttribute(const XmlStartTag& tag, const char* name, std::string* value);

/// The value of one of the tag's attributes as FindXmlAttribute resolves it.
void DecodeXmlAttribute(const XmlAttributeSpan& attribute, std::string* value);

/// True when the tag's element is `name` by namespace and local name.
bool XmlTagIs(const XmlStartTag& tag, XmlName name);

/// The value of the attribute `name` (by namespace and local name) of a tag,
/// resolved as FindXmlAttribute resolves it; false when it is absent.
bool FindXmlAttributeNamed(const XmlStartTag& tag, XmlName name, std::string* value);
