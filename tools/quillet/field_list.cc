#include "quillet/field_list.h"

#include <cctype>

#include "analysis/field_index.h"
#include "quillet/console.h"

namespace {

// Far above the plug-in's own count; only guards against a library that
// never says "no more fields".
constexpr int kMaxFields = 4096;
constexpr int kTextCapacity = 1024;

std::string NormalisedName(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '-' || c == '_') c = ' ';
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

std::vector<std::string> SplitChoices(const std::string& units) {
  std::vector<std::string> choices;
  size_t start = 0;
  for (;;) {
    size_t bar = units.find('|', start);
    choices.push_back(units.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return choices;
}

}  // namespace

std::vector<FieldInfo> ReadFieldList(const PluginApi& api) {
  std::vector<FieldInfo> fields;
  if (!api.getSupportedField) return fields;
  for (int index = 0; index < kMaxFields; ++index) {
    char name[kTextCapacity] = {};
    char units[kTextCapacity] = {};
    int type = api.getSupportedField(index, name, units, kTextCapacity);
    if (type <= ft_nomorefields) break;
    name[kTextCapacity - 1] = units[kTextCapacity - 1] = '\0';
    FieldInfo field;
    field.index = index;
    field.name = HostNarrowToUtf8(name);
    field.fieldType = type;
    std::string unitText = HostNarrowToUtf8(units);
    if (type == ft_multiplechoice) {
      if (!unitText.empty()) field.choices = SplitChoices(unitText);
    } else {
      field.unit = unitText;
    }
    if (api.getSupportedFieldFlags) field.flags = api.getSupportedFieldFlags(index);
    fields.push_back(field);
  }
  return fields;
}

const FieldInfo* FindFieldByName(const std::vector<FieldInfo>& fields, const std::string& text) {
  if (text.empty()) return nullptr;
  bool digits = text.size() <= 9;
  for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) {
    int index = std::stoi(text);
    for (const FieldInfo& field : fields)
      if (field.index == index) return &field;
    return nullptr;
  }
  std::string wanted = NormalisedName(text);
  for (const FieldInfo& field : fields)
    if (NormalisedName(field.name) == wanted) return &field;
  return nullptr;
}

std::string FieldTypeName(int fieldType) {
  switch (fieldType) {
    case ft_numeric_32:
    case ft_numeric_64:
    case ft_numeric_floating:
      return "number";
    case ft_date:
      return "date";
    case ft_time:
      return "time";
    case ft_boolean:
      return "yes/no";
    case ft_multiplechoice:
      return "choice";
    case ft_string:
    case ft_stringw:
      return "text";
    case ft_fulltext:
    case ft_fulltextw:
      return "full text";
    case ft_datetime:
      return "date/time";
    default:
      return "type " + std::to_string(fieldType);
  }
}

bool IsEditable(const FieldInfo& field) { return (field.flags & contflags_edit) != 0; }

std::string ChangedBy(const FieldInfo& field) {
  // The two fields whose new value is a request, not a value: a protection
  // with its password, and an author renaming.
  if (!IsEditable(field)) return "no";
  if (field.index == FIELD_DOCUMENT_PROTECTION) return "protect";
  if (field.index == FIELD_TRACKED_CHANGES_AUTHORS) return "rename-author";
  return "value";
}
