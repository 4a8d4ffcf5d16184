#include "editing/settings_patcher.h"

#include "editing/xml_escaping.h"
#include "package/package_reader.h"
#include "package/part_encoding.h"
#include "xml/xml_scanner.h"
#include "xml/xml_scoped_lookup.h"

namespace {

struct OrderKey {
  const char* name;
  int key;
};

// The children we may insert, and the ones we expect to meet around them, in
// the order the WordprocessingML settings schema gives them.
constexpr OrderKey kSettingsOrder[] = {
    {"w:zoom", 30},
    {"w:removePersonalInformation", 40},
    {"w:removeDateAndTime", 50},
    {"w:linkStyles", 260},
    {"w:trackRevisions", 320},
    {"w:documentProtection", 350},
    {"w:defaultTabStop", 390},
    {"w:compat", 720},
    {"w:rsids", 740},
    {"w:mathPr", 750},
    {"w:themeFontLang", 770},
    {"w:clrSchemeMapping", 780},
    {"w:shapeDefaults", 790},
    {"w:decimalSymbol", 870},
    {"w:listSeparator", 880},
};

constexpr int kUnlistedOrderKey = 999;

// The root by namespace; an unprefixed one without a namespace was always taken too.
const std::vector<XmlName>& SettingsRootNames() {
  static const std::vector<XmlName> names = {{kW, "settings"}, {XmlNamespace::kNone, "settings"}};
  return names;
}

XmlSearch FindSettingsRoot(const std::string& text, XmlNamespaceScopes* scopes, XmlElementSpan* root) {
  return FindXmlRootNamed(text, SettingsRootNames(), scopes, root);
}

// Where an element of that order key goes among the root's children,
// each child's name resolved where it stands; -1 on failure.
long long InsertionPointFor(const std::string& text, const XmlElementSpan& root, const XmlNamespaceScopes& rootScopes,
                            int key) {
  // Only the root's children count; comments, processing instructions and
  // text between them are passed over.
  XmlNamespaceScopes scopes = rootScopes;
  std::vector<XmlAttribute> attributes;
  XmlToken token;
  size_t at = root.contentStart;
  while (at < root.contentEnd) {
    if (!ReadXmlToken(text, at, &token, &attributes)) return -1;
    if (token.kind == XmlTokenKind::kStartTag || token.kind == XmlTokenKind::kEmptyElementTag) {
      DeclareTagNamespaces(text, attributes, 2, &scopes);
      std::string_view local;
      const XmlNamespace space = ElementNamespace(
          scopes, std::string_view(text).substr(token.nameStart, token.nameEnd - token.nameStart), &local);
      EndXmlNamespaceScope(&scopes, 2);
      const int childKey = space == kW ? SettingsOrderKey("w:" + std::string(local)) : kUnlistedOrderKey;
      if (key < childKey) return static_cast<long long>(token.start);
      XmlElementSpan child;
      if (!FindXmlElementEnd(text, token, 0, &child)) return -1;
      at = child.end;
    } else {
      at = token.end;
    }
  }
  return static_cast<long long>(root.contentEnd);
}

// Replaces, removes or inserts the first element of names inside the
// settings root; `element` makes the new text from the root's scopes.
template <typename MakeElement>
bool PatchNamedSettingsElement(std::string* text, const std::vector<XmlName>& names, int orderKey, MakeElement element,
                               bool set) {
  XmlNamespaceScopes scopes;
  XmlElementSpan root;
  XmlSearch search = FindSettingsRoot(*text, &scopes, &root);
  const bool rootHasContent = search == XmlSearch::kFound && !root.selfClosing;
  XmlElementSpan existing;
  // Without a settings root (or with an empty one) no switch is on: a
  // removal has nothing to do, an insertion finds no place below.
  if (search == XmlSearch::kFound && !root.selfClosing) {
    search = FindXmlElementNamed(*text, names, root.contentStart, root.contentEnd, scopes, 1, &existing);
  } else if (search == XmlSearch::kFound) {
    search = XmlSearch::kAbsent;
  }
  if (search == XmlSearch::kFailed) return false;
  if (search == XmlSearch::kFound) {
    // Changed in place: the one element found becomes the new one.
    if (set) {
      text->replace(existing.start, existing.end - existing.start, element(scopes));
    } else {
      text->erase(existing.start, existing.end - existing.start);
    }
    return true;
  }
  if (!set) return true;
  if (!rootHasContent) return false;
  const long long at = InsertionPointFor(*text, root, scopes, orderKey);
  if (at < 0) return false;
  text->insert(static_cast<size_t>(at), element(scopes));
  return true;
}

std::vector<XmlName> NamesOf(const std::vector<std::string>& qualified) {
  std::vector<XmlName> names;
  for (const std::string& name : qualified) names.push_back(ConventionalName(name.c_str(), XmlNamespace::kNone));
  return names;
}

// Reads the settings part as staged so far, lets `patch` edit it, and
// stages the result whole: a patch that fails half-way stages nothing.
template <typename Patch>
bool PatchSettingsPart(StagedPackage* package, Patch patch) {
  // The settings part the main document names, wherever it lives; a
  // document without one gets it when a switch has to be written there.
  StagedPart part;
  if (!ReadStagedPartOrNew(*package, kSettingsEntry, &part)) return false;
  MakeEditablePartText(&part.text);
  const std::string before = part.created ? part.text : std::string();
  if (!patch(&part.text)) return false;
  // Nothing to write into a part the document lacks: no part is made, and
  // the change fails as it does in a package that cannot hold it.
  if (part.created && part.text == before) return false;
  return StageReadPart(package, kSettingsEntry, std::move(part));
}

}  // namespace

int SettingsOrderKey(const std::string& qualifiedName) {
  for (const OrderKey& entry : kSettingsOrder) {
    if (qualifiedName == entry.name) return entry.key;
  }
  return kUnlistedOrderKey;
}

long long FindInsertionPoint(const std::string& text, const std::string& qualifiedName) {
  XmlNamespaceScopes scopes;
  XmlElementSpan root;
  if (FindSettingsRoot(text, &scopes, &root) != XmlSearch::kFound || root.selfClosing) return -1;
  return InsertionPointFor(text, root, scopes, SettingsOrderKey(qualifiedName));
}

bool PatchSettingsElement(std::string* text, const std::vector<std::string>& names, const std::string& orderName,
                          const std::string& elementText, bool set) {
  return PatchNamedSettingsElement(
      text, NamesOf(names), SettingsOrderKey(orderName), [&](const XmlNamespaceScopes&) { return elementText; }, set);
}

std::string WriteSettingsElement(const XmlNamespaceScopes& scopes, const std::string& local,
                                 const std::vector<std::pair<std::string, std::string>>& attributes) {
  // Attributes need a prefix of their own: a default namespace does not
  // reach them, so a part that binds none declares "w" on the element.
  std::string prefix;
  std::string declaration;
  if (!FindPrefixFor(scopes, kW, false, &prefix)) {
    prefix = "w";
    declaration = std::string(" xmlns:w=\"") + UriOfNamespace(kW) + "\"";
  }
  std::string element = "<" + prefix + ":" + local + declaration;
  for (const auto& [name, value] : attributes) {
    element += " " + prefix + ":" + name + "=\"" + EscapeXmlAttribute(value, '"') + "\"";
  }
  return element + "/>";
}

bool PatchWordSettingsElement(std::string* text, const std::string& local,
                              const std::vector<std::pair<std::string, std::string>>& attributes, bool set) {
  // An unprefixed one without a namespace was always taken too.
  const std::vector<XmlName> names = {{kW, local.c_str()}, {XmlNamespace::kNone, local.c_str()}};
  return PatchNamedSettingsElement(
      text, names, SettingsOrderKey("w:" + local),
      [&](const XmlNamespaceScopes& scopes) { return WriteSettingsElement(scopes, local, attributes); }, set);
}

bool StageSettingsSwitch(StagedPackage* package, const std::string& local, bool enable) {
  return PatchSettingsPart(package, [&](std::string* text) {
    return PatchWordSettingsElement(text, local, {{"val", "true"}}, enable);
  });
}

bool StageAnonymisation(StagedPackage* package, bool removePersonalInformation, bool removeDateAndTime) {
  return PatchSettingsPart(package, [&](std::string* text) {
    return PatchWordSettingsElement(text, "removePersonalInformation", {{"val", "true"}}, removePersonalInformation) &&
           PatchWordSettingsElement(text, "removeDateAndTime", {{"val", "true"}}, removeDateAndTime);
  });
}
