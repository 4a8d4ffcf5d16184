// The value typed for a field, checked and turned into the form the
// plug-in's set-value export takes.
#pragma once

#include <cstdint>
#include <string>

#include "quillet/field_list.h"
#include "quillet/field_value.h"
#include "quillet/plugin_api.h"

/// A value ready for ContentSetValueW, in the form its field type takes.
struct NewValue {
  int fieldType = 0;
  std::u16string text;   // text fields
  std::string choice;    // multiple-choice fields (8-bit text, as hosts pass them)
  HostFileTime date{};   // date fields
  int32_t int32 = 0;     // 32-bit numbers and switches
  int64_t int64 = 0;     // 64-bit numbers
  double floating = 0;   // floating-point numbers
  std::string rejected;  // what to say when the plug-in refuses it

  /// The value as ContentSetValueW reads it.
  void* Data();
};

/// Turns the text typed for a field into the value the plug-in takes.
/// Reports the mistake and returns false when the text is no such value;
/// `subject` (a document's path, or "" among many) begins the message of a
/// mistake that concerns the field.
bool PrepareNewValue(const FieldInfo& field, const std::string& valueText, const std::string& subject, NewValue* value);

/// Whether the field already holds the new value, as far as the plug-in
/// shows it (dates to the second).
bool IsCurrentValue(const FieldReading& current, const NewValue& value);

/// Lower-case letters and digits only, so that "read-only", "ReadOnly" and
/// "Read only" compare equal.
std::string Folded(const std::string& text);

/// The field's choices, each in double quotes, joined by ", ".
std::string ChoiceList(const FieldInfo& field);
