// The fields as the host sees them: the field table's rows in the host's
// type codes and flags. A row's index is the field index everywhere.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/field_table.h"

struct FieldDescriptor {
  const char* name;
  const char* units;
  int32_t fieldType;
  int32_t flags;
  int32_t sortOrder;
};

extern const std::array<FieldDescriptor, kFieldCount> FieldCatalogue;

/// The row for an index, or null outside 0 to 33.
const FieldDescriptor* FindField(int fieldIndex);
