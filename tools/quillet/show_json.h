// The JSON output of `quillet show --json`: one object per document and
// line, keyed by the field names as listed or as snake keys.
#pragma once

#include <string>
#include <vector>

#include "quillet/field_list.h"
#include "quillet/field_value.h"
#include "quillet/show_reading.h"

/// The document's object as one line, ended by a newline; with `snake` the
/// keys are snake keys (last_saved_by). Beside the tracked changes' authors
/// the names come one by one, or null where they cannot be told apart.
std::string JsonLine(const std::string& shownPath, const std::vector<const FieldInfo*>& fields,
                     const DocumentReading& reading, bool snake);
