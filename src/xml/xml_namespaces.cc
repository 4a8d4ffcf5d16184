/*
 * Maps namespace URIs and prefixes to the XmlNamespace enum through one static table. It also
 * tracks prefix bindings as a stack that grows with each xmlns attribute and is searched from its
 * newest end. Declared bindings share one string of prefix bytes and refer to it by offset and
 * length. Name checks split a qualified name at its first colon, then resolve the prefix against
 * the bindings, falling back to the table's conventional prefixes. Every declaration clears the
 * one-entry remembered lookup that LookUpXmlPrefix fills.
 */
#include "xml/xml_namespaces.h"

#include <cstring>

namespace {

struct KnownNamespace {
  XmlNamespace space;
  const char* prefix;
  const char* uri;
  const char* strictUri;  ///< the strict conformance twin, or null when the format has one name only
};

// Each row gives a namespace its usual prefix and its URI, plus a second URI where one exists, so
// both spellings map to the same enum value.
constexpr KnownNamespace kKnownNamespaces[] = {
    {XmlNamespace::kWordprocessing, "w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
     "http://purl.oclc.org/ooxml/wordprocessingml/main"},
    {XmlNamespace::kWord2012, "w15", "http://schemas.microsoft.com/office/word/2012/wordml", nullptr},
    {XmlNamespace::kCoreProperties, "cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties",
     nullptr},
    {XmlNamespace::kExtendedProperties, "", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties",
     "http://purl.oclc.org/ooxml/officeDocument/extendedProperties"},
    {XmlNamespace::kDublinCore, "dc", "http://purl.org/dc/elements/1.1/", nullptr},
    {XmlNamespace::kDublinCoreTerms, "dcterms", "http://purl.org/dc/terms/", nullptr},
    {XmlNamespace::kXml, "xml", "http://www.w3.org/XML/1998/namespace", nullptr},
    {XmlNamespace::kWordDateUtc, "w16du", "http://schemas.microsoft.com/office/word/2023/wordml/word16du", nullptr},
    {XmlNamespace::kCommentsExtensible, "w16cex", "http://schemas.microsoft.com/office/word/2018/wordml/cex", nullptr},
    {XmlNamespace::kCustomProperties, "op", "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties",
     "http://purl.oclc.org/ooxml/officeDocument/customProperties"},
    {XmlNamespace::kVariantTypes, "vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes",
     "http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes"},
};

const KnownNamespace* Known(XmlNamespace space) {
  for (const KnownNamespace& known : kKnownNamespaces) {
    if (known.space == space) return &known;
  }
  return nullptr;
}

std::string_view PrefixOf(const XmlNamespaceScopes& scopes, const XmlNamespaceScopes::Binding& binding) {
  return std::string_view(scopes.prefixes).substr(binding.prefixStart, binding.prefixLength);
}

// The binding in force for a prefix, or null when none is declared.
const XmlNamespaceScopes::Binding* BindingOf(const XmlNamespaceScopes& scopes, std::string_view prefix) {
  // The search runs from the newest binding back, so an inner declaration hides an outer one of
  // the same prefix; the length check skips building the substring for most mismatches.
  for (size_t i = scopes.bindings.size(); i-- > 0;) {
    const XmlNamespaceScopes::Binding& binding = scopes.bindings[i];
    if (binding.prefixLength == prefix.size() && PrefixOf(scopes, binding) == prefix) return &binding;
  }
  return nullptr;
}

}  // namespace

XmlNamespace NamespaceOfUri(std::string_view uri) {
  // An empty URI, as in xmlns="", puts names in no namespace; any non-empty URI not in the table
  // is kOther.
  if (uri.empty()) return XmlNamespace::kNone;
  for (const KnownNamespace& known : kKnownNamespaces) {
    if (uri == known.uri || (known.strictUri && uri == known.strictUri)) return known.space;
  }
  return XmlNamespace::kOther;
}

const char* UriOfNamespace(XmlNamespace space) {
  const KnownNamespace* known = Known(space);
  return known ? known->uri : nullptr;
}

const char* ConventionalPrefixOf(XmlNamespace space) {
  const KnownNamespace* known = Known(space);
  return known ? known->prefix : "";
}

XmlNamespace ConventionalNamespaceOf(std::string_view prefix) {
  // Empty is checked first, so the table's empty prefix never matches here.
  if (prefix.empty()) return XmlNamespace::kNone;
  for (const KnownNamespace& known : kKnownNamespaces) {
    if (prefix == known.prefix) return known.space;
  }
  return XmlNamespace::kOther;
}

XmlName ConventionalName(const char* qualified, XmlNamespace unprefixed, bool* known) {
  std::string_view prefix;
  std::string_view local;
  SplitXmlName(qualified, &prefix, &local);
  const XmlNamespace space = prefix.empty() ? unprefixed : ConventionalNamespaceOf(prefix);
  // known is false when the prefix is not in the table, or when there is no prefix and unprefixed
  // itself is kOther.
  if (known) *known = space != XmlNamespace::kOther;
  // local is a suffix of qualified, so its bytes end at the same terminator and it stays a C
  // string.
  return {space, local.data()};
}

void SplitXmlName(std::string_view qualified, std::string_view* prefix, std::string_view* local) {
  // Splits at the first colon: "a:b:c" gives prefix "a" and local "b:c"; with no colon the prefix
  // is empty.
  const size_t colon = qualified.find(':');
  if (colon == std::string_view::npos) {
    *prefix = std::string_view();
    *local = qualified;
  } else {
    *prefix = qualified.substr(0, colon);
    *local = qualified.substr(colon + 1);
  }
}

bool IsNamespaceDeclaration(std::string_view attributeName) {
  // Matches "xmlns" and "xmlns:..." but not a longer name such as "xmlnsx".
  return attributeName.size() >= 5 && attributeName.compare(0, 5, "xmlns") == 0 &&
         (attributeName.size() == 5 || attributeName[5] == ':');
}

void DeclareXmlNamespace(XmlNamespaceScopes* scopes, std::string_view attributeName, std::string_view value,
                         int depth) {
  // Skips "xmlns:"; a bare "xmlns" declares the default with an empty prefix.
  const std::string_view prefix = attributeName.size() > 6 ? attributeName.substr(6) : std::string_view();
  XmlNamespaceScopes::Binding binding;
  binding.prefixStart = scopes->prefixes.size();
  binding.prefixLength = prefix.size();
  binding.space = NamespaceOfUri(value);
  binding.depth = depth;
  scopes->prefixes.append(prefix.data(), prefix.size());
  scopes->bindings.push_back(binding);
  // A new binding may change what a prefix resolves to, so the remembered answer is dropped.
  scopes->lastPrefixLength = XmlNamespaceScopes::kNoRememberedPrefix;
}

// The remembered prefix was compared by ResolveXmlPrefix, inline; it is
// forgotten whenever a binding is made or ended, so it never outlives the
// bindings that gave its answer.
XmlNamespace LookUpXmlPrefix(const XmlNamespaceScopes& scopes, std::string_view prefix) {
  // Nothing is remembered while no binding exists, nor for a prefix longer than the remembered
  // buffer.
  const bool rememberable = !scopes.bindings.empty() && prefix.size() <= XmlNamespaceScopes::kRememberedPrefix;
  XmlNamespace space;
  if (const XmlNamespaceScopes::Binding* binding = BindingOf(scopes, prefix)) {
    space = binding->space;
  } else if (prefix.empty()) {
    space = scopes.undeclaredDefault;
  } else {
    space = ConventionalNamespaceOf(prefix);
  }
  if (rememberable) {
    for (size_t i = 0; i < prefix.size(); ++i) scopes.lastPrefix[i] = prefix[i];
    scopes.lastPrefixLength = prefix.size();
    scopes.lastSpace = space;
  }
  return space;
}

XmlNamespace ElementNamespace(const XmlNamespaceScopes& scopes, std::string_view qualified, std::string_view* local) {
  std::string_view prefix;
  std::string_view name;
  SplitXmlName(qualified, &prefix, &name);
  if (local) *local = name;
  return ResolveXmlPrefix(scopes, prefix);
}

XmlNamespace AttributeNamespace(const XmlNamespaceScopes& scopes, std::string_view qualified, std::string_view* local) {
  std::string_view prefix;
  std::string_view name;
  SplitXmlName(qualified, &prefix, &name);
  if (local) *local = name;
  // An unprefixed attribute is in no namespace whatever the default is, unlike an unprefixed
  // element.
  return prefix.empty() ? XmlNamespace::kNone : ResolveXmlPrefix(scopes, prefix);
}

bool ElementNameIs(const XmlNamespaceScopes& scopes, std::string_view qualified, XmlName name) {
  std::string_view prefix;
  std::string_view local;
  SplitXmlName(qualified, &prefix, &local);
  // The local name first: most names are turned away without a lookup.
  return local == name.local && ResolveXmlPrefix(scopes, prefix) == name.space;
}

bool AttributeNameIs(const XmlNamespaceScopes& scopes, std::string_view qualified, XmlName name) {
  std::string_view prefix;
  std::string_view local;
  SplitXmlName(qualified, &prefix, &local);
  if (local != name.local) return false;
  return (prefix.empty() ? XmlNamespace::kNone : ResolveXmlPrefix(scopes, prefix)) == name.space;
}

bool FindPrefixFor(const XmlNamespaceScopes& scopes, XmlNamespace space, bool allowDefault, std::string* prefix) {
  const char* conventional = ConventionalPrefixOf(space);
  // Only a declared binding will do: a new element under a prefix that
  // nothing declares would make the part unreadable for a namespace-aware reader.
  const XmlNamespaceScopes::Binding* own = *conventional ? BindingOf(scopes, conventional) : nullptr;
  // The conventional prefix is used only if its innermost binding still names this namespace.
  if (own && own->space == space) {
    *prefix = conventional;
    return true;
  }
  // Any other declared prefix that still names the namespace here.
  for (size_t i = scopes.bindings.size(); i-- > 0;) {
    const XmlNamespaceScopes::Binding& binding = scopes.bindings[i];
    if (binding.space != space || binding.prefixLength == 0) continue;
    const std::string_view candidate = PrefixOf(scopes, binding);
    // A binding whose prefix is rebound further in is skipped, since that prefix means something
    // else here.
    if (BindingOf(scopes, candidate) != &binding) continue;  // hidden by an inner one
    prefix->assign(candidate.data(), candidate.size());
    return true;
  }
  // No prefix needs no declaration: the new element is in whatever an
  // unprefixed name is in here, declared or not.
  if (allowDefault && ResolveXmlPrefix(scopes, "") == space) {
    prefix->clear();
    return true;
  }
  return false;
}
