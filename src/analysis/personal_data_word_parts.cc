// Personal data in the word parts. Their content is reported and kept:
// comments, tracked deletions that still hold text, hidden runs, fields
// that name the author or the file, and fields that link out of the
// document. Their attributes name the authors of changes and comments (the
// scrub's field changes rename them), the initials, the editors a
// permission names, and the dates.
#include <algorithm>
#include <string>

#include "analysis/personal_data_text.h"
#include "analysis/personal_data_walk.h"

namespace personal_data {

namespace {

using NS = XmlNamespace;

bool ContainsFieldNaming(const std::string& instruction) {
  std::string upper;
  for (char c : instruction) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  const size_t first = upper.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  for (const char* name : {"AUTHOR", "FILENAME", "USERNAME", "USERINITIALS", "USERADDRESS", "LASTSAVEDBY"}) {
    const std::string field(name);
    if (upper.compare(first, field.size(), field) == 0 &&
        (upper.size() == first + field.size() || upper[first + field.size()] == ' ' ||
         upper[first + field.size()] == '\\'))
      return true;
  }
  return false;
}

// A field that reaches out of the document (HYPERLINK, INCLUDETEXT,
// INCLUDEPICTURE, ...) to a local or network path names that path in its
// quoted argument.
void FieldLink(Walk* walk, const std::string& part, const std::string& instruction) {
  const size_t open = instruction.find('"');
  if (open == std::string::npos) return;
  const size_t close = instruction.find('"', open + 1);
  const std::string target =
      instruction.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  // Field arguments may double their backslashes.
  std::string halved = target;
  for (size_t at = halved.find("\\\\"); at != std::string::npos; at = halved.find("\\\\", at + 1)) halved.erase(at, 1);
  const char* kind = LocalOrNetworkKind(target);
  if (!kind) kind = LocalOrNetworkKind(halved);
  if (kind) {
    walk->Found(kLinks, part, target);
    ++walk->links[kind];
  }
}

}  // namespace

void WalkWordContent(Walk* walk, const PartTag& at) {
  if (at.space != NS::kWordprocessing) return;
  const std::string& text = at.text;
  if (at.local == "comment") {
    ++walk->comments;
    XmlElementSpan span;
    if (at.Span(&span)) walk->Found(kComments, at.part, TextContent(text, span.contentStart, span.contentEnd));
  } else if (at.local == "del") {
    XmlElementSpan span;
    if (at.Span(&span)) {
      XmlElementSpan inner;
      if (FindXmlElementNamed(text, {{NS::kWordprocessing, "delText"}}, span.contentStart, span.contentEnd, at.scopes,
                              1, &inner) == XmlSearch::kFound) {
        ++walk->deletionsWithText;
        walk->Found(kDeletions, at.part, TextContent(text, span.contentStart, span.contentEnd));
      }
    }
  } else if (at.local == "r") {
    // A run whose properties hide it: its text is what a reader does not see.
    XmlElementSpan span, vanish;
    if (at.Span(&span) && FindXmlElementNamed(text, {{NS::kWordprocessing, "vanish"}}, span.contentStart,
                                              span.contentEnd, at.scopes, 1, &vanish) == XmlSearch::kFound) {
      ++walk->hiddenRuns;
      walk->Found(kHidden, at.part, TextContent(text, span.contentStart, span.contentEnd));
    }
  } else if (at.local == "instrText") {
    const std::string instruction = at.Text();
    FieldLink(walk, at.part, instruction);
    XmlElementSpan span;
    if (ContainsFieldNaming(instruction) && at.Span(&span)) {
      // The result stands between the instruction and the field's end mark.
      size_t end = text.find("\"end\"", span.end);
      const size_t endSingle = text.find("'end'", span.end);
      end = std::min(end == std::string::npos ? text.size() : end,
                     endSingle == std::string::npos ? text.size() : endSingle);
      const size_t tagStart = text.rfind('<', end);
      const std::string result =
          TextContent(text, span.end, tagStart == std::string::npos || tagStart < span.end ? end : tagStart);
      ++walk->namingFields;
      walk->Found(kFieldResults, at.part, instruction + " -> " + result);
    }
  } else if (at.local == "fldSimple") {
    if (const XmlAttribute* instr = at.Attribute(NS::kWordprocessing, "instr")) {
      const std::string instruction = at.Value(*instr);
      FieldLink(walk, at.part, instruction);
      XmlElementSpan span;
      if (ContainsFieldNaming(instruction) && at.Span(&span)) {
        ++walk->namingFields;
        walk->Found(kFieldResults, at.part,
                    instruction + " -> " + TextContent(text, span.contentStart, span.contentEnd));
      }
    }
  }
}

void WalkAttributes(Walk* walk, const PartTag& at) {
  const PersonalDataRules& rules = walk->rules;
  for (const XmlAttribute& attribute : at.attributes) {
    // The local name is a view into this name: it must outlive the comparisons below.
    const std::string attributeName = Slice(at.text, attribute.nameStart, attribute.nameEnd);
    std::string_view attributeLocal;
    const XmlNamespace attributeSpace = AttributeNamespace(at.scopes, attributeName, &attributeLocal);
    const std::string value = at.Value(attribute);
    if (attributeSpace == NS::kWordprocessing && attributeLocal == "initials") {
      walk->Found(kAuthors, at.part, "initials: " + value);
      if (rules.remove && value != rules.initials) {
        at.SetAttribute(attribute, rules.initials);
        walk->Removed(kAuthors);
      }
    } else if (attributeSpace == NS::kWordprocessing &&
               (attributeLocal == "author" || attributeLocal == "originalAuthor")) {
      walk->Found(kAuthors, at.part, "author: " + value);
      walk->authorNames.insert(value);
    } else if (attributeSpace == NS::kWordprocessing && attributeLocal == "ed") {
      walk->Found(kEditors, at.part, value);
      if (rules.remove) {
        at.RemoveAttribute(attribute);
        walk->Removed(kEditors);
      }
    } else if ((attributeSpace == NS::kWordprocessing && attributeLocal == "date") ||
               ((attributeSpace == NS::kWordDateUtc || attributeSpace == NS::kCommentsExtensible) &&
                attributeLocal == "dateUtc")) {
      walk->Found(kDates, at.part, std::string(at.local) + ": " + value);
      if (rules.remove && rules.dates) {
        at.RemoveAttribute(attribute);
        walk->Removed(kDates);
      }
    }
  }
}

}  // namespace personal_data
