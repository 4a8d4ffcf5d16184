/*
 * Turns the host's author-rename request into an AuthorRenaming. ParseRenameRequest empties both
 * outputs first. It then picks the structured parser when "PAIR\t" or "ALL\t" appears anywhere in
 * the request, and the simple "old|new" parser otherwise.
 */
#include "plugin/rename_request.h"

#include <vector>

#include "plugin/text_conversion.h"

namespace {

// Empty fields are kept, and the result always holds at least one field: "a\t\tb" gives {"a", "",
// "b"} and "" gives {""}. So callers may read fields[0] without a size check.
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
  // Carriage returns are dropped so that "\r\n" line ends leave no trailing '\r' on the last field
  // of a line.
  for (char16_t c : request) {
    if (c != u'\r') withoutReturns.push_back(c);
  }
  for (const std::u16string& line : SplitAt(withoutReturns, u'\n')) {
    if (line.empty()) continue;
    const std::vector<std::u16string> fields = SplitAt(line, u'\t');
    // Keywords compare exactly, so "Pair" is ignored. A PAIR with either name empty is dropped,
    // and each ALL line replaces the name an earlier one set.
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
  // "|Carol" names every author Carol; "Alice|" sets nothing, so the request ends empty.
  if (oldName.empty()) {
    renaming->allAuthorsName = newName;
  } else if (!newName.empty()) {
    renaming->pairs.emplace_back(oldName, newName);
  }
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
