#include "analysis/properties_reader.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "analysis/field_table.h"
#include "package/package_reader.h"
#include "package/xml_parsing.h"
#include "text/ascii.h"
#include "xml/xml_scanner.h"
#include "xml/xml_tree_names.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

namespace {

// Parses the text as far as its first NUL byte; an empty text does not parse.
bool ParseUpToNul(const std::string& text, XMLDocument* document) {
  if (text.empty() || !IsWithinXmlBounds(text)) return false;
  return document->Parse(text.c_str()) == tinyxml2::XML_SUCCESS;
}

// Names of the parts' elements: WordprocessingML for the settings, the
// comments and the document; the extended properties part's unprefixed names
// are in its default namespace, also where a part forgot to declare it.
constexpr XmlNamespace kUnprefixed = XmlNamespace::kExtendedProperties;
constexpr XmlNamespace kW = XmlNamespace::kWordprocessing;

// The element's text: all its character data and CDATA sections, one after
// another; comments and processing instructions between them are left out.
std::string ElementText(const XMLElement* element) {
  if (!element) return "";
  std::string text;
  for (const XMLNode* node = element->FirstChild(); node; node = node->NextSibling()) {
    if (node->ToText()) text += node->Value();
  }
  return text;
}

int32_t ElementInt(const XMLElement* element) {
  if (!element) return 0;
  int value = 0;
  const std::string text = ElementText(element);
  if (text.empty() || !tinyxml2::XMLUtil::ToInt(text.c_str(), &value)) return 0;
  return value;
}

// The lookups below work on a document that is already parsed (or null when
// its part did not parse), so that each part is parsed once per load.

std::string TextOf(XMLDocument* document, const char* name) {
  return document ? ElementText(FindElementByName(document, name)) : "";
}

int32_t IntOf(XMLDocument* document, const char* name) {
  return document ? ElementInt(FindElementByName(document, name)) : 0;
}

// std::stoi's reading: white space and a sign allowed, trailing characters
// ignored, no number or one beyond 32 bits is a failure.
bool ParseDecimalInt32(const char* text, int32_t* value) {
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return false;
  *value = static_cast<int32_t>(number);
  return true;
}

bool CompatibilityModeOf(const XMLDocument* settings) {
  if (!settings) return false;
  const XMLElement* root = settings->FirstChildElement();
  if (!TreeElementIs(root, {kW, "settings"}, kUnprefixed)) return false;
  const XMLElement* compat = FirstTreeChild(root, {kW, "compat"}, kUnprefixed);
  if (!compat) return false;
  for (const XMLElement* setting = FirstTreeChild(compat, {kW, "compatSetting"}, kUnprefixed); setting;
       setting = NextTreeSibling(setting, {kW, "compatSetting"}, kUnprefixed)) {
    const char* name = TreeAttribute(setting, {kW, "name"});
    if (!name || std::strcmp(name, "compatibilityMode") != 0) continue;
    const char* value = TreeAttribute(setting, {kW, "val"});
    int32_t mode = 0;
    if (!value || !ParseDecimalInt32(value, &mode)) return false;
    return mode < 15;
  }
  return false;
}

bool HiddenTextOf(const XMLDocument* document) {
  if (!document) return false;
  // tinyxml2's FirstChildElement(name) of the root: the first element of that name at the top.
  const XMLElement* root = document->FirstChildElement();
  while (root && !TreeElementIs(root, {kW, "document"}, kUnprefixed)) root = root->NextSiblingElement();
  const XMLElement* body = FirstTreeChild(root, {kW, "body"}, kUnprefixed);
  if (!body) return false;
  for (const XMLElement* paragraph = FirstTreeChild(body, {kW, "p"}, kUnprefixed); paragraph;
       paragraph = NextTreeSibling(paragraph, {kW, "p"}, kUnprefixed)) {
    for (const XMLElement* run = FirstTreeChild(paragraph, {kW, "r"}, kUnprefixed); run;
         run = NextTreeSibling(run, {kW, "r"}, kUnprefixed)) {
      const XMLElement* properties = FirstTreeChild(run, {kW, "rPr"}, kUnprefixed);
      if (properties && FirstTreeChild(properties, {kW, "vanish"}, kUnprefixed)) return true;
    }
  }
  return false;
}

// `settings` is null when the text is empty or does not parse; the two read differently.
std::string ProtectionKeyOf(const std::string& settingsText, const XMLDocument* settings) {
  if (settingsText.empty()) return "No protection";
  if (!settings) return "Error parsing settings.xml";
  const XMLElement* root = settings->FirstChildElement();
  const XMLElement* protection = FirstTreeChild(root, {kW, "documentProtection"}, kUnprefixed);
  if (!protection) return "No protection";
  const char* enforcement = TreeAttribute(protection, {kW, "enforcement"});
  if (!enforcement || std::strcmp(enforcement, "1") != 0) return "No protection";
  const char* edit = TreeAttribute(protection, {kW, "edit"});
  if (edit) {
    if (std::strcmp(edit, "readOnly") == 0) return "Read-only";
    if (std::strcmp(edit, "forms") == 0) return "Filling in forms";
    if (std::strcmp(edit, "comments") == 0) return "Comments";
    if (std::strcmp(edit, "trackedChanges") == 0) return "Tracked changes";
  }
  return "Unknown protection type";
}

// `local` is the switch's WordprocessingML name.
bool SettingSwitch(const XMLDocument* settings, const char* local) {
  const XMLElement* root = settings ? settings->FirstChildElement() : nullptr;
  return root ? ReadOnOffElement(FirstTreeChild(root, {kW, local}, kUnprefixed)) : false;
}

// Pre-order depth-first search by namespace and local name.
const XMLElement* FindNamedInSubtree(const XMLElement* element, XmlName name) {
  if (!element) return nullptr;
  if (TreeElementIs(element, name, kUnprefixed)) return element;
  for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (const XMLElement* found = FindNamedInSubtree(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

bool ParseXmlText(const std::string& text, XMLDocument* document) {
  if (text.empty()) return false;
  size_t start = 0;
  if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) start = 3;
  if (!IsWithinXmlBounds(text)) return false;
  if (document->Parse(text.data() + start, text.size() - start) == tinyxml2::XML_SUCCESS) return true;
  // A processing instruction inside an element is valid XML that tinyxml2
  // refuses; it is no part of any value, so the part is read without it.
  std::string withoutInstructions = text.substr(start);
  return DropInnerProcessingInstructions(&withoutInstructions) &&
         document->Parse(withoutInstructions.data(), withoutInstructions.size()) == tinyxml2::XML_SUCCESS;
}

XMLElement* FindElementByName(XMLDocument* document, const char* name) {
  XMLElement* root = document->FirstChildElement();
  if (!root) return nullptr;
  bool known = false;
  const XmlName wanted = ConventionalName(name, kUnprefixed, &known);
  if (known) {
    // By namespace: the same order of search, whatever prefix the part chose.
    const XMLElement* found = FirstTreeChild(root, wanted, kUnprefixed);
    if (!found) found = FindNamedInSubtree(root, wanted);
    return const_cast<XMLElement*>(found);
  }
  if (XMLElement* child = root->FirstChildElement(name)) return child;
  if (std::strcmp(root->Name(), name) == 0) return root;
  for (XMLElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (XMLElement* found = FindElementInSubtree(child, name)) return found;
  }
  return nullptr;
}

XMLElement* FindElementInSubtree(XMLElement* element, const char* name) {
  if (!element) return nullptr;
  if (std::strcmp(element->Name(), name) == 0) return element;
  for (XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (XMLElement* found = FindElementInSubtree(child, name)) return found;
  }
  return nullptr;
}

bool ReadOnOffElement(const XMLElement* element) {
  if (!element) return false;
  const char* value = TreeAttribute(element, {kW, "val"});
  if (!value) return true;
  const std::string lower = LowerAscii(value);
  return lower != "0" && lower != "false" && lower != "off";
}

std::string ReadElementText(const std::string& partText, const char* name) {
  XMLDocument document;
  return ParseXmlText(partText, &document) ? TextOf(&document, name) : "";
}

bool ReadHiddenText(const std::string& documentText) {
  XMLDocument document;
  return ParseUpToNul(documentText, &document) && HiddenTextOf(&document);
}

void ParseDocumentInfo(const DocumentParts& parts, DocumentInfo* record) {
  // One parse per part, each made the way the rules for that part read it:
  // the property parts through ParseXmlText, the others up to the first NUL.
  XMLDocument coreDocument, appDocument, commentsDocument, settingsDocument, bodyDocument;
  XMLDocument* core = ParseXmlText(parts.coreXml, &coreDocument) ? &coreDocument : nullptr;
  XMLDocument* app = ParseXmlText(parts.appXml, &appDocument) ? &appDocument : nullptr;
  XMLDocument* comments = ParseXmlText(parts.commentsXml, &commentsDocument) ? &commentsDocument : nullptr;
  XMLDocument* settings = ParseUpToNul(parts.settingsXml, &settingsDocument) ? &settingsDocument : nullptr;
  XMLDocument* body = ParseUpToNul(parts.documentXml, &bodyDocument) ? &bodyDocument : nullptr;

  DocumentInfo& r = *record;
  // The values read straight from an element, as the field table places them.
  for (const FieldDefinition& field : kFieldTable) {
    if (!field.part) continue;
    XMLDocument* document = field.part == kCorePropertiesEntry  ? core
                            : field.part == kAppPropertiesEntry ? app
                            : field.part == kSettingsEntry      ? settings
                                                                : nullptr;
    const FieldAccess& access = field.access;
    if (access.storeText) access.storeText(TextOf(document, field.element), &r);
    if (access.storeNumber) access.storeNumber(IntOf(document, field.element), &r);
    if (access.storeFlag) access.storeFlag(SettingSwitch(document, field.element), &r);
  }

  r.compatibilityMode = CompatibilityModeOf(settings);
  r.anonymisation = (SettingSwitch(settings, "removePersonalInformation") ? 1 : 0) +
                    (SettingSwitch(settings, "removeDateAndTime") ? 2 : 0);

  r.commentCount = 0;
  if (const XMLElement* root = comments ? comments->FirstChildElement() : nullptr) {
    for (const XMLElement* comment = FirstTreeChild(root, {kW, "comment"}, kUnprefixed); comment;
         comment = NextTreeSibling(comment, {kW, "comment"}, kUnprefixed)) {
      ++r.commentCount;
    }
  }

  r.hiddenText = HiddenTextOf(body);
  r.protectionKey = ProtectionKeyOf(parts.settingsXml, settings);
}
