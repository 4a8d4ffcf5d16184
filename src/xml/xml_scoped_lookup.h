// The editors' element lookups by namespace and local name: the lookups of
// xml_scanner.h, following the namespace declarations of the start tags they
// pass, so that an element is found whatever prefix (or default namespace)
// binds it there.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "xml/xml_namespaces.h"
#include "xml/xml_scanner.h"

/// Adds the namespace declarations among a start tag's attributes to scopes,
/// for the element at depth.
void DeclareTagNamespaces(const std::string& text, const std::vector<XmlAttribute>& attributes, int depth,
                          XmlNamespaceScopes* scopes);

/// True when the tag's name is `name` where `scopes` hold (its own declarations included).
bool XmlTagNameIs(const std::string& text, const XmlToken& tag, const XmlNamespaceScopes& scopes, XmlName name);

/// FindXmlRoot by namespace. *scopes, whose undeclaredDefault the caller
/// sets, gets the root's own bindings (at depth 1) when it is found.
XmlSearch FindXmlRootNamed(const std::string& text, const std::vector<XmlName>& names, XmlNamespaceScopes* scopes,
                           XmlElementSpan* root);

/// FindXmlElement by namespace: `from` lies in the content of an element at
/// `depth` whose bindings are `scopes`. The span's `matched` indexes names.
XmlSearch FindXmlElementNamed(const std::string& text, const std::vector<XmlName>& names, size_t from, size_t to,
                              const XmlNamespaceScopes& scopes, int depth, XmlElementSpan* span);

/// ForEachXmlStartTag with the bindings in force at each tag.
bool ForEachXmlStartTagScoped(const std::string& text, XmlNamespace undeclaredDefault,
                              const std::function<void(const XmlToken& tag, const std::vector<XmlAttribute>& attributes,
                                                       const XmlNamespaceScopes& scopes)>& visit);
