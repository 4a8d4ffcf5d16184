/*
 * Wraps the plug-in exports as a host calls them: paths are converted to UTF-16 once, and each
 * helper issues single-field requests into a 2048-byte buffer. ReadAllFields and
 * ReadListingColumns discard results, while DescribeAllFields formats each value as text.
 */
#include "host_calls.h"

#include <cstdint>
#include <cstring>

#include "contract/exports.h"
#include "plugin/field_catalogue.h"
#include "text/text_codec.h"

namespace {

// The value buffer a host passes: room for 1024 UTF-16 units.
constexpr int kValueBytes = 2048;

// Field ids that ReadListingColumns requests, in this order.
constexpr int kListingColumns[] = {FIELD_TITLE, FIELD_AUTHOR, FIELD_MODIFIED, FIELD_PAGES,
                                   FIELD_CONTAINS_TRACKED_CHANGES};

}  // namespace

std::u16string HostPath(const std::string& path) {
  std::u16string wide;
  Utf8ToWide(path, &wide);
  return wide;
}

int ReadField(const std::u16string& path, int field) {
  // Stack buffer of the host's size; only the returned type code is passed on.
  alignas(8) char buffer[kValueBytes];
  return ContentGetValueW(path.c_str(), field, 0, buffer, kValueBytes, 0);
}

void ReadAllFields(const std::u16string& path) {
  // Field ids 0 to kFieldCount-1; every result is discarded.
  for (int field = 0; field < kFieldCount; ++field) ReadField(path, field);
}

void ReadListingColumns(const std::u16string& path) {
  for (int field : kListingColumns) ReadField(path, field);
}

void ForgetCachedFile() { ContentSendStateInformationW(1, nullptr); }

std::string DescribeAllFields(const std::u16string& path, bool reverse) {
  std::string lines[kFieldCount];
  for (int step = 0; step < kFieldCount; ++step) {
    // Only the request order changes with reverse; lines is indexed by field, so the joined text
    // is in field order either way.
    const int field = reverse ? kFieldCount - 1 - step : step;
    std::string& out = lines[field];
    alignas(8) char buffer[kValueBytes];
    // Zeroed so the string cases read a terminated string even when the export writes nothing for
    // the field.
    std::memset(buffer, 0, sizeof buffer);
    const int type = ContentGetValueW(path.c_str(), field, 0, buffer, kValueBytes, 0);
    // Each line is field id, type code, then the value as text; unhandled type codes leave only
    // the first two.
    out += std::to_string(field) + " " + std::to_string(type) + " ";
    int32_t number = 0;
    uint64_t time = 0;
    switch (type) {
      case ft_numeric_32:
      case ft_boolean:
        std::memcpy(&number, buffer, sizeof number);
        out += std::to_string(number);
        break;
      case ft_datetime:
        std::memcpy(&time, buffer, sizeof time);
        out += std::to_string(time);
        break;
      case ft_multiplechoice:
        out += buffer;
        break;
      case ft_stringw:
        out += WideToUtf8(reinterpret_cast<const char16_t*>(buffer));
        break;
      default:
        break;
    }
    out += "\n";
  }
  std::string all;
  for (const std::string& line : lines) all += line;
  return all;
}

bool SetTitle(const std::u16string& path, const std::u16string& title) {
  // The local copy supplies a writable buffer for the export.
  std::u16string value = title;
  return ContentSetValueW(path.c_str(), FIELD_TITLE, 0, ft_stringw, &value[0], 0) == ft_setsuccess;
}

bool EnableChangeTracking(const std::u16string& path) {
  // A writable char array holding the choice text, passed as the value.
  char choice[] = "Enabled";
  return ContentSetValueW(path.c_str(), FIELD_TRACK_CHANGES_ENABLED_DISABLED, 0, ft_multiplechoice, choice, 0) ==
         ft_setsuccess;
}
