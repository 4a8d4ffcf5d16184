// The inventory as JSON, for the export that hands it to the tool: every
// group in the order of kPersonalDataGroups, every value valid UTF-8.
#include <cstdio>
#include <string>

#include "analysis/personal_data.h"
#include "text/text_codec.h"

namespace {

// The text with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD: a part in a legacy encoding must not make the whole
// inventory unreadable.
std::string ValidUtf8(const std::string& text) {
  if (IsValidUtf8(text)) return text;
  std::string valid;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length && i + length <= text.size() && IsValidUtf8(std::string_view(text).substr(i, length))) {
      valid.append(text, i, length);
      i += length;
    } else {
      valid += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return valid;
}

}  // namespace

std::string JsonString(const std::string& raw) {
  const std::string text = ValidUtf8(raw);
  std::string json = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      json += escape;
    } else {
      json += static_cast<char>(c);
    }
  }
  return json + "\"";
}

std::string PersonalDataJson(const PersonalDataScan& scan) {
  std::string json = "{\"groups\":{";
  for (size_t g = 0; g < kPersonalDataGroupCount; ++g) {
    json += (g ? "," : "") + JsonString(kPersonalDataGroups[g]) + ":[";
    bool first = true;
    for (const PersonalDataFinding& finding : scan.findings) {
      if (finding.group != kPersonalDataGroups[g]) continue;
      json += (first ? "" : ",") + std::string("{\"part\":") + JsonString(finding.part) +
              ",\"value\":" + JsonString(finding.value) + "}";
      first = false;
    }
    json += "]";
  }
  json += "},\"unreadable\":[";
  for (size_t i = 0; i < scan.unreadable.size(); ++i) json += (i ? "," : "") + JsonString(scan.unreadable[i]);
  return json + "]}";
}
