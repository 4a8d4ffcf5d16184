// Changing several fields of one document in one rewrite through
// QuilletSetValuesW: all of them or none.
#pragma once

#include <string>
#include <vector>

#include "quillet/batch_edit.h"
#include "quillet/field_list.h"
#include "quillet/new_value.h"
#include "quillet/plugin_api.h"

/// A field and the value it is to get.
struct PlannedChange {
  const FieldInfo* field;
  NewValue value;
};

/// Sets the fields of `edited` that do not hold their new values already,
/// with one rewrite or none, and says "A: old -> new; B: value (unchanged)".
/// A refusal of one change leaves the document as it was.
DocumentEdit ChangeFieldValues(const PluginApi& api, const std::string& edited, std::vector<PlannedChange> changes);
