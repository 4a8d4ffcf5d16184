/*
 * Applies several planned field changes to one document through a single plug-in call. Every field
 * is read first, only those whose value differs become change records, and when none differ the
 * document is not touched. A refusal is reported against the first record that did not succeed.
 * After success each written field is read again, so the report shows what the file now holds.
 */
#include "quillet/field_values_change.h"

#include <algorithm>

#include "quillet/field_change.h"
#include "quillet/field_value.h"
#include "quillet/joined.h"
#include "quillet/utf16.h"

DocumentEdit ChangeFieldValues(const PluginApi& api, const std::string& edited, std::vector<PlannedChange> changes) {
  const std::u16string file = Utf8ToUtf16(edited);
  std::vector<FieldReading> before;
  // Indices into `changes`, in order, of the fields that need writing; `before` holds one reading
  // per change at the same index as `changes`.
  std::vector<size_t> pending;
  for (size_t i = 0; i < changes.size(); ++i) {
    before.push_back(ReadFieldValue(api, file, *changes[i].field));
    // A field that holds its value already is left out, so that a document
    // with nothing to change is not rewritten.
    if (!IsCurrentValue(before[i], changes[i].value)) pending.push_back(i);
  }
  std::vector<std::string> said;
  if (pending.empty()) {
    for (size_t i = 0; i < changes.size(); ++i)
      said.push_back(changes[i].field->name + ": " + Shown(before[i], *changes[i].field) + " (unchanged)");
    return {DocumentEdit::kUnchanged, Joined(said, "; ")};
  }
  std::vector<QuilletFieldChange> records;
  for (size_t i : pending)
    records.push_back({changes[i].field->index, 0, changes[i].value.fieldType, changes[i].value.Data(), 0, 0});
  const int result = api.setValuesW(file.c_str(), records.data(), static_cast<int>(records.size()), 0);
  if (result != ft_setsuccess) {
    size_t failed = 0;
    while (failed + 1 < records.size() && records[failed].result == ft_setsuccess) ++failed;
    const PlannedChange& change = changes[pending[failed]];
    DocumentEdit edit =
        RefusedChange(edited, *change.field, records[failed].result == ft_setsuccess ? result : records[failed].result,
                      change.value.rejected);
    edit.text += "; none of the fields was changed";
    return edit;
  }
  for (size_t i = 0; i < changes.size(); ++i) {
    const FieldInfo& field = *changes[i].field;
    const std::string was = Shown(before[i], field);
    if (std::find(pending.begin(), pending.end(), i) == pending.end()) {
      said.push_back(field.name + ": " + was + " (unchanged)");
      continue;
    }
    // Only written fields are read again; unchanged ones were reported from their first reading
    // above.
    const std::string now = Shown(ReadFieldValue(api, file, field), field);
    said.push_back(field.name + ": " + (was == now ? now + " (written; it reads as before)" : was + " -> " + now));
  }
  return {DocumentEdit::kChanged, Joined(said, "; ")};
}
