// The text output of `quillet show`: a block of "Name: value" lines per
// document, values in one column.
#pragma once

#include <string>
#include <vector>

#include "quillet/field_list.h"
#include "quillet/field_value.h"
#include "quillet/file_walk.h"

/// The document's block: its path, then one line per field (further lines
/// of a value indented to the value column); dates in UTC when `utc`.
std::string TextBlock(const DocumentFile& document, const std::vector<const FieldInfo*>& fields,
                      const std::vector<FieldReading>& values, bool utc);
