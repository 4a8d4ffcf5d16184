#include "quillet/author_list.h"

#include <algorithm>
#include <map>

#include "quillet/field_change.h"
#include "quillet/field_value.h"
#include "quillet/joined.h"
#include "quillet/scratch_copy.h"
#include "quillet/utf16.h"

namespace {

const char kSeparator[] = ", ";
constexpr size_t kSeparatorSize = 2;

// Every run of pieces is a candidate, so the request grows with the square
// of the pieces; beyond this many the names are left untold.
constexpr size_t kMostPieces = 64;

std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at = text.find(kSeparator); at != std::string::npos; at = text.find(kSeparator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + kSeparatorSize;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

bool SplitAuthorNames(const PluginApi& api, const std::string& document, const FieldInfo& authorsField,
                      const std::string& joined, std::vector<std::string>* names) {
  names->clear();
  const std::vector<std::string> pieces = Pieces(joined);
  if (pieces.size() == 1) {
    names->push_back(joined);
    return true;
  }
  if (pieces.size() > kMostPieces) return false;

  // Markers that no name holds, and that hold no separator themselves.
  std::string prefix = "~q";
  while (joined.find(prefix) != std::string::npos) prefix += "~";
  std::map<std::string, std::string> candidateOf;
  std::string request;
  for (size_t first = 0; first < pieces.size(); ++first) {
    std::string candidate;
    for (size_t last = first; last < pieces.size(); ++last) {
      candidate += (last == first ? "" : kSeparator) + pieces[last];
      // A request line cannot carry these; a name holding one stays unknown.
      if (candidate.find_first_of("\t\r\n") != std::string::npos) break;
      const std::string marker = prefix + std::to_string(candidateOf.size()) + "~";
      candidateOf[marker] = candidate;
      request += "PAIR\t" + candidate + "\t" + marker + "\n";
    }
  }

  ScratchCopy copy;
  std::string problem;
  if (!copy.Make(document, &problem, true)) return false;
  // Only the field's new text counts here, so the copy is not compared.
  const std::u16string file = Utf8ToUtf16(copy.path());
  std::u16string value = Utf8ToUtf16(request);
  if (api.setValueW(file.c_str(), authorsField.index, 0, ft_stringw, value.data(), kSetFlags) != ft_setsuccess)
    return false;
  const FieldReading renamed = ReadFieldValue(api, file, authorsField);
  if (renamed.kind != ValueKind::Text) return false;
  for (const std::string& marker : Pieces(renamed.text)) {
    auto found = candidateOf.find(marker);
    if (found == candidateOf.end()) return false;
    names->push_back(found->second);
  }
  // Back in the field's own order, which the names must make again.
  std::sort(names->begin(), names->end());
  if (Joined(*names, kSeparator) != joined) {
    names->clear();
    return false;
  }
  return true;
}
