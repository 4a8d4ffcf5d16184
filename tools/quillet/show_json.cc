#include "quillet/show_json.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "contract/field_index.h"

namespace {

/// A field name as a key that jq and most languages take without quotes:
/// "Last saved by" as last_saved_by.
std::string SnakeKey(const std::string& name) {
  std::string key;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!key.empty() && key.back() != '_') {
      key += '_';
    }
  }
  while (!key.empty() && key.back() == '_') key.pop_back();
  return key;
}

// The authors of tracked changes, which JSON also gives one by one.
const char kAuthorListKey[] = "Tracked changes authors list";

}  // namespace

std::string JsonLine(const std::string& shownPath, const std::vector<const FieldInfo*>& fields,
                     const DocumentReading& reading, bool snake) {
  nlohmann::ordered_json object;
  object["file"] = shownPath;
  nlohmann::ordered_json& map = object["fields"] = nlohmann::ordered_json::object();
  for (size_t i = 0; i < fields.size(); ++i) {
    map[snake ? SnakeKey(fields[i]->name) : fields[i]->name] = JsonValue(reading.values[i]);
    if (fields[i]->index != FIELD_TRACKED_CHANGES_AUTHORS) continue;
    // The names one by one, for names that hold ", " themselves; null
    // when they cannot be told apart.
    map[snake ? SnakeKey(kAuthorListKey) : kAuthorListKey] =
        reading.authorsKnown ? nlohmann::ordered_json(reading.authors) : nlohmann::ordered_json();
  }
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
