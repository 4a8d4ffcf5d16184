/*
 * Converts a filesystem path to UTF-8 in a plain std::string, copying the characters because
 * u8string may return a char8_t string.
 */
#include "quillet/path_utf8.h"

std::string Utf8Of(const std::filesystem::path& path) {
  auto text = path.u8string();
  return std::string(text.begin(), text.end());
}
