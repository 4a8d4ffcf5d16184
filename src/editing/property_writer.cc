#include "editing/property_writer.h"

#include <vector>

#include "editing/xml_escaping.h"
#include "xml/xml_scanner.h"

namespace {

struct KnownNamespace {
  const char* prefix;
  const char* name;
};

// The bindings a core properties part declares for the prefixes of the
// elements we may add to it.
constexpr KnownNamespace kKnownNamespaces[] = {
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
    {"dcterms", "http://purl.org/dc/terms/"},
};

const std::vector<std::string>* RootNamesOf(const std::string& entryName) {
  static const std::vector<std::string> core = {"cp:coreProperties", "coreProperties"};
  static const std::vector<std::string> app = {"Properties"};
  if (entryName == "docProps/core.xml") return &core;
  if (entryName == "docProps/app.xml") return &app;
  return nullptr;
}

const char* NamespaceOfPrefix(const std::string& prefix) {
  for (const KnownNamespace& known : kKnownNamespaces) {
    if (prefix == known.prefix) return known.name;
  }
  return nullptr;
}

// Adds xmlns:prefix to the root's start tag unless it is already declared
// there; returns the length inserted. A new element with an undeclared
// prefix would make the part unreadable for every XML reader.
size_t DeclarePrefixOnRoot(std::string* text, const XmlElementSpan& root, const std::string& prefix,
                           const char* namespaceName) {
  const std::string attribute = "xmlns:" + prefix;
  XmlToken tag;
  std::vector<XmlAttribute> attributes;
  if (!ReadXmlToken(*text, root.start, &tag, &attributes)) return 0;
  for (const XmlAttribute& existing : attributes) {
    if (text->compare(existing.nameStart, existing.nameEnd - existing.nameStart, attribute) == 0) return 0;
  }
  const std::string declaration = " " + attribute + "=\"" + EscapeXmlAttribute(namespaceName, '"') + "\"";
  text->insert(root.nameEnd, declaration);
  return declaration.size();
}

}  // namespace

bool SetPartElementText(std::string* text, const std::string& entryName, const std::string& name,
                        const std::string& value) {
  const std::vector<std::string>* rootNames = RootNamesOf(entryName);
  if (!rootNames) return false;
  XmlElementSpan root;
  if (FindXmlRoot(*text, *rootNames, &root) != XmlSearch::kFound || root.selfClosing) return false;
  const std::string escaped = EscapeXmlText(value);

  XmlElementSpan element;
  switch (FindXmlElement(*text, {name}, root.contentStart, root.contentEnd, &element)) {
    case XmlSearch::kFailed:
      return false;
    case XmlSearch::kFound:
      if (element.selfClosing) {
        // Blanks and attributes before the "/" stay in the start tag.
        const size_t slash = text->rfind('/', element.end - 1);
        text->replace(slash, element.end - slash, ">" + escaped + "</" + name + ">");
      } else {
        text->replace(element.contentStart, element.contentEnd - element.contentStart, escaped);
      }
      return true;
    case XmlSearch::kAbsent:
      break;
  }

  size_t contentEnd = root.contentEnd;
  const size_t colon = name.find(':');
  if (colon != std::string::npos) {
    const std::string prefix = name.substr(0, colon);
    if (const char* namespaceName = NamespaceOfPrefix(prefix)) {
      contentEnd += DeclarePrefixOnRoot(text, root, prefix, namespaceName);
    }
  }
  text->insert(contentEnd, "<" + name + ">" + escaped + "</" + name + ">");
  return true;
}
