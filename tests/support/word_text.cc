/*
 * Reads a word part with tinyxml2 and matches elements by namespace, not prefix: WordLocalName
 * resolves a prefix through the xmlns declarations on the element and its ancestors, and both the
 * text collector and the mark counter compare the local name it returns. VisibleWordText gathers
 * the text of t elements per paragraph, CountChangeAndCommentElements adds up change elements and
 * listed marks, and ParsesAsXml reports only whether parsing succeeds.
 */
#include "support/word_text.h"

#include <tinyxml2.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "analysis/revision_vocabulary.h"

namespace {

const char kWordNamespace[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The local name of an element when its namespace, resolved through the
// declarations of it and its ancestors, is WordprocessingML; "" otherwise.
std::string WordLocalName(const tinyxml2::XMLElement* element) {
  const std::string name = element->Name();
  const size_t colon = name.find(':');
  const std::string prefix = colon == std::string::npos ? "" : name.substr(0, colon);
  // An unprefixed name looks for the default declaration "xmlns"; "w:t" looks for "xmlns:w".
  const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
  // The nearest declaration decides: once one is found the answer is given without looking further
  // up, and reaching the document node without one gives "".
  for (const tinyxml2::XMLNode* at = element; at; at = at->Parent()) {
    const tinyxml2::XMLElement* scope = at->ToElement();
    if (!scope) break;
    if (const char* uri = scope->Attribute(attribute.c_str())) {
      return std::strcmp(uri, kWordNamespace) == 0 ? name.substr(colon == std::string::npos ? 0 : colon + 1) : "";
    }
  }
  return "";
}

void CollectText(const tinyxml2::XMLElement* element, std::vector<std::string>* paragraphs, int current) {
  for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string local = WordLocalName(child);
    if (local == "p") {
      paragraphs->emplace_back();
      // A nested paragraph gets its own entry and its index; e.g. a text-box paragraph inside
      // paragraph 0 becomes entry 1, and t elements after the box still go to entry 0, since the
      // outer call keeps current 0.
      CollectText(child, paragraphs, static_cast<int>(paragraphs->size()) - 1);
    } else if (local == "t" && current >= 0) {
      if (const char* text = child->GetText()) (*paragraphs)[static_cast<size_t>(current)] += text;
    } else {
      CollectText(child, paragraphs, current);
    }
  }
}

int CountMarks(const tinyxml2::XMLElement* element) {
  int count = 0;
  for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string local = WordLocalName(child);
    // Any name the revision vocabulary gives the change role counts, whatever list below also
    // names it.
    const bool change = !local.empty() && (RevisionRolesOfLocalName(local.c_str(), local.size()) & kChange) != 0;
    static const char* const kMarks[] = {"moveTo",           "moveFromRangeStart",
                                         "moveFromRangeEnd", "moveToRangeStart",
                                         "moveToRangeEnd",   "cellIns",
                                         "cellDel",          "cellMerge",
                                         "numberingChange",  "commentRangeStart",
                                         "commentRangeEnd",  "commentReference"};
    bool mark = false;
    for (const char* name : kMarks) mark = mark || local == name;
    // An element counts once even when it is both a change and a listed mark.
    count += (change || mark) ? 1 : 0;
    // Descendants are counted after the element itself, so the total covers the whole subtree
    // below the element passed in, but not that element.
    count += CountMarks(child);
  }
  return count;
}

}  // namespace

std::string VisibleWordText(const std::string& xml) {
  // Whitespace is kept, so spaces inside t elements reach the text.
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return "<unparsable>";
  std::vector<std::string> paragraphs;
  CollectText(document.RootElement(), &paragraphs, -1);
  std::string text;
  // Paragraphs are joined with "\n" and no trailing one; no paragraph at all gives "".
  for (size_t i = 0; i < paragraphs.size(); ++i) text += (i ? "\n" : "") + paragraphs[i];
  return text;
}

bool ParsesAsXml(const std::string& xml) {
  tinyxml2::XMLDocument document;
  return document.Parse(xml.data(), xml.size()) == tinyxml2::XML_SUCCESS;
}

int CountChangeAndCommentElements(const std::string& xml) {
  tinyxml2::XMLDocument document;
  if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return -1;
  const tinyxml2::XMLElement* root = document.RootElement();
  if (!root) return 0;
  const std::string local = WordLocalName(root);
  // CountMarks counts only below the root, so the root is added here, as 0 or 1, and only when it
  // has the change role.
  return CountMarks(root) + (!local.empty() && (RevisionRolesOfLocalName(local.c_str(), local.size()) & kChange));
}
