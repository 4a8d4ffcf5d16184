#include "editing/property_writer.h"

#include <vector>

#include "editing/tag_scanner.h"
#include "editing/xml_escaping.h"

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
// there. A new element with an undeclared prefix would make the part
// unreadable for every XML reader.
void DeclarePrefixOnRoot(std::string* text, const ElementSpan& root, const std::string& prefix,
                         const char* namespaceName) {
  const size_t nameEnd = root.start + 1 + ReadTagName(*text, root.start + 1).size();
  long long tagEnd = FindTagEnd(*text, root.start);
  if (tagEnd < 0) return;
  const size_t gt = static_cast<size_t>(tagEnd);
  const std::string attribute = "xmlns:" + prefix;
  size_t at = nameEnd;
  for (;;) {
    at = text->find(attribute, at);
    if (at == std::string::npos || at >= gt) break;
    bool startsAttribute = at == nameEnd || IsTagBlank((*text)[at - 1]);
    size_t after = at + attribute.size();
    bool endsName = after < gt && ((*text)[after] == '=' || IsTagBlank((*text)[after]));
    if (startsAttribute && endsName) return;
    ++at;
  }
  text->insert(nameEnd, " " + attribute + "=\"" + EscapeXmlAttribute(namespaceName, '"') + "\"");
}

}  // namespace

bool SetPartElementText(std::string* text, const std::string& entryName, const std::string& name,
                        const std::string& value) {
  const std::vector<std::string>* rootNames = RootNamesOf(entryName);
  if (!rootNames) return false;
  size_t contentStart = 0;
  size_t contentEnd = 0;
  ElementSpan root;
  if (!FindRootContent(*text, *rootNames, &contentStart, &contentEnd, &root)) return false;
  const std::string escaped = EscapeXmlText(value);

  ElementSpan element;
  if (FindElementInText(*text, {name}, contentStart, contentEnd, &element)) {
    long long tagEnd = FindTagEnd(*text, element.start);
    if (tagEnd < 0 || static_cast<size_t>(tagEnd) >= element.end) return false;
    const size_t gt = static_cast<size_t>(tagEnd);
    if (element.selfClosing) {
      size_t slash = gt;
      while (slash > element.start && (*text)[slash] != '/') --slash;
      text->replace(slash, gt + 1 - slash, ">" + escaped + "</" + name + ">");
    } else {
      text->replace(element.contentStart, element.contentEnd - element.contentStart, escaped);
    }
    return true;
  }

  // Edit a copy: the caller's text stays unchanged if the root is lost.
  std::string edited = *text;
  const size_t colon = name.find(':');
  if (colon != std::string::npos) {
    const std::string prefix = name.substr(0, colon);
    if (const char* namespaceName = NamespaceOfPrefix(prefix)) {
      DeclarePrefixOnRoot(&edited, root, prefix, namespaceName);
    }
  }
  if (!FindRootContent(edited, *rootNames, &contentStart, &contentEnd)) return false;
  edited.insert(contentEnd, "<" + name + ">" + escaped + "</" + name + ">");
  text->swap(edited);
  return true;
}
