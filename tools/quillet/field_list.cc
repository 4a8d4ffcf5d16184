/*
 * Builds the tool's view of the plug-in's field catalogue and resolves what a user types to one
 * field of it. ReadFieldList asks the plug-in for each index in turn until it reports no more, and
 * splits the units text of a multiple-choice field into choices. FindFieldByName matches a decimal
 * index, a normalised name or an exiftool alias against that list. NearestFieldNames ranks the
 * catalogue by edit distance to build ReportFieldNotFound's hint. FieldTypeName, IsEditable and
 * ChangedBy turn a field's type and flags into the words the fields command shows.
 */
#include "quillet/field_list.h"

#include <algorithm>
#include <cctype>

#include "contract/field_index.h"
#include "quillet/console.h"
#include "quillet/report.h"

namespace {

// Far above the plug-in's own count; only guards against a library that
// never says "no more fields".
constexpr int kMaxFields = 4096;
// Bytes given to the plug-in for a field's name and, separately, for its units text.
constexpr int kTextCapacity = 1024;

// Lower-cases the text and turns each hyphen or underscore into a space, so "Last-Saved_by" and
// "last saved by" compare equal; spaces and all other characters are kept.
std::string NormalisedName(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '-' || c == '_') c = ' ';
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

// Cuts at every bar and keeps empty pieces: "Yes|No" gives {"Yes", "No"}, "a||b" gives {"a", "",
// "b"}, and text with no bar gives itself as one choice.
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

// Each alias names a field by its index, so an alias resolves only when the plug-in's catalogue
// holds a field with that index.
const FieldAlias kAliases[] = {
    {"Creator", FIELD_AUTHOR},
    {"Description", FIELD_COMMENTS},
    {"HyperlinkBase", FIELD_HYPERLINK_BASE},
    {"CreateDate", FIELD_CREATED},
    {"ModifyDate", FIELD_MODIFIED},
    {"LastPrinted", FIELD_PRINTED},
    {"LastModifiedBy", FIELD_LAST_SAVED_BY},
    {"RevisionNumber", FIELD_REVISION_NUMBER},
    {"TotalEditTime", FIELD_TOTAL_EDITING_TIME},
};

/// Letters and digits only, lower case: "Last saved by", "last-saved-by"
/// and "LastSavedBy" are one name.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)))
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

// Levenshtein distance kept in a single row: row[j] holds the cost for b's first j characters, and
// `diagonal` carries the previous row's row[j-1] before it is overwritten. For "autor" against
// "author" the result is 1, one inserted letter.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// Built from kAliases on the first call and shared by every later call.
const std::vector<FieldAlias>& FieldAliases() {
  static const std::vector<FieldAlias> aliases(std::begin(kAliases), std::end(kAliases));
  return aliases;
}

std::vector<std::string> NearestFieldNames(const std::vector<FieldInfo>& fields, const std::string& text) {
  const std::string wanted = Squeezed(text);
  // Every catalogue name is scored in catalogue order, so the stable sort below keeps that order
  // among equal distances.
  std::vector<std::pair<size_t, std::string>> scored;
  for (const FieldInfo& field : fields) {
    const std::string name = Squeezed(field.name);
    // Both sides are squeezed first, so letter case, spaces and punctuation cost nothing.
    size_t distance = EditDistance(wanted, name);
    // A name typed in part ("saved") is as near as a slip of one letter.
    if (wanted.size() >= 4 && name.find(wanted) != std::string::npos) distance = std::min<size_t>(distance, 1);
    scored.push_back({distance, field.name});
  }
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> nearest;
  // A slip of a third of the name at most, and never more than three names.
  for (const auto& [distance, name] : scored)
    if (nearest.size() < 3 && distance <= std::max<size_t>(2, Squeezed(name).size() / 3)) nearest.push_back(name);
  return nearest;
}

void ReportFieldNotFound(const std::vector<FieldInfo>& fields, const std::string& text) {
  const std::vector<std::string> nearest = NearestFieldNames(fields, text);
  std::string hint;
  for (size_t i = 0; i < nearest.size(); ++i)
    hint += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + nearest[i];
  ReportProblem(text, "no such field" + (hint.empty() ? std::string() : "; did you mean " + hint + "?") +
                          " (see 'quillet fields')");
}

std::vector<FieldInfo> ReadFieldList(const PluginApi& api) {
  std::vector<FieldInfo> fields;
  // A library without the export yields an empty catalogue.
  if (!api.getSupportedField) return fields;
  for (int index = 0; index < kMaxFields; ++index) {
    char name[kTextCapacity] = {};
    char units[kTextCapacity] = {};
    int type = api.getSupportedField(index, name, units, kTextCapacity);
    // The plug-in answers with the field's type; any answer at or below ft_nomorefields ends the
    // list.
    if (type <= ft_nomorefields) break;
    // The last byte is forced to a terminator in case the plug-in filled a buffer to its end
    // without one.
    name[kTextCapacity - 1] = units[kTextCapacity - 1] = '\0';
    FieldInfo field;
    field.index = index;
    field.name = HostNarrowToUtf8(name);
    field.fieldType = type;
    std::string unitText = HostNarrowToUtf8(units);
    // For a multiple-choice field the units text holds the choices separated by bars, and an empty
    // text leaves the choices empty; any other field keeps the text as its unit.
    if (type == ft_multiplechoice) {
      if (!unitText.empty()) field.choices = SplitChoices(unitText);
    } else {
      field.unit = unitText;
    }
    // Without the flags export every field keeps flags 0, so none of them reads as editable.
    if (api.getSupportedFieldFlags) field.flags = api.getSupportedFieldFlags(index);
    fields.push_back(field);
  }
  return fields;
}

const FieldInfo* FindFieldByName(const std::vector<FieldInfo>& fields, const std::string& text) {
  if (text.empty()) return nullptr;
  // Up to nine digits are read as an index, which keeps std::stoi within int range; "007" finds
  // index 7. A longer run of digits is matched as a name.
  bool digits = text.size() <= 9;
  for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) {
    int index = std::stoi(text);
    for (const FieldInfo& field : fields)
      if (field.index == index) return &field;
    return nullptr;
  }
  // Names are tried before aliases, so a catalogue name wins over an alias that squeezes to the
  // same text.
  std::string wanted = NormalisedName(text);
  for (const FieldInfo& field : fields)
    if (NormalisedName(field.name) == wanted) return &field;
  // The names exiftool gives the same properties, which many users know.
  const std::string squeezed = Squeezed(text);
  for (const FieldAlias& alias : kAliases) {
    // Aliases are compared squeezed, so "create-date" and "CreateDate" both match.
    if (Squeezed(alias.name) != squeezed) continue;
    for (const FieldInfo& field : fields)
      if (field.index == alias.index) return &field;
  }
  return nullptr;
}

// An unknown type shows its number, for example "type 99".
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
