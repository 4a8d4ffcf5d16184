#include "editing/author_renaming.h"

#include "editing/xml_escaping.h"
#include "package/part_encoding.h"
#include "xml/xml_scanner.h"
#include "xml/xml_scoped_lookup.h"

namespace {

// The name a value gets, or null when it keeps its own.
const std::string* NewNameFor(const std::string& value, const AuthorRenaming& renaming) {
  for (const auto& pair : renaming.pairs) {
    if (pair.first == value) return &pair.second;
  }
  if (!renaming.allAuthorsName.empty()) return &renaming.allAuthorsName;
  return nullptr;
}

// The attributes that name an author: of tracked changes and comments, and
// of the people part's entries (w15:person), whatever prefix binds them.
const std::vector<XmlName> kAuthorAttributes = {{XmlNamespace::kWordprocessing, "author"},
                                                {XmlNamespace::kWordprocessing, "originalAuthor"},
                                                {XmlNamespace::kWord2012, "author"}};

bool IsOneOf(const std::string& text, const XmlAttribute& attribute, const XmlNamespaceScopes& scopes,
             const std::vector<XmlName>& names) {
  const std::string_view name =
      std::string_view(text).substr(attribute.nameStart, attribute.nameEnd - attribute.nameStart);
  for (const XmlName& wanted : names) {
    if (AttributeNameIs(scopes, name, wanted)) return true;
  }
  return false;
}

// One pass over the part for every attribute named: a large main document
// is tokenised once, whatever the number of author attributes.
bool ReplaceNamedAttributeValues(std::string* text, const std::vector<XmlName>& names, const AuthorRenaming& renaming,
                                 bool* failed) {
  // Only values of real attributes change: the same characters in text,
  // comments, CDATA sections or processing instructions are content.
  struct Replacement {
    size_t start;
    size_t end;
    std::string raw;
  };
  std::vector<Replacement> replacements;
  const std::string& s = *text;
  const bool tokenised = ForEachXmlStartTagScoped(
      s, XmlNamespace::kNone,
      [&](const XmlToken&, const std::vector<XmlAttribute>& attributes, const XmlNamespaceScopes& scopes) {
        for (const XmlAttribute& attribute : attributes) {
          if (!IsOneOf(s, attribute, scopes, names)) continue;
          const std::string value =
              UnescapeXml(s.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart));
          const std::string* newName = NewNameFor(value, renaming);
          if (!newName || *newName == value) continue;
          replacements.push_back(
              {attribute.valueStart, attribute.valueEnd, EscapeXmlAttribute(*newName, attribute.quote)});
        }
      });
  if (failed) *failed = !tokenised;
  // A text that cannot be read to its end keeps every byte: a name left in
  // the unread rest would be a guess either way.
  if (!tokenised || replacements.empty()) return false;
  std::string edited;
  edited.reserve(s.size());
  size_t copied = 0;
  for (const Replacement& replacement : replacements) {
    edited.append(s, copied, replacement.start - copied);
    edited += replacement.raw;
    copied = replacement.end;
  }
  edited.append(s, copied, std::string::npos);
  text->swap(edited);
  return true;
}

}  // namespace

bool ReplaceAttributeValues(std::string* text, const std::string& name, const AuthorRenaming& renaming, bool* failed) {
  return ReplaceNamedAttributeValues(text, {ConventionalName(name.c_str(), XmlNamespace::kNone)}, renaming, failed);
}

ChangeResult StageAuthorRenaming(StagedPackage* package, const AuthorRenaming& renaming) {
  PartEdits edits;
  // One word part that cannot be tokenised refuses the whole renaming: a
  // partial one would leave names the user asked to remove.
  bool unreadable = false;
  const bool opened = ForEachStagedWordPart(*package, [&](const std::string& name, std::string& text) {
    bool failed = false;
    MakeEditablePartText(&text);
    if (ReplaceNamedAttributeValues(&text, kAuthorAttributes, renaming, &failed)) edits[name] = std::move(text);
    unreadable = unreadable || failed;
  });
  if (!opened || unreadable) return ChangeResult::kFailed;
  if (edits.empty()) return ChangeResult::kUnchanged;
  for (auto& [name, text] : edits) StagePart(package, name, std::move(text));
  return ChangeResult::kStaged;
}
