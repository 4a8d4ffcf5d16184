#include "quillet/show_text.h"

#include <algorithm>

#include "quillet/visible_text.h"

// "Name:" padded so that the values of a block start in one column.
std::string TextBlock(const DocumentFile& document, const std::vector<const FieldInfo*>& fields,
                      const std::vector<FieldReading>& values, bool utc) {
  size_t longestName = 0;
  for (const FieldInfo* field : fields) longestName = std::max(longestName, field->name.size());
  // Two spaces of indent, the name, the colon and one space.
  const size_t valueColumn = 2 + longestName + 2;
  std::string out = VisibleText(document.shownPath) + "\n";
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string label = "  " + fields[i]->name + ":";
    std::string text = DisplayText(values[i], *fields[i], utc);
    std::string line = label;
    if (!text.empty()) {
      line += std::string(valueColumn - label.size(), ' ');
      const std::string indent(valueColumn, ' ');
      std::string lines;
      for (char c : text) {
        if (c != '\r') lines += c;
      }
      for (char c : VisibleText(lines, true)) {
        line += c;
        if (c == '\n') line += indent;
      }
    }
    out += line + "\n";
  }
  return out;
}
