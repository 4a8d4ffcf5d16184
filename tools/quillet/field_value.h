// Reading one field of one file through ContentGetValueW, in the form the
// plug-in delivers it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "quillet/field_list.h"
#include "quillet/plugin_api.h"

enum class ValueKind { Empty, Text, Integer, Floating, Boolean, DateTime, Choice };

/// A delivered value. `text` carries Text and Choice values (UTF-8).
struct FieldReading {
  ValueKind kind = ValueKind::Empty;
  std::string text;
  int64_t integer = 0;
  double floating = 0;
  bool boolean = false;
  uint64_t fileTime = 0;  // DateTime: 100 ns since 1601, UTC
};

/// Asks the plug-in for the field's value of the file (full path, UTF-16).
/// Long texts are asked again with a larger buffer rather than shown cut.
FieldReading ReadFieldValue(const PluginApi& api, const std::u16string& file, const FieldInfo& field);

/// The value as a person reads it: dates in local time with their offset
/// (in UTC, as "2019-03-05T11:22:33Z", with `utc`), booleans yes/no, numbers
/// with their unit; "" when empty.
std::string DisplayText(const FieldReading& value, const FieldInfo& field, bool utc = false);

/// The value as show --json gives it: null when empty, dates in UTC.
nlohmann::ordered_json JsonValue(const FieldReading& value);

/// One CSV cell as show --csv writes it: the value as in JSON (dates in UTC,
/// numbers plain, switches true or false), a text as it is, "" when empty.
std::string CsvValue(const FieldReading& value);
