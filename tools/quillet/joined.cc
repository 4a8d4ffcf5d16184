/*
 * Joins the parts, placing the separator before each part after the first.
 */
#include "quillet/joined.h"

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : separator) + parts[i];
  return text;
}
