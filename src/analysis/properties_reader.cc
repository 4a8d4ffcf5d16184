#include "analysis/properties_reader.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "package/xml_parsing.h"
#include "text/ascii.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

namespace {

// Parses the text as far as its first NUL byte; an empty text does not parse.
bool ParseUpToNul(const std::string& text, XMLDocument* document) {
  if (text.empty() || !IsWithinXmlBounds(text)) return false;
  return document->Parse(text.c_str()) == tinyxml2::XML_SUCCESS;
}

// The element's text as GetText defines it: the first child that is not a
// comment, when that child is text (CDATA included).
std::string ElementText(const XMLElement* element) {
  if (!element) return "";
  const XMLNode* node = element->FirstChild();
  while (node && node->ToComment()) node = node->NextSibling();
  if (node && node->ToText()) return node->Value();
  return "";
}

int32_t ElementInt(const XMLElement* element) {
  if (!element) return 0;
  int value = 0;
  if (element->QueryIntText(&value) != tinyxml2::XML_SUCCESS) return 0;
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
  const XMLElement* root = settings->FirstChildElement("w:settings");
  const XMLElement* compat = root ? root->FirstChildElement("w:compat") : nullptr;
  if (!compat) return false;
  for (const XMLElement* setting = compat->FirstChildElement("w:compatSetting"); setting;
       setting = setting->NextSiblingElement("w:compatSetting")) {
    const char* name = setting->Attribute("w:name");
    if (!name || std::strcmp(name, "compatibilityMode") != 0) continue;
    const char* value = setting->Attribute("w:val");
    int32_t mode = 0;
    if (!value || !ParseDecimalInt32(value, &mode)) return false;
    return mode < 15;
  }
  return false;
}

bool HiddenTextOf(const XMLDocument* document) {
  if (!document) return false;
  const XMLElement* root = document->FirstChildElement("w:document");
  const XMLElement* body = root ? root->FirstChildElement("w:body") : nullptr;
  if (!body) return false;
  for (const XMLElement* paragraph = body->FirstChildElement("w:p"); paragraph;
       paragraph = paragraph->NextSiblingElement("w:p")) {
    for (const XMLElement* run = paragraph->FirstChildElement("w:r"); run; run = run->NextSiblingElement("w:r")) {
      const XMLElement* properties = run->FirstChildElement("w:rPr");
      if (properties && properties->FirstChildElement("w:vanish")) return true;
    }
  }
  return false;
}

// `settings` is null when the text is empty or does not parse; the two read differently.
std::string ProtectionKeyOf(const std::string& settingsText, const XMLDocument* settings) {
  if (settingsText.empty()) return "No protection";
  if (!settings) return "Error parsing settings.xml";
  const XMLElement* root = settings->FirstChildElement();
  const XMLElement* protection = root ? root->FirstChildElement("w:documentProtection") : nullptr;
  if (!protection) return "No protection";
  const char* enforcement = protection->Attribute("w:enforcement");
  if (!enforcement || std::strcmp(enforcement, "1") != 0) return "No protection";
  const char* edit = protection->Attribute("w:edit");
  if (edit) {
    if (std::strcmp(edit, "readOnly") == 0) return "Read-only";
    if (std::strcmp(edit, "forms") == 0) return "Filling in forms";
    if (std::strcmp(edit, "comments") == 0) return "Comments";
    if (std::strcmp(edit, "trackedChanges") == 0) return "Tracked changes";
  }
  return "Unknown protection type";
}

bool SettingSwitch(const XMLDocument* settings, const char* name) {
  const XMLElement* root = settings ? settings->FirstChildElement() : nullptr;
  return root ? ReadOnOffElement(root->FirstChildElement(name)) : false;
}

}  // namespace

bool ParseXmlText(const std::string& text, XMLDocument* document) {
  if (text.empty()) return false;
  size_t start = 0;
  if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) start = 3;
  if (!IsWithinXmlBounds(text)) return false;
  return document->Parse(text.data() + start, text.size() - start) == tinyxml2::XML_SUCCESS;
}

XMLElement* FindElementByName(XMLDocument* document, const char* name) {
  XMLElement* root = document->FirstChildElement();
  if (!root) return nullptr;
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
  const char* value = element->Attribute("w:val");
  if (!value) return true;
  const std::string lower = LowerAscii(value);
  return lower != "0" && lower != "false" && lower != "off";
}

std::string ReadElementText(const std::string& partText, const char* name) {
  XMLDocument document;
  return ParseXmlText(partText, &document) ? TextOf(&document, name) : "";
}

int32_t ReadElementInt(const std::string& partText, const char* name) {
  XMLDocument document;
  return ParseXmlText(partText, &document) ? IntOf(&document, name) : 0;
}

bool ReadCompatibilityMode(const std::string& settingsText) {
  XMLDocument document;
  return ParseUpToNul(settingsText, &document) && CompatibilityModeOf(&document);
}

bool ReadHiddenText(const std::string& documentText) {
  XMLDocument document;
  return ParseUpToNul(documentText, &document) && HiddenTextOf(&document);
}

std::string ReadProtectionKey(const std::string& settingsText) {
  XMLDocument document;
  const bool parsed = ParseUpToNul(settingsText, &document);
  return ProtectionKeyOf(settingsText, parsed ? &document : nullptr);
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
  r.title = TextOf(core, "dc:title");
  r.subject = TextOf(core, "dc:subject");
  r.author = TextOf(core, "dc:creator");
  r.manager = TextOf(app, "Manager");
  r.company = TextOf(app, "Company");
  r.keywords = TextOf(core, "cp:keywords");
  r.description = TextOf(core, "dc:description");
  r.hyperlinkBase = TextOf(app, "HyperlinkBase");
  r.templateName = TextOf(app, "Template");
  r.created = TextOf(core, "dcterms:created");
  r.modified = TextOf(core, "dcterms:modified");
  r.lastPrinted = TextOf(core, "cp:lastPrinted");
  r.lastModifiedBy = TextOf(core, "cp:lastModifiedBy");

  r.revision = IntOf(core, "cp:revision");
  r.totalTime = IntOf(app, "TotalTime");
  r.pages = IntOf(app, "Pages");
  r.paragraphs = IntOf(app, "Paragraphs");
  r.lines = IntOf(app, "Lines");
  r.words = IntOf(app, "Words");
  r.characters = IntOf(app, "Characters");

  r.compatibilityMode = CompatibilityModeOf(settings);
  r.linkStyles = SettingSwitch(settings, "w:linkStyles");
  r.anonymisation = (SettingSwitch(settings, "w:removePersonalInformation") ? 1 : 0) +
                    (SettingSwitch(settings, "w:removeDateAndTime") ? 2 : 0);
  r.trackRevisions = SettingSwitch(settings, "w:trackRevisions");

  r.commentCount = 0;
  if (const XMLElement* root = comments ? comments->FirstChildElement() : nullptr) {
    for (const XMLElement* comment = root->FirstChildElement("w:comment"); comment;
         comment = comment->NextSiblingElement("w:comment")) {
      ++r.commentCount;
    }
  }

  r.hiddenText = HiddenTextOf(body);
  r.protectionKey = ProtectionKeyOf(parts.settingsXml, settings);
}
