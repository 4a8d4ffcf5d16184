/*
 * Reads one field through the plug-in's wide value export, turns the raw buffer into a
 * FieldReading, and renders such a reading for people, JSON and CSV. ReadFieldValue interprets the
 * buffer by the type the plug-in answers with, not by the catalogue's type. Text that may have
 * been cut is asked for again with a buffer twice as large. DisplayText, JsonValue and CsvValue
 * only read the result.
 */
#include "quillet/field_value.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "quillet/console.h"
#include "quillet/file_time.h"
#include "quillet/utf16.h"

namespace {

// This is the first buffer size, doubled on each retry up to kLargestCapacity, so there are at
// most 14 attempts: 8 KiB, 16 KiB, and so on up to 64 MiB.
constexpr int kFirstCapacity = 8 * 1024;            // bytes
constexpr int kLargestCapacity = 64 * 1024 * 1024;  // bytes

// Copies the first sizeof(T) bytes of the buffer, so the 64-bit cells are never read through a
// pointer of another type.
template <typename T>
T ReadAt(const std::vector<uint64_t>& buffer) {
  T value{};
  std::memcpy(&value, buffer.data(), sizeof value);
  return value;
}

}  // namespace

FieldReading ReadFieldValue(const PluginApi& api, const std::u16string& file, const FieldInfo& field) {
  FieldReading reading;
  if (!api.getValueW) return reading;
  for (int capacity = kFirstCapacity;; capacity *= 2) {
    // 64-bit cells keep every delivered number and file time aligned.
    std::vector<uint64_t> buffer(static_cast<size_t>(capacity) / sizeof(uint64_t), 0);
    void* data = buffer.data();
    // The plug-in answers with the type of the value it delivered, or with a code that means no
    // value.
    int result = api.getValueW(file.c_str(), field.index, 0, data, capacity, 0);
    bool mayBeCut = false;
    switch (result) {
      case ft_numeric_32:
        reading.kind = ValueKind::Integer;
        reading.integer = ReadAt<int32_t>(buffer);
        break;
      case ft_numeric_64:
        reading.kind = ValueKind::Integer;
        reading.integer = ReadAt<int64_t>(buffer);
        break;
      case ft_numeric_floating:
        reading.kind = ValueKind::Floating;
        reading.floating = ReadAt<double>(buffer);
        break;
      case ft_boolean:
        reading.kind = ValueKind::Boolean;
        // A boolean arrives as a 32-bit integer, and any non-zero value reads as yes.
        reading.boolean = ReadAt<int32_t>(buffer) != 0;
        break;
      case ft_datetime:
        reading.kind = ValueKind::DateTime;
        reading.fileTime = ReadAt<uint64_t>(buffer);
        break;
      case ft_multiplechoice:
      case ft_string:
      case ft_fulltext: {
        const char* text = static_cast<const char*>(data);
        size_t length = 0;
        while (length < static_cast<size_t>(capacity) && text[length] != 0) ++length;
        // A text that reaches the last byte gives no sign that it ended there. For example, with
        // 8192 bytes, 8191 characters give length + 1 = 8192, and the read is repeated at 16384.
        mayBeCut = length + 1 >= static_cast<size_t>(capacity);
        reading.kind = result == ft_multiplechoice ? ValueKind::Choice : ValueKind::Text;
        reading.text = HostNarrowToUtf8(std::string(text, length));
        break;
      }
      case ft_stringw:
      case ft_fulltextw: {
        const char16_t* text = static_cast<const char16_t*>(data);
        // The capacity is counted in 16-bit units, so the cut test runs on units rather than
        // bytes.
        const size_t units = static_cast<size_t>(capacity) / 2;
        size_t length = 0;
        while (length < units && text[length] != 0) ++length;
        mayBeCut = length + 1 >= units;
        reading.kind = ValueKind::Text;
        reading.text = Utf16ToUtf8(std::u16string(text, length));
        break;
      }
      default:
        // ft_fieldempty and every other answer: the field has no value. A
        // value request never fails a file; unreadable files read as empty.
        reading = FieldReading{};
        break;
    }
    // At the largest capacity, a text that may be cut is returned as it was read.
    if (!mayBeCut || capacity >= kLargestCapacity) return reading;
    // Cleared so that the retry starts from an empty reading.
    reading = FieldReading{};
  }
}

std::string DisplayText(const FieldReading& value, const FieldInfo& field, bool utc) {
  std::string text;
  switch (value.kind) {
    case ValueKind::Empty:
      return "";
    case ValueKind::Text:
    case ValueKind::Choice:
      return value.text;
    case ValueKind::Boolean:
      return value.boolean ? "yes" : "no";
    case ValueKind::DateTime:
      return utc ? FormatUtcIso(value.fileTime) : FormatLocalDateTime(value.fileTime);
    case ValueKind::Integer:
      text = std::to_string(value.integer);
      break;
    case ValueKind::Floating: {
      char number[64];
      // %g keeps six significant digits, so 1234567.0 shows as "1.23457e+06".
      std::snprintf(number, sizeof number, "%g", value.floating);
      text = number;
      break;
    }
  }
  // Only numbers reach this point, because every other kind returns above, so only a number is
  // followed by its unit.
  if (!field.unit.empty()) text += " " + field.unit;
  return text;
}

nlohmann::ordered_json JsonValue(const FieldReading& value) {
  switch (value.kind) {
    case ValueKind::Empty:
      return nullptr;
    case ValueKind::Text:
    case ValueKind::Choice:
      return value.text;
    case ValueKind::Integer:
      return value.integer;
    case ValueKind::Floating:
      return value.floating;
    case ValueKind::Boolean:
      return value.boolean;
    case ValueKind::DateTime:
      return FormatUtcIso(value.fileTime);
  }
  // Reached only for a kind outside the enumerators.
  return nullptr;
}

/// One CSV cell: the value as in JSON (dates in UTC, numbers plain,
/// switches true or false), a text as it is, empty for an empty field.
std::string CsvValue(const FieldReading& value) {
  // Reusing JsonValue keeps the CSV and JSON forms in step. dump gives 42, 1.5, true or false
  // without quotes, and a string is taken as it is, with no CSV quoting added.
  const nlohmann::ordered_json json = JsonValue(value);
  if (json.is_null()) return "";
  return json.is_string() ? json.get<std::string>() : json.dump();
}
