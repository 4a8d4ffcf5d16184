#include "analysis/properties_reader.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "analysis/field_table.h"
#include "analysis/settings_scan.h"
#include "analysis/word_part_reading.h"
#include "package/package_reader.h"
#include "package/xml_parsing.h"
#include "text/ascii.h"
#include "xml/reading_scan.h"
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

// The on/off rule on the value of w:val (null when the element has none).
bool OnOffValue(const char* value) {
  if (!value) return true;
  const std::string lower = LowerAscii(value);
  return lower != "0" && lower != "false" && lower != "off";
}

bool CompatibilityModeOfValue(const char* value) {
  int32_t mode = 0;
  if (!value || !ParseDecimalInt32(value, &mode)) return false;
  return mode < 15;
}

std::string ProtectionKeyOfValues(const char* enforcement, const char* edit) {
  if (!enforcement || std::strcmp(enforcement, "1") != 0) return "No protection";
  if (edit) {
    if (std::strcmp(edit, "readOnly") == 0) return "Read-only";
    if (std::strcmp(edit, "forms") == 0) return "Filling in forms";
    if (std::strcmp(edit, "comments") == 0) return "Comments";
    if (std::strcmp(edit, "trackedChanges") == 0) return "Tracked changes";
  }
  return "Unknown protection type";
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
    return CompatibilityModeOfValue(TreeAttribute(setting, {kW, "val"}));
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
  return ProtectionKeyOfValues(TreeAttribute(protection, {kW, "enforcement"}), TreeAttribute(protection, {kW, "edit"}));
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

// The settings rows of the field table, all of them switches among the
// root's children, and the two anonymisation switches.
const char* const kAnonymisationSwitches[] = {"removePersonalInformation", "removeDateAndTime"};

// Two readings fed by one pass of the scan.
struct BothReadings {
  XmlElementHandlers first;
  XmlElementHandlers second;
};

// The second reading is shown only what it wants: a settings part of some
// producers is tens of thousands of w:rsid elements, which the first
// reading must see and the walk's has no use for.
bool BothStart(void* context, const XmlStartTag& tag) {
  const BothReadings& both = *static_cast<const BothReadings*>(context);
  const bool first = both.first.start(both.first.context, tag);
  const XmlTagInterest* interest = both.second.interest;
  if (interest && !XmlTagWanted(*interest, tag)) {
    return first && !(interest->stop && interest->stop->load(std::memory_order_relaxed));
  }
  const bool second = both.second.start(both.second.context, tag);
  return first && second;
}

void BothEnd(void* context, int depth) {
  const BothReadings& both = *static_cast<const BothReadings*>(context);
  both.first.end(both.first.context, depth);
  if (!both.second.interest || XmlEndWanted(*both.second.interest, depth)) both.second.end(both.second.context, depth);
}

// Scans the text for `handlers` and, when `walk` is set, for the word-part
// walk's reading in the same pass; *walkRead tells whether that reading holds.
XmlScanOutcome ScanForBoth(const std::string& text, const XmlElementHandlers& handlers, PartReading* walk,
                           bool* walkRead) {
  if (!walk) return ScanXmlElements(text, handlers, kUnprefixed);
  // The walk asks only whether a name is WordprocessingML's, which an
  // unprefixed name outside a default declaration is not, whether it counts
  // as in no namespace (the walk's own scan) or in the extended properties'.
  BothReadings both{handlers, PartReadingHandlers(walk)};
  const XmlScanOutcome outcome = ScanXmlElements(text, {&both, &BothStart, &BothEnd}, kUnprefixed);
  if (walkRead) *walkRead = outcome == XmlScanOutcome::kAccepted;
  return outcome;
}

// The settings values from the element scan; false (record untouched) when
// the text is one the scan leaves to the tree: not in the plain form, beyond
// tinyxml2's bound, or read by a row in a way only the tree answers.
bool ScanSettings(const std::string& text, DocumentInfo* record, PartReading* walk, bool* walkRead) {
  SettingsScan scan;
  for (const FieldDefinition& field : kFieldTable) {
    if (field.part != kSettingsEntry) continue;
    if (field.access.storeText || field.access.storeNumber) return false;
    if (field.access.storeFlag) scan.children.push_back(ScannedSetting{field.element, false, false, std::string()});
  }
  for (const char* name : kAnonymisationSwitches) {
    scan.children.push_back(ScannedSetting{name, false, false, std::string()});
  }
  if (text.empty() || ScanForBoth(text, SettingsScanHandlers(&scan), walk, walkRead) != XmlScanOutcome::kAccepted ||
      scan.mostAttributes > kMaxAttributesPerElement) {
    return false;
  }
  auto switchOn = [&](const char* local) {
    const ScannedSetting* child = FindScannedSetting(scan, local);
    return child && OnOffValue(child->hasValue ? child->value.c_str() : nullptr);
  };
  DocumentInfo& r = *record;
  for (const FieldDefinition& field : kFieldTable) {
    if (field.part == kSettingsEntry && field.access.storeFlag) field.access.storeFlag(switchOn(field.element), &r);
  }
  r.compatibilityMode =
      scan.rootIsSettings && scan.compatibilityFound &&
      CompatibilityModeOfValue(scan.compatibilityHasValue ? scan.compatibilityValue.c_str() : nullptr);
  r.anonymisation = (switchOn(kAnonymisationSwitches[0]) ? 1 : 0) + (switchOn(kAnonymisationSwitches[1]) ? 2 : 0);
  r.protectionKey = scan.protectionPresent
                        ? ProtectionKeyOfValues(scan.hasEnforcement ? scan.enforcement.c_str() : nullptr,
                                                scan.hasEdit ? scan.edit.c_str() : nullptr)
                        : "No protection";
  return true;
}

// The comment count from the element scan; false when the tree must count.
bool ScanCommentCount(const std::string& text, int32_t* count, PartReading* walk, bool* walkRead) {
  CommentsScan scan;
  if (text.empty() || ScanForBoth(text, CommentsScanHandlers(&scan), walk, walkRead) != XmlScanOutcome::kAccepted ||
      scan.mostAttributes > kMaxAttributesPerElement) {
    return false;
  }
  *count = scan.count;
  return true;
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
  return OnOffValue(TreeAttribute(element, {kW, "val"}));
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
  // The settings and comments are read from the element scan where it
  // decides; only a text it leaves undecided gets a tree.
  DocumentInfo& r = *record;
  const bool settingsScanned = ScanSettings(parts.settingsXml, &r, parts.settingsWalk, parts.settingsWalkRead);
  int32_t scannedComments = 0;
  const bool commentsScanned =
      ScanCommentCount(parts.commentsXml, &scannedComments, parts.commentsWalk, parts.commentsWalkRead);
  XMLDocument coreDocument, appDocument, commentsDocument, settingsDocument, bodyDocument;
  XMLDocument* core = ParseXmlText(parts.coreXml, &coreDocument) ? &coreDocument : nullptr;
  XMLDocument* app = ParseXmlText(parts.appXml, &appDocument) ? &appDocument : nullptr;
  XMLDocument* comments =
      !commentsScanned && ParseXmlText(parts.commentsXml, &commentsDocument) ? &commentsDocument : nullptr;
  XMLDocument* settings =
      !settingsScanned && ParseUpToNul(parts.settingsXml, &settingsDocument) ? &settingsDocument : nullptr;
  XMLDocument* body = ParseUpToNul(parts.documentXml, &bodyDocument) ? &bodyDocument : nullptr;

  // The values read straight from an element, as the field table places them.
  for (const FieldDefinition& field : kFieldTable) {
    if (!field.part || (field.part == kSettingsEntry && settingsScanned)) continue;
    XMLDocument* document = field.part == kCorePropertiesEntry  ? core
                            : field.part == kAppPropertiesEntry ? app
                            : field.part == kSettingsEntry      ? settings
                                                                : nullptr;
    const FieldAccess& access = field.access;
    if (access.storeText) access.storeText(TextOf(document, field.element), &r);
    if (access.storeNumber) access.storeNumber(IntOf(document, field.element), &r);
    if (access.storeFlag) access.storeFlag(SettingSwitch(document, field.element), &r);
  }

  if (!settingsScanned) {
    r.compatibilityMode = CompatibilityModeOf(settings);
    r.anonymisation = (SettingSwitch(settings, "removePersonalInformation") ? 1 : 0) +
                      (SettingSwitch(settings, "removeDateAndTime") ? 2 : 0);
    r.protectionKey = ProtectionKeyOf(parts.settingsXml, settings);
  }

  r.commentCount = 0;
  if (commentsScanned) {
    r.commentCount = scannedComments;
  } else if (const XMLElement* root = comments ? comments->FirstChildElement() : nullptr) {
    for (const XMLElement* comment = FirstTreeChild(root, {kW, "comment"}, kUnprefixed); comment;
         comment = NextTreeSibling(comment, {kW, "comment"}, kUnprefixed)) {
      ++r.commentCount;
    }
  }

  r.hiddenText = HiddenTextOf(body);
}
