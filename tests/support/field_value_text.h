// A field value as one comparable text for test expectations.
#pragma once

#include <string>

#include "analysis/dates.h"
#include "analysis/field_evaluation.h"

/// "empty", "text:...", "int:3", "bool:1" or "date:<W3CDTF>".
inline std::string Show(const FieldValue& value) {
  switch (value.kind) {
    case FieldValueKind::Empty:
      return "empty";
    case FieldValueKind::Text:
      return "text:" + value.text;
    case FieldValueKind::Integer:
      return "int:" + std::to_string(value.integer);
    case FieldValueKind::Boolean:
      return value.boolean ? "bool:1" : "bool:0";
    case FieldValueKind::DateTime:
      return "date:" + FormatW3cdtf(&value.dateTime);
  }
  return "?";
}
