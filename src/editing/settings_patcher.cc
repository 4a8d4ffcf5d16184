#include "editing/settings_patcher.h"

#include "package/package_reader.h"
#include "xml/xml_scanner.h"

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

const std::vector<std::string>& SettingsRootNames() {
  static const std::vector<std::string> names = {"w:settings", "settings"};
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

bool FindSettingsContent(const std::string& text, size_t* contentStart, size_t* contentEnd) {
  XmlElementSpan root;
  if (FindXmlRoot(text, SettingsRootNames(), &root) != XmlSearch::kFound || root.selfClosing) return false;
  *contentStart = root.contentStart;
  *contentEnd = root.contentEnd;
  return true;
}

long long FindInsertionPoint(const std::string& text, const std::string& qualifiedName) {
  size_t contentStart = 0;
  size_t contentEnd = 0;
  if (!FindSettingsContent(text, &contentStart, &contentEnd)) return -1;
  const int key = SettingsOrderKey(qualifiedName);
  // Only the root's children count; comments, processing instructions and
  // text between them are passed over.
  XmlToken token;
  size_t at = contentStart;
  while (at < contentEnd) {
    if (!ReadXmlToken(text, at, &token)) return -1;
    if (token.kind == XmlTokenKind::kStartTag || token.kind == XmlTokenKind::kEmptyElementTag) {
      const std::string childName = text.substr(token.nameStart, token.nameEnd - token.nameStart);
      if (key < SettingsOrderKey(childName)) return static_cast<long long>(token.start);
      XmlElementSpan child;
      if (!FindXmlElementEnd(text, token, 0, &child)) return -1;
      at = child.end;
    } else {
      at = token.end;
    }
  }
  return static_cast<long long>(contentEnd);
}

bool PatchSettingsElement(std::string* text, const std::vector<std::string>& names, const std::string& orderName,
                          const std::string& elementText, bool set) {
  XmlElementSpan root;
  XmlSearch search = FindXmlRoot(*text, SettingsRootNames(), &root);
  XmlElementSpan existing;
  // Without a settings root (or with an empty one) no switch is on: a
  // removal has nothing to do, an insertion finds no place below.
  if (search == XmlSearch::kFound && !root.selfClosing) {
    search = FindXmlElement(*text, names, root.contentStart, root.contentEnd, &existing);
  } else if (search == XmlSearch::kFound) {
    search = XmlSearch::kAbsent;
  }
  if (search == XmlSearch::kFailed) return false;
  if (search == XmlSearch::kFound) {
    if (set) {
      text->replace(existing.start, existing.end - existing.start, elementText);
    } else {
      text->erase(existing.start, existing.end - existing.start);
    }
    return true;
  }
  if (!set) return true;
  long long at = FindInsertionPoint(*text, orderName);
  if (at < 0) return false;
  text->insert(static_cast<size_t>(at), elementText);
  return true;
}

bool StageSettingsSwitch(StagedPackage* package, const std::string& local, bool enable) {
  const std::string qualified = "w:" + local;
  const std::string element = "<" + qualified + " w:val=\"true\"/>";
  return PatchSettingsPart(package, [&](std::string* text) {
    return PatchSettingsElement(text, {qualified, local}, qualified, element, enable);
  });
}

bool StageAnonymisation(StagedPackage* package, bool removePersonalInformation, bool removeDateAndTime) {
  return PatchSettingsPart(package, [&](std::string* text) {
    return PatchSettingsElement(text, {"w:removePersonalInformation", "removePersonalInformation"},
                                "w:removePersonalInformation", "<w:removePersonalInformation w:val=\"true\"/>",
                                removePersonalInformation) &&
           PatchSettingsElement(text, {"w:removeDateAndTime", "removeDateAndTime"}, "w:removeDateAndTime",
                                "<w:removeDateAndTime w:val=\"true\"/>", removeDateAndTime);
  });
}

bool SetSettingsSwitch(const std::string& path, const std::string& local, bool enable) {
  StagedPackage package{path, {}};
  return StageSettingsSwitch(&package, local, enable) && WriteStagedPackage(package);
}

bool SetAnonymisation(const std::string& path, bool removePersonalInformation, bool removeDateAndTime) {
  StagedPackage package{path, {}};
  return StageAnonymisation(&package, removePersonalInformation, removeDateAndTime) && WriteStagedPackage(package);
}
