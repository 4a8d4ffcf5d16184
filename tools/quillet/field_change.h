// Changing one field of one document through ContentSetValueW, and saying
// what happened in the words the edit commands share.
#pragma once

#include <string>
#include <vector>

#include "quillet/batch_edit.h"
#include "quillet/field_list.h"
#include "quillet/field_value.h"
#include "quillet/new_value.h"
#include "quillet/plugin_api.h"

// A file manager changing one field of one file marks the call as both the
// first and the last of its batch.
constexpr int kSetFlags = setflags_first_attribute | setflags_last_attribute;

/// The value as the edit commands show it: "(empty)" for an empty field.
std::string Shown(const FieldReading& value, const FieldInfo& field);

/// The field with this index in the catalogue; null when there is none.
const FieldInfo* FieldWithIndex(const std::vector<FieldInfo>& fields, int index);

/// A change the plug-in answered with `result` instead of success: why, as
/// far as the file `edited` tells, and whether every document would meet
/// the same refusal. `rejected` explains a value the plug-in refuses.
DocumentEdit RefusedChange(const std::string& edited, const FieldInfo& field, int result, const std::string& rejected);

/// Sets the field of `edited` to the value unless it holds it already, and
/// says "Field: old -> new" or "Field: value (unchanged)".
DocumentEdit ChangeFieldValue(const PluginApi& api, const std::string& edited, const FieldInfo& field, NewValue value);
