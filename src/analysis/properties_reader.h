// Reads the values of a DocumentInfo from the texts of its parts. Forgiving:
// whatever is missing or malformed keeps its empty value.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/document_info.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

/// Fills every value field of the record from the parts; each part is parsed once.
void ParseDocumentInfo(const DocumentParts& parts, DocumentInfo* record);

/// Parses a part text (a leading byte order mark dropped); false when empty or malformed.
bool ParseXmlText(const std::string& text, tinyxml2::XMLDocument* document);

/// Direct children of the root first, then the root, then a depth-first search.
tinyxml2::XMLElement* FindElementByName(tinyxml2::XMLDocument* document, const char* name);

/// Pre-order depth-first search.
tinyxml2::XMLElement* FindElementInSubtree(tinyxml2::XMLElement* element, const char* name);

/// The WordprocessingML on/off rule.
bool ReadOnOffElement(const tinyxml2::XMLElement* element);

/// Text of the named element of a part, or "".
std::string ReadElementText(const std::string& partText, const char* name);

/// True when a run directly in a body paragraph is formatted hidden.
bool ReadHiddenText(const std::string& documentText);
