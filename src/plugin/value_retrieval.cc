// The value exports: a field's value written into the host's buffer in the
// form of the field's type.
#include <algorithm>
#include <cstring>
#include <new>

#include "analysis/dates.h"
#include "analysis/field_evaluation.h"
#include "analysis/field_table.h"
#include "contract/exports.h"
#include "host/translation.h"
#include "platform/platform.h"
#include "plugin/choices.h"
#include "plugin/field_catalogue.h"
#include "plugin/stop_flag.h"
#include "plugin/text_conversion.h"

namespace {

enum class Narrowness { kWide, kNarrow };

void StoreInt32(void* target, int32_t value) { std::memcpy(target, &value, sizeof value); }

int DeliverDate(const FieldValue& v, int unitIndex, void* fieldValue, int maxlen, Narrowness narrowness) {
  if (!fieldValue) return ft_fieldempty;
  if (unitIndex == 0) {
    if (maxlen < static_cast<int>(sizeof(HostFileTime))) return ft_fieldempty;
    HostFileTime ft{static_cast<uint32_t>(v.dateTime), static_cast<uint32_t>(v.dateTime >> 32)};
    std::memcpy(fieldValue, &ft, sizeof ft);
    return ft_datetime;
  }
  if (narrowness == Narrowness::kWide) {
    return FormatDateForDisplay(v.dateTime, unitIndex, static_cast<char16_t*>(fieldValue), maxlen / 2) ? ft_stringw
                                                                                                       : ft_fieldempty;
  }
  if (maxlen < 1) return ft_fieldempty;
  std::u16string wide(static_cast<size_t>(maxlen), u'\0');
  if (!FormatDateForDisplay(v.dateTime, unitIndex, &wide[0], maxlen)) return ft_fieldempty;
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  std::string narrow;
  if (!Utf16ToHostNarrow(wide, &narrow) || narrow.size() + 1 > static_cast<size_t>(maxlen)) return ft_fieldempty;
  std::memcpy(fieldValue, narrow.c_str(), narrow.size() + 1);
  return ft_string;
}

int DeliverText(const std::string& text, void* fieldValue, int maxlen, Narrowness narrowness) {
  if (text.empty() || !fieldValue) return ft_fieldempty;
  std::u16string wide;
  if (narrowness == Narrowness::kWide) {
    int capacity = maxlen / 2;
    if (capacity < 1) return ft_fieldempty;
    // Only the start of a long text reaches the buffer. A character takes at
    // most four bytes, so that many bytes per unit of room give every unit
    // shown and tell whether more follow, without converting all of a text
    // that may be many megabytes long.
    const size_t needed = static_cast<size_t>(capacity) * 4;
    if (!Utf8ToWide(text.size() > needed ? text.substr(0, needed) : text, &wide)) return ft_fieldempty;
    // The wide form is cut to the buffer: a long title still shows its start.
    size_t n = wide.size();
    if (n > static_cast<size_t>(capacity - 1)) n = static_cast<size_t>(capacity - 1);
    // Never end on the first half of a surrogate pair.
    if (n > 0 && n < wide.size() && IsHighSurrogate(wide[n - 1])) --n;
    char16_t* out = static_cast<char16_t*>(fieldValue);
    std::memcpy(out, wide.data(), n * sizeof(char16_t));
    out[n] = u'\0';
    return ft_stringw;
  }
  // The narrow form is all or nothing: a cut text in a code page could be
  // mistaken for the whole value.
  if (maxlen <= 0) return ft_fieldempty;
  // Every character takes at least one byte in the code page and at most
  // four in UTF-8: a text of more than four bytes per byte of room cannot
  // fit, and is not converted.
  if (std::min(text.find('\0'), text.size()) / 4 >= static_cast<size_t>(maxlen)) return ft_fieldempty;
  if (!Utf8ToWide(text, &wide)) return ft_fieldempty;
  std::string narrow;
  if (!Utf16ToHostNarrow(wide, &narrow) || narrow.size() + 1 > static_cast<size_t>(maxlen)) return ft_fieldempty;
  std::memcpy(fieldValue, narrow.c_str(), narrow.size() + 1);
  return ft_string;
}

int Deliver(const FieldValue& v, int fieldIndex, int unitIndex, void* fieldValue, int maxlen, Narrowness narrowness) {
  switch (v.kind) {
    case FieldValueKind::DateTime:
      return DeliverDate(v, unitIndex, fieldValue, maxlen, narrowness);
    case FieldValueKind::Integer:
      if (FindField(fieldIndex)->fieldType == ft_multiplechoice) {
        if (!fieldValue || maxlen < 1) return ft_fieldempty;
        const char* choice = ChoiceText(fieldIndex, v.integer);
        size_t n = std::strlen(choice);
        if (n > static_cast<size_t>(maxlen) - 1) n = static_cast<size_t>(maxlen) - 1;
        std::memcpy(fieldValue, choice, n);
        static_cast<char*>(fieldValue)[n] = '\0';
        return ft_multiplechoice;
      }
      if (!fieldValue || maxlen < 4) return ft_fieldempty;
      StoreInt32(fieldValue, v.integer);
      return ft_numeric_32;
    case FieldValueKind::Boolean:
      if (!fieldValue || maxlen < 4) return ft_fieldempty;
      StoreInt32(fieldValue, v.boolean ? 1 : 0);
      return ft_boolean;
    case FieldValueKind::Text:
      return DeliverText(v.text, fieldValue, maxlen, narrowness);
    case FieldValueKind::Empty:
      break;
  }
  return ft_fieldempty;
}

int GetValue(const std::string& path, int fieldIndex, int unitIndex, void* fieldValue, int maxlen,
             Narrowness narrowness) {
  ClearStopRequest();
  FieldValue v = EvaluateField(path, fieldIndex, StopRequested);
  // The protection kind comes in English; the host shows it in its language.
  const FieldDefinition* field = FindFieldDefinition(fieldIndex);
  if (field && field->translated && v.kind == FieldValueKind::Text) v.text = TranslatePluginText(v.text);
  return Deliver(v, fieldIndex, unitIndex, fieldValue, maxlen, narrowness);
}

}  // namespace

QUILLET_EXPORT int QUILLET_API ContentGetValueW(const HostChar* FileName, int FieldIndex, int UnitIndex,
                                                void* FieldValue, int maxlen, int flags) {
  try {
    std::string path;
    if (!FileName || !ToPackagePath(FileName, &path)) return ft_fieldempty;
    return GetValue(path, FieldIndex, UnitIndex, FieldValue, maxlen, Narrowness::kWide);
  } catch (...) {
    return ft_fieldempty;
  }
}

QUILLET_EXPORT int QUILLET_API ContentGetValue(const char* FileName, int FieldIndex, int UnitIndex, void* FieldValue,
                                               int maxlen, int flags) {
  try {
    if (!FileName) return ft_fieldempty;
    ClearStopRequest();
    std::string path;
    if (!NarrowHostPathToUtf8(FileName, &path)) return ft_fieldempty;
    return GetValue(path, FieldIndex, UnitIndex, FieldValue, maxlen, Narrowness::kNarrow);
  } catch (...) {
    return ft_fieldempty;
  }
}
