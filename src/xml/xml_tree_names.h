// Names of a tinyxml2 tree's elements and attributes by namespace and local
// name. tinyxml2 keeps names as written, so a prefix is resolved here by the
// declarations of the element and its ancestors, as the scans resolve it.
#pragma once

#include "xml/xml_namespaces.h"

namespace tinyxml2 {
class XMLElement;
}  // namespace tinyxml2

/// The namespace of the element's name; `undeclaredDefault` for an
/// unprefixed name when no default namespace is declared around it.
XmlNamespace TreeElementNamespace(const tinyxml2::XMLElement* element, XmlNamespace undeclaredDefault);

/// True when the element is `name` (its local name compared first).
bool TreeElementIs(const tinyxml2::XMLElement* element, XmlName name, XmlNamespace undeclaredDefault);

/// The value of the element's attribute `name`, or null; an unprefixed
/// attribute is in no namespace.
const char* TreeAttribute(const tinyxml2::XMLElement* element, XmlName name);

/// The first child element that is `name`, or null.
const tinyxml2::XMLElement* FirstTreeChild(const tinyxml2::XMLElement* parent, XmlName name,
                                           XmlNamespace undeclaredDefault);

/// The next sibling element that is `name`, or null.
const tinyxml2::XMLElement* NextTreeSibling(const tinyxml2::XMLElement* element, XmlName name,
                                            XmlNamespace undeclaredDefault);
