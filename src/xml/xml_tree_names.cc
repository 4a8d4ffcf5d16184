/*
 * Resolves the namespaces of names in a tinyxml2 tree, which keeps names as written. The prefix of
 * an element or attribute name is looked up in the namespace declarations of that element and then
 * of each ancestor in turn; the nearest declaration wins, and fallbacks apply when none declares
 * it. The lookups compare the local name first and resolve the prefix only when it matches, and
 * the child and sibling searches apply that test along tinyxml2's element links.
 */
#include "xml/xml_tree_names.h"

#include <tinyxml2.h>

#include <string_view>

using tinyxml2::XMLAttribute;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

namespace {

std::string_view LocalOf(const char* qualified, std::string_view* prefix) {
  std::string_view local;
  SplitXmlName(qualified, prefix, &local);
  return local;
}

// The binding of prefix ("" for the default) declared on the element or its
// nearest ancestor that declares it; false when none does.
bool FindTreeBinding(const XMLElement* element, std::string_view prefix, XmlNamespace* space) {
  // The climb stops at the first parent that is not an element, such as the document, so only
  // element attributes are searched.
  for (const XMLNode* node = element; node; node = node->Parent()) {
    const XMLElement* ancestor = node->ToElement();
    if (!ancestor) break;
    for (const XMLAttribute* attribute = ancestor->FirstAttribute(); attribute; attribute = attribute->Next()) {
      const std::string_view name(attribute->Name());
      if (!IsNamespaceDeclaration(name)) continue;
      // For xmlns:w the declared prefix is what follows the first six bytes, "w"; a shorter name
      // such as xmlns gives "", the default namespace.
      const std::string_view declared = name.size() > 6 ? name.substr(6) : std::string_view();
      if (declared == prefix) {
        *space = NamespaceOfUri(attribute->Value());
        return true;
      }
    }
  }
  return false;
}

XmlNamespace ResolveTreePrefix(const XMLElement* element, std::string_view prefix, XmlNamespace undeclaredDefault) {
  XmlNamespace space = XmlNamespace::kNone;
  if (FindTreeBinding(element, prefix, &space)) return space;
  // With no declaration in scope, an unprefixed name takes the caller's default and a prefixed one
  // its conventional namespace.
  return prefix.empty() ? undeclaredDefault : ConventionalNamespaceOf(prefix);
}

}  // namespace

XmlNamespace TreeElementNamespace(const XMLElement* element, XmlNamespace undeclaredDefault) {
  std::string_view prefix;
  LocalOf(element->Name(), &prefix);
  return ResolveTreePrefix(element, prefix, undeclaredDefault);
}

bool TreeElementIs(const XMLElement* element, XmlName name, XmlNamespace undeclaredDefault) {
  if (!element) return false;
  std::string_view prefix;
  // The local name is compared first, so the ancestor walk runs only for candidates with the right
  // local name.
  if (LocalOf(element->Name(), &prefix) != name.local) return false;
  return ResolveTreePrefix(element, prefix, undeclaredDefault) == name.space;
}

const char* TreeAttribute(const XMLElement* element, XmlName name) {
  if (!element) return nullptr;
  for (const XMLAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
    std::string_view prefix;
    if (LocalOf(attribute->Name(), &prefix) != name.local) continue;
    // An unprefixed attribute is in no namespace even under a declared default, so its prefix is
    // not resolved.
    const XmlNamespace space =
        prefix.empty() ? XmlNamespace::kNone : ResolveTreePrefix(element, prefix, XmlNamespace::kNone);
    if (space == name.space) return attribute->Value();
  }
  return nullptr;
}

const XMLElement* FirstTreeChild(const XMLElement* parent, XmlName name, XmlNamespace undeclaredDefault) {
  if (!parent) return nullptr;
  const XMLElement* child = parent->FirstChildElement();
  while (child && !TreeElementIs(child, name, undeclaredDefault)) child = child->NextSiblingElement();
  return child;
}

const XMLElement* NextTreeSibling(const XMLElement* element, XmlName name, XmlNamespace undeclaredDefault) {
  const XMLElement* sibling = element ? element->NextSiblingElement() : nullptr;
  while (sibling && !TreeElementIs(sibling, name, undeclaredDefault)) sibling = sibling->NextSiblingElement();
  return sibling;
}
