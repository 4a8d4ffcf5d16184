#include "package/word_package_names.h"

namespace {

char LowerAsciiLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsWordPackageName(std::string_view path) {
  static constexpr std::string_view kSuffixes[] = {".docx", ".docm", ".dotx", ".dotm"};
  for (std::string_view suffix : kSuffixes) {
    if (path.size() < suffix.size()) continue;
    std::string_view tail = path.substr(path.size() - suffix.size());
    bool same = true;
    for (size_t i = 0; i < suffix.size() && same; ++i) same = LowerAsciiLetter(tail[i]) == suffix[i];
    if (same) return true;
  }
  return false;
}
