#include "analysis/personal_data.h"

#include <algorithm>
#include <cstdio>

#include "editing/picture_metadata.h"
#include "editing/xml_escaping.h"
#include "package/memory_package.h"
#include "package/package_reader.h"
#include "package/package_relationships.h"
#include "package/package_rewriter.h"
#include "package/part_encoding.h"
#include "text/ascii.h"
#include "text/text_codec.h"
#include "xml/xml_scoped_lookup.h"

const char* const kPersonalDataGroups[] = {
    "people in properties",
    "free-form properties",
    "custom properties",
    "custom XML data",
    "authors and initials",
    "people list and account ids",
    "editors on permissions",
    "dates",
    "template and data-source paths",
    "document variables",
    "links",
    "hidden text",
    "comments",
    "tracked deletions",
    "field results",
    "picture metadata",
    "embedded documents",
};
const size_t kPersonalDataGroupCount = sizeof(kPersonalDataGroups) / sizeof(kPersonalDataGroups[0]);

namespace {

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

using NS = XmlNamespace;

// The package's stored names while a walk runs, so that a target or a part
// name written in another letter case still finds its entry.
thread_local const std::vector<std::string>* gEntries = nullptr;

std::string FindStoredNameIn(const std::string& name) {
  if (!gEntries) return name;
  const std::string stored = FindStoredName(*gEntries, name);
  return stored.empty() ? name : stored;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && EqualsIgnoringAsciiCase(text.substr(text.size() - n), suffix);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  return text.size() >= n && EqualsIgnoringAsciiCase(text.substr(0, n), prefix);
}

bool IsXmlEntry(const std::string& name) {
  return EndsWithNoCase(name, ".xml") || EndsWithNoCase(name, ".rels") || EndsWithNoCase(name, ".psmdcp");
}

// The last segment of a path written with either separator: what a
// template path keeps, since the name alone tells no one's folder.
std::string FileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool IsPictureName(const std::string& name) {
  for (const char* extension : {".jpg", ".jpeg", ".jpe", ".jfif", ".png"}) {
    if (EndsWithNoCase(name, extension)) return true;
  }
  return false;
}

bool HasFolder(const std::string& path) { return path.find_first_of("/\\") != std::string::npos; }

// A target that leaves the package for the user's own disk or a share.
const char* LocalOrNetworkKind(const std::string& target) {
  if (StartsWithNoCase(target, "file:")) return "local path";
  if (target.size() >= 2 && (target[0] == '\\' || target[0] == '/') && target[1] == target[0]) return "network path";
  if (target.size() >= 3 && ((target[0] | 0x20) >= 'a' && (target[0] | 0x20) <= 'z') && target[1] == ':' &&
      (target[2] == '\\' || target[2] == '/'))
    return "local path";
  return nullptr;
}

// The part whose relationships a relationships part holds:
// "word/_rels/document.xml.rels" is word/document.xml's, "_rels/.rels" the
// package's (""). A name of another shape names no source.
std::string SourcePartOf(const std::string& relationshipsName) {
  const size_t rels = relationshipsName.rfind("_rels/");
  if (rels == std::string::npos || (rels > 0 && relationshipsName[rels - 1] != '/') ||
      !EndsWithNoCase(relationshipsName, ".rels") || relationshipsName.size() < rels + 6 + 5)
    return "";
  return relationshipsName.substr(0, rels) +
         relationshipsName.substr(rels + 6, relationshipsName.size() - rels - 6 - 5);
}

struct Splice {
  size_t start;
  size_t end;
  std::string replacement;
};

// Applies splices that do not overlap an earlier, wider one: a removed
// element takes every change inside it along.
std::string ApplySplices(const std::string& text, std::vector<Splice> splices) {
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

std::string Slice(const std::string& text, size_t start, size_t end) { return text.substr(start, end - start); }

std::string AttributeValue(const std::string& text, const XmlAttribute& attribute) {
  return UnescapeXml(Slice(text, attribute.valueStart, attribute.valueEnd));
}

// The character data of an element, its tags left out and pieces joined by
// a blank where markup stood between them.
std::string TextContent(const std::string& text, size_t from, size_t to) {
  std::string content;
  size_t at = from;
  while (at < to) {
    XmlToken token;
    if (!ReadXmlToken(text, at, &token) || token.end <= at) break;
    if (token.kind == XmlTokenKind::kText || token.kind == XmlTokenKind::kCData) {
      std::string piece = token.kind == XmlTokenKind::kText ? UnescapeXml(Slice(text, token.start, token.end))
                                                            : Slice(text, token.start + 9, token.end - 3);
      const size_t first = piece.find_first_not_of(" \t\r\n");
      if (first != std::string::npos) {
        const size_t last = piece.find_last_not_of(" \t\r\n");
        if (!content.empty()) content += ' ';
        content += piece.substr(first, last - first + 1);
      }
    }
    at = token.end;
  }
  return content;
}

// The attribute values of every tag in a span, "name=value", for elements
// such as the mail merge data whose content is held in attributes.
std::string AttributeValues(const std::string& text, size_t from, size_t to) {
  std::string values;
  size_t at = from;
  while (at < to) {
    XmlToken token;
    std::vector<XmlAttribute> attributes;
    if (!ReadXmlToken(text, at, &token, &attributes) || token.end <= at) break;
    if (token.kind == XmlTokenKind::kStartTag || token.kind == XmlTokenKind::kEmptyElementTag) {
      for (const XmlAttribute& attribute : attributes) {
        const std::string name = Slice(text, attribute.nameStart, attribute.nameEnd);
        if (IsNamespaceDeclaration(name)) continue;
        if (!values.empty()) values += "; ";
        values += name + "=" + AttributeValue(text, attribute);
      }
    }
    at = token.end;
  }
  return values;
}

// The name a person knows a free-form property by.
std::string FreeFormFieldName(std::string_view local) {
  if (local == "description") return "Comments";
  if (local == "contentStatus") return "Status";
  std::string name(local);
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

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

struct Walk {
  const PersonalDataRules& rules;
  PersonalDataScan* scan;
  std::set<std::string> removedParts;  // stored names
  size_t comments = 0, deletionsWithText = 0, hiddenRuns = 0, namingFields = 0;
  std::map<std::string, size_t> links;  // kind -> count
  std::set<std::string> keptFreeForm;
  std::set<std::string> authorNames;  // of changes, comments and the people list: renamed by the field changes

  void Found(const char* group, const std::string& part, const std::string& value) {
    scan->findings.push_back({group, part, value});
  }
  void Removed(const char* group) {
    if (rules.remove) ++scan->removed[group];
  }
  // A field that reaches out of the document (HYPERLINK, INCLUDETEXT,
  // INCLUDEPICTURE, ...) to a local or network path names that path in its
  // quoted argument.
  void FieldLink(const std::string& part, const std::string& instruction) {
    const size_t open = instruction.find('"');
    if (open == std::string::npos) return;
    const size_t close = instruction.find('"', open + 1);
    const std::string target =
        instruction.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    // Field arguments may double their backslashes.
    std::string halved = target;
    for (size_t at = halved.find("\\\\"); at != std::string::npos; at = halved.find("\\\\", at + 1))
      halved.erase(at, 1);
    const char* kind = LocalOrNetworkKind(target);
    if (!kind) kind = LocalOrNetworkKind(halved);
    if (kind) {
      Found(kLinks, part, target);
      ++links[kind];
    }
  }
};

// One XML part: what it holds, and (with rules.remove) the splices that take
// the metadata out. False when the part cannot be tokenised to its end.
bool WalkXmlPart(Walk* walk, const std::string& name, const std::string& text, bool isRelationships,
                 bool isContentTypes, std::vector<Splice>* splices) {
  const PersonalDataRules& rules = walk->rules;
  const XmlNamespace undeclared = EndsWithNoCase(name, "app.xml")      ? NS::kExtendedProperties
                                  : EndsWithNoCase(name, "custom.xml") ? NS::kCustomProperties
                                                                       : NS::kNone;
  auto emptyText = [&](const XmlToken& tag) {
    XmlElementSpan span;
    if (tag.kind == XmlTokenKind::kEmptyElementTag || !FindXmlElementEnd(text, tag, 0, &span)) return std::string();
    const std::string value = TextContent(text, span.contentStart, span.contentEnd);
    return value;
  };
  auto spanOf = [&](const XmlToken& tag, XmlElementSpan* span) {
    if (tag.kind == XmlTokenKind::kEmptyElementTag) {
      *span = XmlElementSpan();
      span->start = tag.start;
      span->end = span->contentStart = span->contentEnd = tag.end;
      span->selfClosing = true;
      return true;
    }
    return FindXmlElementEnd(text, tag, 0, span);
  };
  auto removeElement = [&](const XmlToken& tag) {
    XmlElementSpan span;
    if (spanOf(tag, &span)) splices->push_back({span.start, span.end, ""});
  };
  auto setText = [&](const XmlToken& tag, const std::string& value) {
    XmlElementSpan span;
    if (spanOf(tag, &span) && !span.selfClosing)
      splices->push_back({span.contentStart, span.contentEnd, EscapeXmlText(value)});
  };
  auto removeAttribute = [&](const XmlAttribute& attribute) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const size_t end = attribute.valueEnd + 1;
    size_t start = attribute.nameStart;
    // The blanks in front go along only where something still separates
    // the neighbours: tinyxml2 also takes attributes written without one.
    if (end >= text.size() || blank(text[end]) || text[end] == '/' || text[end] == '>') {
      while (start > 0 && blank(text[start - 1])) --start;
    }
    splices->push_back({start, end, ""});
  };
  auto setAttribute = [&](const XmlAttribute& attribute, const std::string& value) {
    splices->push_back({attribute.valueStart, attribute.valueEnd, EscapeXmlAttribute(value, attribute.quote)});
  };

  return ForEachXmlStartTagScoped(
      text, undeclared,
      [&](const XmlToken& tag, const std::vector<XmlAttribute>& attributes, const XmlNamespaceScopes& scopes) {
        std::string_view local;
        const std::string qualified = Slice(text, tag.nameStart, tag.nameEnd);
        const XmlNamespace space = ElementNamespace(scopes, qualified, &local);
        auto attr = [&](XmlNamespace ns, const char* wanted) -> const XmlAttribute* {
          for (const XmlAttribute& attribute : attributes) {
            if (AttributeNameIs(scopes, Slice(text, attribute.nameStart, attribute.nameEnd), {ns, wanted}))
              return &attribute;
          }
          return nullptr;
        };
        auto unqualified = [&](const char* wanted) -> const XmlAttribute* {
          for (const XmlAttribute& attribute : attributes) {
            if (Slice(text, attribute.nameStart, attribute.nameEnd) == wanted) return &attribute;
          }
          return nullptr;
        };

        if (isRelationships && local == "Relationship") {
          const XmlAttribute* type = unqualified("Type");
          const XmlAttribute* target = unqualified("Target");
          const XmlAttribute* mode = unqualified("TargetMode");
          if (!type || !target) return;
          const std::string typeText = AttributeValue(text, *type), targetText = AttributeValue(text, *target);
          const bool external = mode && AttributeValue(text, *mode) == "External";
          const std::string source = SourcePartOf(name);
          const std::string resolved = external ? "" : ResolveRelationshipTarget(source, targetText);
          auto endsType = [&](const char* kind) { return EndsWithNoCase(typeText, kind); };
          if (endsType("/attachedTemplate")) {
            if (HasFolder(targetText)) {
              walk->Found(kPaths, name, targetText);
              if (rules.remove) {
                setAttribute(*target, FileNameOf(targetText));
                walk->Removed(kPaths);
              }
            }
          } else if (endsType("/mailMergeSource") || endsType("/mailMergeHeaderSource") || endsType("/recipientData")) {
            walk->Found(kPaths, name, targetText);
            if (rules.remove) {
              removeElement(tag);
              walk->Removed(kPaths);
            }
          } else if (!resolved.empty() && walk->removedParts.count(FindStoredNameIn(resolved))) {
            if (rules.remove) removeElement(tag);
          } else if (external) {
            if (const char* kind = LocalOrNetworkKind(targetText)) {
              walk->Found(kLinks, name, targetText);
              ++walk->links[kind];
            }
          }
          return;
        }
        if (isContentTypes && local == "Override") {
          const XmlAttribute* partName = unqualified("PartName");
          if (!partName) return;
          std::string part = AttributeValue(text, *partName);
          if (!part.empty() && part[0] == '/') part.erase(0, 1);
          if (rules.remove && walk->removedParts.count(FindStoredNameIn(part))) removeElement(tag);
          return;
        }

        // Properties: the people fields, the free-form ones, the dates.
        if ((space == NS::kDublinCore && local == "creator") ||
            (space == NS::kCoreProperties && local == "lastModifiedBy") ||
            (space == NS::kExtendedProperties && (local == "Manager" || local == "Company"))) {
          const std::string value = emptyText(tag);
          if (!value.empty()) {
            walk->Found(kPeople, name, std::string(local) + ": " + value);
            if (rules.remove) {
              setText(tag, "");
              walk->Removed(kPeople);
            }
          }
          return;
        }
        if ((space == NS::kDublinCore && (local == "title" || local == "subject" || local == "description")) ||
            (space == NS::kCoreProperties &&
             (local == "keywords" || local == "category" || local == "contentStatus"))) {
          const std::string value = emptyText(tag);
          if (!value.empty()) {
            walk->Found(kFreeForm, name, std::string(local) + ": " + value);
            if (rules.remove && rules.properties) {
              setText(tag, "");
              walk->Removed(kFreeForm);
            } else {
              walk->keptFreeForm.insert(FreeFormFieldName(local));
            }
          }
          return;
        }
        if ((space == NS::kDublinCoreTerms && (local == "created" || local == "modified")) ||
            (space == NS::kCoreProperties && local == "lastPrinted")) {
          walk->Found(kDates, name, std::string(local) + ": " + emptyText(tag));
          if (rules.remove && rules.dates) {
            removeElement(tag);
            walk->Removed(kDates);
          }
          return;
        }
        if (space == NS::kExtendedProperties) {
          if (local == "TotalTime") {
            const std::string value = emptyText(tag);
            if (!value.empty() && value != "0") {
              walk->Found(kDates, name, "editing time: " + value + " min");
              if (rules.remove && rules.dates) {
                setText(tag, "0");
                walk->Removed(kDates);
              }
            }
          } else if (local == "HyperlinkBase") {
            const std::string value = emptyText(tag);
            if (!value.empty()) {
              walk->Found(kLinks, name, "hyperlink base: " + value);
              if (rules.remove) {
                setText(tag, "");
                walk->Removed(kLinks);
              }
            }
          } else if (local == "HLinks") {
            XmlElementSpan span;
            if (spanOf(tag, &span)) {
              walk->Found(kLinks, name, "HLinks: " + TextContent(text, span.contentStart, span.contentEnd));
              if (rules.remove) {
                removeElement(tag);
                walk->Removed(kLinks);
              }
            }
          } else if (local == "Template") {
            const std::string value = emptyText(tag);
            if (HasFolder(value)) {
              walk->Found(kPaths, name, "template: " + value);
              if (rules.remove) {
                setText(tag, FileNameOf(value));
                walk->Removed(kPaths);
              }
            }
          }
          return;
        }
        if (space == NS::kCustomProperties && local == "property") {
          const XmlAttribute* propertyName = unqualified("name");
          XmlElementSpan span;
          const std::string value = spanOf(tag, &span) ? TextContent(text, span.contentStart, span.contentEnd) : "";
          walk->Found(kCustom, name, (propertyName ? AttributeValue(text, *propertyName) : "?") + ": " + value);
          return;
        }

        // Settings: mail merge data and document variables.
        if (space == NS::kWordprocessing && local == "mailMerge") {
          XmlElementSpan span;
          if (spanOf(tag, &span)) {
            walk->Found(kPaths, name, "mail merge: " + AttributeValues(text, span.start, span.end));
            if (rules.remove) {
              removeElement(tag);
              walk->Removed(kPaths);
            }
          }
          return;
        }
        if (space == NS::kWordprocessing && local == "docVars") {
          if (rules.remove) removeElement(tag);
          return;
        }
        if (space == NS::kWordprocessing && local == "docVar") {
          const XmlAttribute* varName = attr(NS::kWordprocessing, "name");
          const XmlAttribute* varValue = attr(NS::kWordprocessing, "val");
          walk->Found(kVariables, name,
                      (varName ? AttributeValue(text, *varName) : "") + ": " +
                          (varValue ? AttributeValue(text, *varValue) : ""));
          walk->Removed(kVariables);
          return;
        }
        if (space == NS::kWord2012 && local == "presenceInfo") {
          const XmlAttribute* provider = attr(NS::kWord2012, "providerId");
          const XmlAttribute* user = attr(NS::kWord2012, "userId");
          walk->Found(
              kPeopleIds, name,
              (provider ? AttributeValue(text, *provider) : "") + ": " + (user ? AttributeValue(text, *user) : ""));
          if (rules.remove) {
            removeElement(tag);
            walk->Removed(kPeopleIds);
          }
          return;
        }
        if (space == NS::kWord2012 && local == "person") {
          if (const XmlAttribute* author = attr(NS::kWord2012, "author")) {
            walk->Found(kPeopleIds, name, "person: " + AttributeValue(text, *author));
            walk->authorNames.insert(AttributeValue(text, *author));
          }
        }

        // Content: reported, and kept.
        if (space == NS::kWordprocessing) {
          if (local == "comment") {
            ++walk->comments;
            XmlElementSpan span;
            if (spanOf(tag, &span)) walk->Found(kComments, name, TextContent(text, span.contentStart, span.contentEnd));
          } else if (local == "del") {
            XmlElementSpan span;
            if (spanOf(tag, &span)) {
              XmlElementSpan inner;
              if (FindXmlElementNamed(text, {{NS::kWordprocessing, "delText"}}, span.contentStart, span.contentEnd,
                                      scopes, 1, &inner) == XmlSearch::kFound) {
                ++walk->deletionsWithText;
                walk->Found(kDeletions, name, TextContent(text, span.contentStart, span.contentEnd));
              }
            }
          } else if (local == "r") {
            // A run whose properties hide it: its text is what a reader does not see.
            XmlElementSpan span, vanish;
            if (spanOf(tag, &span) && FindXmlElementNamed(text, {{NS::kWordprocessing, "vanish"}}, span.contentStart,
                                                          span.contentEnd, scopes, 1, &vanish) == XmlSearch::kFound) {
              ++walk->hiddenRuns;
              walk->Found(kHidden, name, TextContent(text, span.contentStart, span.contentEnd));
            }
          } else if (local == "instrText") {
            const std::string instruction = emptyText(tag);
            walk->FieldLink(name, instruction);
            XmlElementSpan span;
            if (ContainsFieldNaming(instruction) && spanOf(tag, &span)) {
              // The result stands between the instruction and the field's end mark.
              size_t end = text.find("\"end\"", span.end);
              const size_t endSingle = text.find("'end'", span.end);
              end = std::min(end == std::string::npos ? text.size() : end,
                             endSingle == std::string::npos ? text.size() : endSingle);
              const size_t tagStart = text.rfind('<', end);
              const std::string result =
                  TextContent(text, span.end, tagStart == std::string::npos || tagStart < span.end ? end : tagStart);
              ++walk->namingFields;
              walk->Found(kFieldResults, name, instruction + " -> " + result);
            }
          } else if (local == "fldSimple") {
            if (const XmlAttribute* instr = attr(NS::kWordprocessing, "instr")) {
              const std::string instruction = AttributeValue(text, *instr);
              walk->FieldLink(name, instruction);
              XmlElementSpan span;
              if (ContainsFieldNaming(instruction) && spanOf(tag, &span)) {
                ++walk->namingFields;
                walk->Found(kFieldResults, name,
                            instruction + " -> " + TextContent(text, span.contentStart, span.contentEnd));
              }
            }
          }
        }

        // Attributes, on whatever element they stand.
        for (const XmlAttribute& attribute : attributes) {
          // The local name is a view into this name: it must outlive the comparisons below.
          const std::string attributeName = Slice(text, attribute.nameStart, attribute.nameEnd);
          std::string_view attributeLocal;
          const XmlNamespace attributeSpace = AttributeNamespace(scopes, attributeName, &attributeLocal);
          const std::string value = AttributeValue(text, attribute);
          if (attributeSpace == NS::kWordprocessing && attributeLocal == "initials") {
            walk->Found(kAuthors, name, "initials: " + value);
            if (rules.remove && value != rules.initials) {
              setAttribute(attribute, rules.initials);
              walk->Removed(kAuthors);
            }
          } else if (attributeSpace == NS::kWordprocessing &&
                     (attributeLocal == "author" || attributeLocal == "originalAuthor")) {
            walk->Found(kAuthors, name, "author: " + value);
            walk->authorNames.insert(value);
          } else if (attributeSpace == NS::kWordprocessing && attributeLocal == "ed") {
            walk->Found(kEditors, name, value);
            if (rules.remove) {
              removeAttribute(attribute);
              walk->Removed(kEditors);
            }
          } else if ((attributeSpace == NS::kWordprocessing && attributeLocal == "date") ||
                     ((attributeSpace == NS::kWordDateUtc || attributeSpace == NS::kCommentsExtensible) &&
                      attributeLocal == "dateUtc")) {
            walk->Found(kDates, name, std::string(local) + ": " + value);
            if (rules.remove && rules.dates) {
              removeAttribute(attribute);
              walk->Removed(kDates);
            }
          }
        }
      });
}

// An embedded Office Open XML package: a document of Word, Excel or
// PowerPoint whose own properties and parts the same walk reads. Binary
// workbooks (.xlsb) and OLE objects hold their data where no XML walk sees
// it, and stay counted as kept.
bool IsEmbeddedOoxmlPackage(const std::string& name) {
  for (const char* extension : {".docx", ".docm", ".dotx", ".dotm", ".xlsx", ".xlsm", ".xltx", ".xltm", ".pptx",
                                ".pptm", ".potx", ".potm", ".ppsx", ".ppsm"}) {
    if (EndsWithNoCase(name, extension)) return true;
  }
  return false;
}

// How deep the walk goes into embedded packages: the document's own
// embeddings are walked, a package embedded in one of them is counted as
// kept. Office nests rarely deeper, and each level would hold a further
// copy of a package in memory.
constexpr int kEmbeddedLevels = 1;

PersonalDataScan ScanPackage(const std::vector<std::string>& entries, const EntryReader& readEntry,
                             const PersonalDataRules& rules, int level);

// The walk over one embedded package, its findings and remarks named by the
// embedded entry, and with rules.remove its new bytes staged as the edit of
// that entry, so that the document still has one rewrite. False when it
// could not be walked (the reason is in scan->unreadable).
bool ScanEmbeddedPackage(const std::string& entry, const std::string& bytes, const PersonalDataRules& rules, int level,
                         PersonalDataScan* scan) {
  MemoryPackage nested;
  std::string reason;
  if (!ReadMemoryPackage(bytes, &nested, &reason)) {
    scan->unreadable.push_back(entry + ": the embedded document cannot be read: " + reason);
    return false;
  }
  PersonalDataScan inner = ScanPackage(
      nested.names,
      [&](const std::string& name, std::string* content) {
        const auto found = nested.contents.find(name);
        if (found == nested.contents.end()) return false;
        *content = found->second;
        return true;
      },
      rules, level + 1);
  const std::string prefix = entry + ": ";
  for (PersonalDataFinding& finding : inner.findings) {
    finding.part = prefix + finding.part;
    scan->findings.push_back(std::move(finding));
  }
  for (const std::string& unreadable : inner.unreadable) scan->unreadable.push_back(prefix + unreadable);
  for (const std::string& note : inner.notes) scan->notes.push_back(prefix + note);
  for (const std::string& kept : inner.kept) scan->kept.push_back(prefix + kept);
  if (!inner.unreadable.empty()) return false;
  for (const auto& [group, count] : inner.removed) scan->removed[group] += count;
  if (rules.remove && (!inner.edits.empty() || !inner.removals.empty())) {
    std::string rewritten;
    if (!RewritePackageBytes(bytes, inner.edits, inner.removals, &rewritten)) {
      scan->unreadable.push_back(prefix + "the embedded document cannot be written anew");
      return false;
    }
    scan->edits[entry] = std::move(rewritten);
  }
  return true;
}

PersonalDataScan ScanPackage(const std::vector<std::string>& entries, const EntryReader& readEntry,
                             const PersonalDataRules& rules, int level) {
  PersonalDataScan scan;
  // Every read that fails is named, whichever step made it: a relationships
  // part that could not be read would otherwise hide the parts it names.
  std::set<std::string> failedReads;
  const EntryReader read = [&](const std::string& name, std::string* bytes) {
    if (readEntry(name, bytes)) return true;
    if (failedReads.insert(name).second) scan.unreadable.push_back(name + ": cannot be read from the package");
    return false;
  };
  Walk walk{rules, &scan, {}, 0, 0, 0, 0, {}, {}, {}};
  // An embedded package's walk runs inside the document's and hands the
  // document's names back when it ends.
  struct Reset {
    const std::vector<std::string>* outer = gEntries;
    ~Reset() { gEntries = outer; }
  } reset;
  gEntries = &entries;

  // The parts removed whole: the custom properties (by relationship and by
  // the usual name) and the custom XML data with their own relationships.
  PackagePartNames names = FindPackageParts(entries, read);
  std::set<std::string> customParts;
  if (!names.customProperties.empty()) customParts.insert(names.customProperties);
  for (const std::string& entry : entries) {
    if (EqualsIgnoringAsciiCase(entry, kCustomPropertiesEntry)) customParts.insert(entry);
    if (StartsWithNoCase(entry, "customXml/")) walk.removedParts.insert(entry);
  }
  for (const std::string& part : customParts) walk.removedParts.insert(part);
  for (const std::string& entry : entries) {
    if (!IsXmlEntry(entry)) continue;
    // A relationships part of a removed part goes with it.
    for (const std::string& part : std::set<std::string>(walk.removedParts)) {
      if (EqualsIgnoringAsciiCase(entry, RelationshipsPartOf(part))) walk.removedParts.insert(entry);
    }
  }
  // The recipient data of a mail merge lives in the package.
  for (const std::string& entry : entries) {
    if (!EndsWithNoCase(entry, ".rels")) continue;
    std::string bytes;
    if (!read(entry, &bytes)) continue;
    MakeEditablePartText(&bytes);
    for (const PackageRelationship& relationship : ParseRelationships(bytes)) {
      if (!relationship.external && EndsWithNoCase(relationship.type, "/recipientData")) {
        const std::string source = SourcePartOf(entry);
        const std::string stored = FindStoredName(entries, ResolveRelationshipTarget(source, relationship.target));
        if (!stored.empty()) walk.removedParts.insert(stored);
      }
    }
  }

  size_t embedded = 0, embeddedWalked = 0, otherPictures = 0;
  for (const std::string& entry : entries) {
    if (entry.empty() || entry.back() == '/') continue;
    const bool removedWhole = walk.removedParts.count(entry) > 0;
    std::string bytes;
    if (!IsXmlEntry(entry)) {
      if (removedWhole) {
        if (rules.remove) scan.removals.insert(entry);
        continue;
      }
      // An embedded Office document is walked like the document itself,
      // one level deep; anything else embedded is counted, not opened.
      if (entry.find("/embeddings/") != std::string::npos) {
        walk.Found(kEmbedded, entry, FileNameOf(entry));
        if (level < kEmbeddedLevels && IsEmbeddedOoxmlPackage(entry)) {
          if (read(entry, &bytes) && ScanEmbeddedPackage(entry, bytes, rules, level, &scan)) ++embeddedWalked;
        } else {
          ++embedded;
        }
        continue;
      }
      // Other entries are read for their signature; one too large to read
      // (a video, say) is media whose metadata this walk does not read, and
      // is counted as such; a picture by its name is named.
      if (!readEntry(entry, &bytes)) {
        if (IsPictureName(entry)) {
          walk.Found(kPictures, entry, "the picture cannot be read; its metadata is unknown");
          scan.notes.push_back(entry + ": the picture cannot be read; it was left as it was");
        } else {
          ++otherPictures;
        }
        continue;
      }
    } else if (!read(entry, &bytes)) {
      continue;
    }
    if (IsXmlEntry(entry)) {
      std::string text = bytes;
      const bool utf16 = DetectPartEncoding(text) != PartEncoding::kUtf8OrLegacy;
      if (utf16) MakeEditablePartText(&text);
      const bool isCustomXmlData = StartsWithNoCase(entry, "customXml/") && !EndsWithNoCase(entry, ".rels") &&
                                   FileNameOf(entry).rfind("itemProps", 0) != 0;
      std::vector<Splice> splices;
      const bool isRelationships = EndsWithNoCase(entry, ".rels");
      const bool isContentTypes = EqualsIgnoringAsciiCase(entry, "[Content_Types].xml");
      // A byte order mark stays where it is; the walk starts behind it.
      const size_t body = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
      std::string walked = text.substr(body);
      if (!WalkXmlPart(&walk, entry, walked, isRelationships, isContentTypes, &splices)) {
        scan.unreadable.push_back(entry + ": cannot be read as XML");
        continue;
      }
      if (isCustomXmlData) {
        const std::string content = TextContent(walked, 0, walked.size());
        const std::string values = AttributeValues(walked, 0, walked.size());
        walk.Found(kCustomXml, entry, content + (values.empty() || content.empty() ? "" : "; ") + values);
      }
      if (removedWhole) {
        if (rules.remove) {
          scan.removals.insert(entry);
          if (customParts.count(entry)) walk.Removed(kCustom);
          if (isCustomXmlData) walk.Removed(kCustomXml);
        }
        continue;
      }
      if (rules.remove && !splices.empty()) {
        std::string changed = text.substr(0, body) + ApplySplices(walked, splices);
        if (changed != (utf16 ? text : bytes)) scan.edits[entry] = std::move(changed);
      }
      continue;
    }
    const PictureFormat format = DetectPictureFormat(bytes);
    if (format == PictureFormat::kUnknown) {
      if (entry.find("/media/") != std::string::npos) ++otherPictures;
      continue;
    }
    std::vector<PictureMetadataBlock> blocks;
    if (ListPictureMetadata(bytes, &blocks) != PictureScan::kScanned) {
      walk.Found(kPictures, entry, "the picture cannot be parsed; its metadata is unknown");
      scan.notes.push_back(entry + ": the picture cannot be parsed; it was left as it was");
      continue;
    }
    for (const PictureMetadataBlock& block : blocks) {
      std::string value = block.kind;
      for (const std::string& item : block.values) value += (value == block.kind ? ": " : "; ") + item;
      walk.Found(kPictures, entry, value);
    }
    if (rules.remove && !blocks.empty()) {
      std::string stripped;
      size_t removed = 0;
      if (StripPictureMetadata(bytes, &stripped, &removed) == PictureScan::kScanned && removed > 0) {
        scan.edits[entry] = std::move(stripped);
        walk.Removed(kPictures);
      }
    }
  }

  if (rules.remove) {
    auto keep = [&](size_t count, const std::string& one, const std::string& many) {
      if (count) scan.kept.push_back(std::to_string(count) + " " + (count == 1 ? one : many));
    };
    keep(walk.comments, "comment", "comments");
    keep(walk.deletionsWithText, "tracked deletion holding text", "tracked deletions holding text");
    keep(walk.hiddenRuns, "run of hidden text", "runs of hidden text");
    for (const auto& [kind, count] : walk.links) keep(count, "link to a " + kind, "links to a " + kind);
    keep(walk.namingFields, "field naming the author or the file", "fields naming the author or the file");
    keep(embeddedWalked, "embedded document (scrubbed itself, one level deep)",
         "embedded documents (scrubbed themselves, one level deep)");
    keep(embedded, "embedded document (its own properties are not scrubbed)",
         "embedded documents (their own properties are not scrubbed)");
    keep(otherPictures, "picture or media file in a format whose metadata is not read",
         "pictures or media files in formats whose metadata is not read");
    // The document's own authors are renamed by the scrub's field changes,
    // which reach the document's parts only: inside an embedded package the
    // names stay, and are said to.
    if (level > 0)
      keep(walk.authorNames.size(), "author name of changes or comments (not renamed inside an embedded document)",
           "author names of changes or comments (not renamed inside an embedded document)");
    if (!walk.keptFreeForm.empty()) {
      std::string list;
      for (const std::string& property : walk.keptFreeForm) list += (list.empty() ? "" : ", ") + property;
      scan.kept.push_back(list + " (free-form properties; --properties empties them)");
    }
  }
  return scan;
}

}  // namespace

PersonalDataScan ScanPersonalData(const std::vector<std::string>& entries, const EntryReader& readEntry,
                                  const PersonalDataRules& rules) {
  return ScanPackage(entries, readEntry, rules, 0);
}

bool InventoryPackagePersonalData(const std::string& path, PersonalDataScan* scan) {
  PackageArchive archive;
  if (!OpenPackage(path, &archive)) return false;
  std::vector<std::string> entries;
  for (uint64_t i = 0, count = PackageEntryCount(archive); i < count; ++i) {
    std::string name;
    if (PackageEntryName(archive, i, &name)) entries.push_back(name);
  }
  *scan = ScanPersonalData(
      entries,
      [&](const std::string& name, std::string* bytes) {
        const int64_t index = LocatePackageEntry(archive, name.c_str());
        return index >= 0 && ExtractPackageEntry(archive, static_cast<uint64_t>(index), bytes);
      },
      PersonalDataRules());
  return true;
}

// The text with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD: a part in a legacy encoding must not make the whole
// inventory unreadable.
std::string ValidUtf8(const std::string& text) {
  if (IsValidUtf8(text)) return text;
  std::string valid;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length && i + length <= text.size() && IsValidUtf8(std::string_view(text).substr(i, length))) {
      valid.append(text, i, length);
      i += length;
    } else {
      valid += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return valid;
}

std::string JsonString(const std::string& raw) {
  const std::string text = ValidUtf8(raw);
  std::string json = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      json += escape;
    } else {
      json += static_cast<char>(c);
    }
  }
  return json + "\"";
}

std::string PersonalDataJson(const PersonalDataScan& scan) {
  std::string json = "{\"groups\":{";
  for (size_t g = 0; g < kPersonalDataGroupCount; ++g) {
    json += (g ? "," : "") + JsonString(kPersonalDataGroups[g]) + ":[";
    bool first = true;
    for (const PersonalDataFinding& finding : scan.findings) {
      if (finding.group != kPersonalDataGroups[g]) continue;
      json += (first ? "" : ",") + std::string("{\"part\":") + JsonString(finding.part) +
              ",\"value\":" + JsonString(finding.value) + "}";
      first = false;
    }
    json += "]";
  }
  json += "},\"unreadable\":[";
  for (size_t i = 0; i < scan.unreadable.size(); ++i) json += (i ? "," : "") + JsonString(scan.unreadable[i]);
  return json + "]}";
}
