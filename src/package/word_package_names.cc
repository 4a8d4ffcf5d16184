/*
 * Tells a Word package path by its ending alone, matching the four suffixes regardless of ASCII
 * letter case.
 */
#include "package/word_package_names.h"

#include "text/ascii.h"

bool IsWordPackageName(std::string_view path) {
  static constexpr std::string_view kSuffixes[] = {".docx", ".docm", ".dotx", ".dotm"};
  for (std::string_view suffix : kSuffixes) {
    if (EndsWithIgnoringAsciiCase(path, suffix)) return true;
  }
  return false;
}
