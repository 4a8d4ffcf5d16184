/*
 * Holds what the places of personal data share while walking one package: recording findings and
 * removal counts into the scan, and the edits a place makes on the tag it stands on. Edits are not
 * applied at once. Each PartTag method pushes a Splice onto its part's list, and ApplySplices
 * turns such a list into the new text. WalkXmlPart builds a PartTag for each start tag and hands
 * it to the places in a fixed order.
 */
#include "analysis/personal_data_walk.h"

#include <algorithm>

#include "analysis/personal_data_text.h"
#include "editing/xml_escaping.h"
#include "package/package_relationships.h"

namespace personal_data {

const char kPeople[] = "people in properties";
const char kFreeForm[] = "free-form properties";
const char kCustom[] = "custom properties";
const char kCustomXml[] = "custom XML data";
const char kAuthors[] = "authors and initials";
const char kPeopleIds[] = "people list and account ids";
const char kEditors[] = "editors on permissions";
const char kDates[] = "dates";
const char kPaths[] = "template and data-source paths";
const char kVariables[] = "document variables";
const char kLinks[] = "links";
const char kHidden[] = "hidden text";
const char kComments[] = "comments";
const char kDeletions[] = "tracked deletions";
const char kFieldResults[] = "field results";
const char kPictures[] = "picture metadata";
const char kEmbedded[] = "embedded documents";

void Walk::Found(const char* group, const std::string& part, const std::string& value) {
  scan->findings.push_back({group, part, value});
}

void Walk::Removed(const char* group) {
  // A report-only walk counts nothing here, though Found still records the finding.
  if (rules.remove) ++scan->removed[group];
}

std::string Walk::StoredName(const std::string& name) const {
  const std::string stored = FindStoredName(entries, name);
  return stored.empty() ? name : stored;
}

std::string ApplySplices(const std::string& text, std::vector<Splice> splices) {
  // Sorting by start, with the wider of two splices at one start first, puts a removed element
  // before the edits inside it. The loop then skips any splice that starts before the text already
  // consumed: for example, {10,50,""} followed by {20,25,"x"} leaves at=50, so the second splice
  // is dropped.
  std::sort(splices.begin(), splices.end(),
            [](const Splice& a, const Splice& b) { return a.start != b.start ? a.start < b.start : a.end > b.end; });
  std::string result;
  size_t at = 0;
  for (const Splice& splice : splices) {
    if (splice.start < at) continue;
    result.append(text, at, splice.start - at);
    result += splice.replacement;
    at = splice.end;
  }
  result.append(text, at, std::string::npos);
  return result;
}

std::string PartTag::Text() const {
  XmlElementSpan span;
  if (tag.kind == XmlTokenKind::kEmptyElementTag || !FindXmlElementEnd(text, tag, 0, &span)) return std::string();
  return TextContent(text, span.contentStart, span.contentEnd);
}

bool PartTag::Span(XmlElementSpan* span) const {
  // A self-closing tag has no end tag to find, so its span is the tag itself, with an empty
  // content range at its end.
  if (tag.kind == XmlTokenKind::kEmptyElementTag) {
    *span = XmlElementSpan();
    span->start = tag.start;
    span->end = span->contentStart = span->contentEnd = tag.end;
    span->selfClosing = true;
    return true;
  }
  return FindXmlElementEnd(text, tag, 0, span);
}

const XmlAttribute* PartTag::Attribute(XmlNamespace ns, const char* wanted) const {
  for (const XmlAttribute& attribute : attributes) {
    if (AttributeNameIs(scopes, Slice(text, attribute.nameStart, attribute.nameEnd), {ns, wanted})) return &attribute;
  }
  return nullptr;
}

const XmlAttribute* PartTag::Unqualified(const char* wanted) const {
  for (const XmlAttribute& attribute : attributes) {
    if (Slice(text, attribute.nameStart, attribute.nameEnd) == wanted) return &attribute;
  }
  return nullptr;
}

std::string PartTag::Value(const XmlAttribute& attribute) const { return AttributeValue(text, attribute); }

void PartTag::RemoveElement() const {
  XmlElementSpan span;
  if (Span(&span)) splices->push_back({span.start, span.end, ""});
}

void PartTag::SetText(const std::string& value) const {
  XmlElementSpan span;
  // Only the content is replaced, escaped for text; a self-closing element has no content range to
  // write into.
  if (Span(&span) && !span.selfClosing) splices->push_back({span.contentStart, span.contentEnd, EscapeXmlText(value)});
}

void PartTag::RemoveAttribute(const XmlAttribute& attribute) const {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // One past the value takes its closing quote along.
  const size_t end = attribute.valueEnd + 1;
  size_t start = attribute.nameStart;
  // The blanks in front go along only where something still separates
  // the neighbours: tinyxml2 also takes attributes written without one.
  if (end >= text.size() || blank(text[end]) || text[end] == '/' || text[end] == '>') {
    while (start > 0 && blank(text[start - 1])) --start;
  }
  // Removing b from <w:x a="1" b="2"/> reaches '/', so the blank before b goes as well. Removing a
  // from <w:x a="1"b="2"/> keeps its blank, since otherwise the tag would read <w:xb="2"/>.
  splices->push_back({start, end, ""});
}

void PartTag::SetAttribute(const XmlAttribute& attribute, const std::string& value) const {
  // Only the value between the quotes changes, escaped for the quote character the attribute was
  // written with.
  splices->push_back({attribute.valueStart, attribute.valueEnd, EscapeXmlAttribute(value, attribute.quote)});
}

bool WalkXmlPart(Walk* walk, const std::string& name, const std::string& text, bool isRelationships,
                 bool isContentTypes, std::vector<Splice>* splices) {
  // Property parts may write their elements with no namespace declaration; for names ending
  // app.xml or custom.xml, such elements are read as extended or custom properties.
  const XmlNamespace undeclared = EndsWithNoCase(name, "app.xml")      ? XmlNamespace::kExtendedProperties
                                  : EndsWithNoCase(name, "custom.xml") ? XmlNamespace::kCustomProperties
                                                                       : XmlNamespace::kNone;
  return ForEachXmlStartTagScoped(
      text, undeclared,
      [&](const XmlToken& tag, const std::vector<XmlAttribute>& attributes, const XmlNamespaceScopes& scopes) {
        // The local name is a view into this name: it must outlive every place below.
        const std::string qualified = Slice(text, tag.nameStart, tag.nameEnd);
        std::string_view local;
        const XmlNamespace space = ElementNamespace(scopes, qualified, &local);
        const PartTag at{name, text, tag, attributes, scopes, space, local, splices};
        // The package's own parts first: they are no word part, whatever
        // their elements are called.
        if (isRelationships && local == "Relationship") {
          WalkRelationship(walk, at);
          return;
        }
        if (isContentTypes && local == "Override") {
          WalkContentTypeOverride(walk, at);
          return;
        }
        // A property, setting or people-list tag claimed by its place skips the rest; otherwise
        // both the word content place and the attribute place see it.
        if (WalkProperty(walk, at) || WalkSetting(walk, at) || WalkPeopleList(walk, at)) return;
        WalkWordContent(walk, at);
        WalkAttributes(walk, at);
      });
}

}  // namespace personal_data
