#include "editing/author_renaming.h"

#include "analysis/document_cache.h"
#include "editing/xml_escaping.h"
#include "package/package_reader.h"
#include "package/package_rewriter.h"
#include "text/text_codec.h"
#include "xml/xml_scanner.h"

namespace {

std::vector<std::u16string> SplitAt(const std::u16string& text, char16_t separator) {
  std::vector<std::u16string> fields;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::u16string::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

void ParseStructuredRequest(const std::u16string& request, AuthorRenaming* renaming) {
  std::u16string withoutReturns;
  withoutReturns.reserve(request.size());
  for (char16_t c : request) {
    if (c != u'\r') withoutReturns.push_back(c);
  }
  for (const std::u16string& line : SplitAt(withoutReturns, u'\n')) {
    if (line.empty()) continue;
    const std::vector<std::u16string> fields = SplitAt(line, u'\t');
    if (fields[0] == u"PAIR" && fields.size() >= 3) {
      std::string oldName = WideToUtf8(fields[1]);
      std::string newName = WideToUtf8(fields[2]);
      if (!oldName.empty() && !newName.empty()) renaming->pairs.emplace_back(oldName, newName);
    } else if (fields[0] == u"ALL" && fields.size() >= 2) {
      renaming->allAuthorsName = WideToUtf8(fields[1]);
    }
  }
}

void ParseSimpleRequest(const std::u16string& request, AuthorRenaming* renaming) {
  const size_t bar = request.find(u'|');
  if (bar == std::u16string::npos) {
    renaming->allAuthorsName = WideToUtf8(request);
    return;
  }
  const std::string oldName = WideToUtf8(request.substr(0, bar));
  const std::string newName = WideToUtf8(request.substr(bar + 1));
  if (oldName.empty()) {
    renaming->allAuthorsName = newName;
  } else if (!newName.empty()) {
    renaming->pairs.emplace_back(oldName, newName);
  }
}

// The name a value gets, or null when it keeps its own.
const std::string* NewNameFor(const std::string& value, const AuthorRenaming& renaming) {
  for (const auto& pair : renaming.pairs) {
    if (pair.first == value) return &pair.second;
  }
  if (!renaming.allAuthorsName.empty()) return &renaming.allAuthorsName;
  return nullptr;
}

// The attributes that name an author: of tracked changes and comments, and
// of the people part's entries (w15:person).
const std::vector<std::string> kAuthorAttributes = {"w:author", "w:originalAuthor", "w15:author"};

bool IsOneOf(const std::string& text, const XmlAttribute& attribute, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (text.compare(attribute.nameStart, attribute.nameEnd - attribute.nameStart, name) == 0) return true;
  }
  return false;
}

// One pass over the part for every attribute named: a large main document
// is tokenised once, whatever the number of author attributes.
bool ReplaceNamedAttributeValues(std::string* text, const std::vector<std::string>& names,
                                 const AuthorRenaming& renaming, bool* failed) {
  // Only values of real attributes change: the same characters in text,
  // comments, CDATA sections or processing instructions are content.
  struct Replacement {
    size_t start;
    size_t end;
    std::string raw;
  };
  std::vector<Replacement> replacements;
  const std::string& s = *text;
  const bool tokenised = ForEachXmlStartTag(s, [&](const XmlToken&, const std::vector<XmlAttribute>& attributes) {
    for (const XmlAttribute& attribute : attributes) {
      if (!IsOneOf(s, attribute, names)) continue;
      const std::string value = UnescapeXml(s.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart));
      const std::string* newName = NewNameFor(value, renaming);
      if (!newName || *newName == value) continue;
      replacements.push_back({attribute.valueStart, attribute.valueEnd, EscapeXmlAttribute(*newName, attribute.quote)});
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

void ParseRenameRequest(const std::u16string& request, AuthorRenaming* renaming) {
  renaming->pairs.clear();
  renaming->allAuthorsName.clear();
  if (request.find(u"PAIR\t") != std::u16string::npos || request.find(u"ALL\t") != std::u16string::npos) {
    ParseStructuredRequest(request, renaming);
  } else {
    ParseSimpleRequest(request, renaming);
  }
}

bool ReplaceAttributeValues(std::string* text, const std::string& name, const AuthorRenaming& renaming, bool* failed) {
  return ReplaceNamedAttributeValues(text, {name}, renaming, failed);
}

bool RenameRevisionAuthors(const std::string& path, const AuthorRenaming& renaming) {
  PartEdits edits;
  // One word part that cannot be tokenised refuses the whole renaming: a
  // partial one would leave names the user asked to remove.
  bool unreadable = false;
  {
    PackageArchive archive;
    if (!OpenPackage(path, &archive)) return false;
    ForEachWordXmlPartText(archive, [&](const std::string& name, std::string& text) {
      bool failed = false;
      if (ReplaceNamedAttributeValues(&text, kAuthorAttributes, renaming, &failed)) edits[name] = std::move(text);
      unreadable = unreadable || failed;
    });
  }  // the archive is closed before the file is replaced
  if (unreadable) return false;
  if (edits.empty()) return true;
  if (!RewritePackage(path, edits)) return false;
  ClearDocumentCache();
  return true;
}
