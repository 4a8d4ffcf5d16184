#include "editing/author_renaming.h"

#include <cstring>

#include "analysis/document_cache.h"
#include "editing/tag_scanner.h"
#include "editing/xml_escaping.h"
#include "package/package_reader.h"
#include "package/package_rewriter.h"
#include "plugin/text_conversion.h"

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

bool StartsWithAt(const std::string& text, size_t at, const char* prefix) {
  return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// Walks the attributes of the start tag from lt ("<") to *gt (">") and
// replaces the values of `name`; *gt follows the changes. False when the
// tag's attributes are malformed (the rest of the tag is then left alone).
bool ReplaceInStartTag(std::string* text, size_t lt, size_t* gt, const std::string& name,
                       const AuthorRenaming& renaming, bool* changed) {
  std::string& s = *text;
  size_t q = lt + 1 + ReadTagName(s, lt + 1).size();
  while (q < *gt) {
    const size_t blanksStart = q;
    while (q < *gt && IsTagBlank(s[q])) ++q;
    // An attribute glued to the one before it is not taken for one.
    const bool separated = q > blanksStart;
    if (q >= *gt || s[q] == '/') return true;
    const size_t nameStart = q;
    while (q < *gt && !IsTagBlank(s[q]) && s[q] != '=' && s[q] != '/') ++q;
    if (q == nameStart) return false;
    const size_t nameEnd = q;
    while (q < *gt && IsTagBlank(s[q])) ++q;
    if (q >= *gt || s[q] != '=') return false;
    ++q;
    while (q < *gt && IsTagBlank(s[q])) ++q;
    if (q >= *gt || (s[q] != '"' && s[q] != '\'')) return false;
    const char quote = s[q];
    const size_t valueStart = q + 1;
    const size_t close = s.find(quote, valueStart);
    if (close == std::string::npos || close >= *gt) return false;
    q = close + 1;
    if (!separated || s.compare(nameStart, nameEnd - nameStart, name) != 0) {
      continue;
    }
    const std::string value = UnescapeXml(s.substr(valueStart, close - valueStart));
    const std::string* newName = NewNameFor(value, renaming);
    if (!newName || *newName == value) continue;
    const std::string raw = EscapeXmlAttribute(*newName, quote);
    s.replace(valueStart, close - valueStart, raw);
    const size_t newClose = valueStart + raw.size();
    *gt = *gt + newClose - close;
    q = newClose + 1;
    *changed = true;
  }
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

bool ReplaceAttributeValues(std::string* text, const std::string& name, const AuthorRenaming& renaming) {
  // Only values of real attributes change: the same characters in text,
  // comments, CDATA sections or processing instructions are content.
  std::string& s = *text;
  bool changed = false;
  size_t p = 0;
  for (;;) {
    const size_t lt = s.find('<', p);
    if (lt == std::string::npos) break;
    const char* skipTo = nullptr;
    size_t bodyStart = lt;
    if (StartsWithAt(s, lt, "<!--")) {
      skipTo = "-->";
      bodyStart = lt + 4;
    } else if (StartsWithAt(s, lt, "<![CDATA[")) {
      skipTo = "]]>";
      bodyStart = lt + 9;
    } else if (StartsWithAt(s, lt, "<?")) {
      skipTo = "?>";
      bodyStart = lt + 2;
    }
    if (skipTo) {
      const size_t end = s.find(skipTo, bodyStart);
      if (end == std::string::npos) break;
      p = end + std::strlen(skipTo);
      continue;
    }
    const long long tagEnd = FindTagEnd(s, lt);
    if (tagEnd < 0) break;  // an unterminated tag: nothing after it is markup we can trust
    size_t gt = static_cast<size_t>(tagEnd);
    const char next = lt + 1 < s.size() ? s[lt + 1] : '\0';
    if (next != '/' && next != '!') ReplaceInStartTag(text, lt, &gt, name, renaming, &changed);
    p = gt + 1;
  }
  return changed;
}

bool RenameRevisionAuthors(const std::string& path, const AuthorRenaming& renaming) {
  PartEdits edits;
  {
    PackageArchive archive;
    if (!OpenPackage(path, &archive)) return false;
    ForEachWordXmlPartText(archive, [&](const std::string& name, std::string& text) {
      bool changedAuthor = ReplaceAttributeValues(&text, "w:author", renaming);
      bool changedOriginal = ReplaceAttributeValues(&text, "w:originalAuthor", renaming);
      if (changedAuthor || changedOriginal) edits[name] = std::move(text);
    });
  }  // the archive is closed before the file is replaced
  if (edits.empty()) return true;
  if (!RewritePackage(path, edits)) return false;
  ClearDocumentCache();
  return true;
}
