#include "editing/property_writer.h"

#include <vector>

#include "editing/xml_escaping.h"
#include "xml/xml_scanner.h"
#include "xml/xml_scoped_lookup.h"

namespace {

// The extended properties part names its elements without a prefix; one
// written without declaring its default namespace is read as that one.
constexpr XmlNamespace kAppDefault = XmlNamespace::kExtendedProperties;

struct PropertyPart {
  std::vector<XmlName> rootNames;
  XmlNamespace undeclaredDefault;
};

const PropertyPart* PropertyPartOf(const std::string& entryName) {
  // An unprefixed core root without a namespace was always taken as well.
  static const PropertyPart core = {
      {{XmlNamespace::kCoreProperties, "coreProperties"}, {XmlNamespace::kNone, "coreProperties"}},
      XmlNamespace::kNone};
  static const PropertyPart app = {{{XmlNamespace::kExtendedProperties, "Properties"}}, kAppDefault};
  if (entryName == "docProps/core.xml") return &core;
  if (entryName == "docProps/app.xml") return &app;
  return nullptr;
}

// The element as written in its start tag, for its new end tag.
std::string WrittenName(const std::string& text, const XmlElementSpan& element) {
  XmlToken tag;
  if (!ReadXmlToken(text, element.start, &tag)) return "";
  return text.substr(tag.nameStart, tag.nameEnd - tag.nameStart);
}

// Puts the escaped value into the element found, in place: a self-closing
// element gets content and an end tag, other content is replaced whole
// (comments and CDATA sections among it included).
void ReplaceContent(std::string* text, const XmlElementSpan& element, const std::string& escaped,
                    const std::string& writtenName) {
  if (element.selfClosing) {
    // Blanks and attributes before the "/" stay in the start tag.
    const size_t slash = text->rfind('/', element.end - 1);
    text->replace(slash, element.end - slash, ">" + escaped + "</" + writtenName + ">");
  } else {
    text->replace(element.contentStart, element.contentEnd - element.contentStart, escaped);
  }
}

// A new element under the prefix the root's scope binds to its namespace,
// or declaring the conventional one itself: the root's start tag and every
// other byte stay as they are.
std::string NewElement(const XmlNamespaceScopes& scopes, XmlName name, const std::string& escaped) {
  std::string prefix;
  std::string declaration;
  if (!FindPrefixFor(scopes, name.space, true, &prefix)) {
    prefix = ConventionalPrefixOf(name.space);
    declaration = std::string(" xmlns") + (prefix.empty() ? "" : ":" + prefix) + "=\"" +
                  EscapeXmlAttribute(UriOfNamespace(name.space), '"') + "\"";
  }
  const std::string qualified = prefix.empty() ? std::string(name.local) : prefix + ":" + name.local;
  return "<" + qualified + declaration + ">" + escaped + "</" + qualified + ">";
}

// A name under a prefix of no namespace we know: found and added as written.
bool SetLiteralElementText(std::string* text, const XmlElementSpan& root, const std::string& name,
                           const std::string& escaped) {
  XmlElementSpan element;
  switch (FindXmlElement(*text, {name}, root.contentStart, root.contentEnd, &element)) {
    case XmlSearch::kFailed:
      return false;
    case XmlSearch::kFound:
      ReplaceContent(text, element, escaped, name);
      return true;
    case XmlSearch::kAbsent:
      break;
  }
  text->insert(root.contentEnd, "<" + name + ">" + escaped + "</" + name + ">");
  return true;
}

}  // namespace

bool SetPartElementText(std::string* text, const std::string& entryName, const std::string& name,
                        const std::string& value) {
  const PropertyPart* part = PropertyPartOf(entryName);
  if (!part) return false;
  XmlNamespaceScopes scopes;
  scopes.undeclaredDefault = part->undeclaredDefault;
  XmlElementSpan root;
  if (FindXmlRootNamed(*text, part->rootNames, &scopes, &root) != XmlSearch::kFound || root.selfClosing) return false;
  const std::string escaped = EscapeXmlText(value);

  bool known = false;
  const XmlName wanted = ConventionalName(name.c_str(), kAppDefault, &known);
  if (!known) return SetLiteralElementText(text, root, name, escaped);

  XmlElementSpan element;
  switch (FindXmlElementNamed(*text, {wanted}, root.contentStart, root.contentEnd, scopes, 1, &element)) {
    case XmlSearch::kFailed:
      return false;
    case XmlSearch::kFound:
      ReplaceContent(text, element, escaped, WrittenName(*text, element));
      return true;
    case XmlSearch::kAbsent:
      break;
  }
  text->insert(root.contentEnd, NewElement(scopes, wanted, escaped));
  return true;
}
