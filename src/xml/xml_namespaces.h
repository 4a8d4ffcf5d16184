// Namespace scopes of XML names: which namespace a prefix (or the default)
// binds where a name stands, so that elements and attributes are matched by
// namespace and local name whatever prefix the part's writer chose. Only the
// namespaces Quillet looks for get a value of their own; the strict
// conformance names count as their transitional twins.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class XmlNamespace : unsigned char {
  kNone,                ///< no namespace: unprefixed attributes, unprefixed names without a default
  kOther,               ///< a namespace no lookup of ours asks for
  kWordprocessing,      ///< WordprocessingML (w:)
  kWord2012,            ///< Word 2012 extensions (w15:), the people part's
  kCoreProperties,      ///< package core properties (cp:)
  kExtendedProperties,  ///< extended properties (the app part's default)
  kDublinCore,          ///< dc:
  kDublinCoreTerms,     ///< dcterms:
  kXml,                 ///< the predefined xml: prefix
  kWordDateUtc,         ///< Word's UTC dates of tracked changes (w16du:)
  kCommentsExtensible,  ///< the extended comment records and their dates (w16cex:)
  kCustomProperties,    ///< custom properties (the custom part's default)
  kVariantTypes,        ///< the value types of custom properties (vt:)
};

/// WordprocessingML, which nearly every name a Word part reader looks for is in.
inline constexpr XmlNamespace kW = XmlNamespace::kWordprocessing;

/// A name to look for: its namespace and its local name.
struct XmlName {
  XmlNamespace space;
  const char* local;
};

/// The namespace a declaration's URI names (kOther for every other URI, kNone for "").
XmlNamespace NamespaceOfUri(std::string_view uri);

/// The transitional URI of a known namespace; null for kNone and kOther.
const char* UriOfNamespace(XmlNamespace space);

/// The prefix the format's own parts use for a namespace ("" for the extended properties).
const char* ConventionalPrefixOf(XmlNamespace space);

/// The namespace a prefix that no declaration binds is taken to name: the
/// conventional prefixes keep their usual meaning (as every part written
/// without declarations was read before), any other gives kOther.
XmlNamespace ConventionalNamespaceOf(std::string_view prefix);

/// "dc:creator" as {kDublinCore, "creator"} by the conventional prefixes; an
/// unprefixed name gets `unprefixed`. *known is false for an unknown prefix.
XmlName ConventionalName(const char* qualified, XmlNamespace unprefixed, bool* known = nullptr);

/// Splits a qualified name at its first colon; no colon: empty prefix.
void SplitXmlName(std::string_view qualified, std::string_view* prefix, std::string_view* local);

/// The first colon of a name of `length` bytes, or null. Nearly every name
/// of a word part has the prefix "w:"; the others are a few bytes long, for
/// which a call of memchr does not pay.
inline const char* XmlNameColon(const char* name, size_t length) {
  if (length > 1 && name[1] == ':') return name + 1;
  for (size_t i = 0; i < length; ++i) {
    if (name[i] == ':') return name + i;
  }
  return nullptr;
}

/// The prefix bindings in force at one place of a text, innermost last.
/// Bindings are made and ended by depth, so the scopes of a scan cost
/// nothing for the elements that declare nothing.
struct XmlNamespaceScopes {
  struct Binding {
    size_t prefixStart;   ///< in `prefixes`
    size_t prefixLength;  ///< 0 for the default namespace
    XmlNamespace space;
    int depth;  ///< of the element whose start tag declares it
  };
  /// What an unprefixed element name is in when no default is declared.
  XmlNamespace undeclaredDefault = XmlNamespace::kNone;
  std::string prefixes;
  std::vector<Binding> bindings;
  /// The last prefix resolved against the bindings and what it named: a
  /// word part's names nearly all share one prefix, and a root declares
  /// thirty-odd, which would be searched again for every name. Any binding
  /// made or ended forgets it; a scopes object belongs to one reader.
  static constexpr size_t kRememberedPrefix = 8;
  static constexpr size_t kNoRememberedPrefix = ~size_t{0};
  mutable char lastPrefix[kRememberedPrefix] = {};
  mutable size_t lastPrefixLength = kNoRememberedPrefix;
  mutable XmlNamespace lastSpace = XmlNamespace::kNone;
};

/// True for the attribute names "xmlns" and "xmlns:...".
bool IsNamespaceDeclaration(std::string_view attributeName);

/// Binds the declaration's prefix (attribute name "xmlns" or "xmlns:p") to
/// the namespace of its value, for the element at depth and its content.
void DeclareXmlNamespace(XmlNamespaceScopes* scopes, std::string_view attributeName, std::string_view value, int depth);

/// Ends the bindings of the element at depth (and of any deeper one).
inline void EndXmlNamespaceScope(XmlNamespaceScopes* scopes, int depth) {
  while (!scopes->bindings.empty() && scopes->bindings.back().depth >= depth) {
    scopes->prefixes.resize(scopes->bindings.back().prefixStart);
    scopes->bindings.pop_back();
    scopes->lastPrefixLength = XmlNamespaceScopes::kNoRememberedPrefix;
  }
}

/// The namespace a prefix names, looked up in the bindings (and remembered
/// for the next ResolveXmlPrefix).
XmlNamespace LookUpXmlPrefix(const XmlNamespaceScopes& scopes, std::string_view prefix);

/// The namespace a prefix ("" for the default) names here. The prefix
/// resolved last is answered without a call: a reader asks for the prefix
/// of nearly every name it is shown.
inline XmlNamespace ResolveXmlPrefix(const XmlNamespaceScopes& scopes, std::string_view prefix) {
  if (scopes.lastPrefixLength == prefix.size()) {
    size_t i = 0;
    while (i < prefix.size() && scopes.lastPrefix[i] == prefix[i]) ++i;
    if (i == prefix.size()) return scopes.lastSpace;
  }
  return LookUpXmlPrefix(scopes, prefix);
}

/// The namespace of an element's qualified name; *local (when given) gets its local name.
XmlNamespace ElementNamespace(const XmlNamespaceScopes& scopes, std::string_view qualified,
                              std::string_view* local = nullptr);

/// The namespace of an attribute's qualified name: an unprefixed attribute is in none.
XmlNamespace AttributeNamespace(const XmlNamespaceScopes& scopes, std::string_view qualified,
                                std::string_view* local = nullptr);

/// True when the qualified element name is `name` here.
bool ElementNameIs(const XmlNamespaceScopes& scopes, std::string_view qualified, XmlName name);

/// True when the qualified attribute name is `name` here.
bool AttributeNameIs(const XmlNamespaceScopes& scopes, std::string_view qualified, XmlName name);

/// The prefix a new element of `space` takes here: one a declaration binds
/// to it (the conventional one first), or "" when `allowDefault` and an
/// unprefixed name is in it here. False when none does: the element must
/// declare one.
bool FindPrefixFor(const XmlNamespaceScopes& scopes, XmlNamespace space, bool allowDefault, std::string* prefix);
