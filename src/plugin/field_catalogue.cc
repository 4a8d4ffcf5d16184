/*
 * Converts each row of kFieldTable once, at static initialisation, into a FieldDescriptor carrying
 * the host's type code and edit flags, and FindField serves those rows by field index.
 */
#include "plugin/field_catalogue.h"

#include "contract/host_interface.h"

namespace {

// An enum value with no case here falls through to ft_nomorefields.
int32_t HostFieldType(FieldType type) {
  switch (type) {
    case FieldType::kText:
      return ft_stringw;
    case FieldType::kDateTime:
      return ft_datetime;
    case FieldType::kNumber:
      return ft_numeric_32;
    case FieldType::kBoolean:
      return ft_boolean;
    case FieldType::kChoice:
      return ft_multiplechoice;
  }
  return ft_nomorefields;
}

// kDialog sets both contflags_edit and contflags_fieldedit.
int32_t HostFlags(FieldEditing editing) {
  switch (editing) {
    case FieldEditing::kReadOnly:
      return 0;
    case FieldEditing::kEditable:
      return contflags_edit;
    case FieldEditing::kDialog:
      return contflags_edit | contflags_fieldedit;
  }
  return 0;
}

std::array<FieldDescriptor, kFieldCount> BuildCatalogue() {
  std::array<FieldDescriptor, kFieldCount> rows{};
  for (int i = 0; i < kFieldCount; ++i) {
    const FieldDefinition& field = kFieldTable[i];
    rows[i] = {field.name, field.units, HostFieldType(field.type), HostFlags(field.editing), field.sortOrder};
  }
  return rows;
}

}  // namespace

// The table is constant-initialised, so this copy may be made at any point
// of the start-up.
const std::array<FieldDescriptor, kFieldCount> FieldCatalogue = BuildCatalogue();

const FieldDescriptor* FindField(int fieldIndex) {
  // The unsigned cast makes one comparison reject negatives too: -1 becomes a huge value and
  // fails, as does kFieldCount itself.
  if (static_cast<unsigned>(fieldIndex) >= static_cast<unsigned>(kFieldCount)) return nullptr;
  return &FieldCatalogue[fieldIndex];
}
