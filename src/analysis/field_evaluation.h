// The value of one field of one file, independent of how the host wants it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

enum class FieldValueKind { Empty, DateTime, Integer, Boolean, Text };

struct FieldValue {
  FieldValueKind kind = FieldValueKind::Empty;
  uint64_t dateTime = 0;  ///< UTC file time
  int32_t integer = 0;
  bool boolean = false;
  std::string text;  ///< UTF-8
};

/// Evaluates field `fieldIndex` of the package at path (UTF-8). `stop` set
/// by another thread cuts the word-part walk short (the counts then show empty).
/// The protection kind comes as its English text, translated on delivery.
FieldValue EvaluateField(const std::string& path, int fieldIndex, const std::atomic<bool>& stop);
