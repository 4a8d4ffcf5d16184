#include "quillet/file_time.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "analysis/calendar.h"

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;

// Reads exactly `count` digits at text[*pos].
bool ReadDigits(const std::string& text, size_t* pos, int count, int* value) {
  if (*pos + static_cast<size_t>(count) > text.size()) return false;
  int v = 0;
  for (int i = 0; i < count; ++i) {
    char c = text[*pos + static_cast<size_t>(i)];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  *pos += static_cast<size_t>(count);
  *value = v;
  return true;
}

bool Expect(const std::string& text, size_t* pos, char c) {
  if (*pos >= text.size() || text[*pos] != c) return false;
  ++*pos;
  return true;
}

}  // namespace

std::string FormatUtcIso(uint64_t fileTime) {
  const int64_t seconds = static_cast<int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, &year, &month, &day);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(year), month, day,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return text;
}

std::string FormatLocalDateTime(uint64_t fileTime) {
  const int64_t seconds = static_cast<int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
  const std::time_t when = static_cast<std::time_t>(seconds);
  if (static_cast<int64_t>(when) == seconds) {
    // The tool is single-threaded, so the C library's shared result is safe.
    if (const std::tm* local = std::localtime(&when)) {
      char text[64];
      if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local) > 0) return text;
    }
  }
  return FormatUtcIso(fileTime);
}

bool ParseIsoDateTime(const std::string& text, uint64_t* fileTime) {
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadDigits(text, &pos, 4, &year) || !Expect(text, &pos, '-') || !ReadDigits(text, &pos, 2, &month) ||
      !Expect(text, &pos, '-') || !ReadDigits(text, &pos, 2, &day))
    return false;
  bool utc = false;
  int offsetMinutes = 0;
  if (pos < text.size()) {
    if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return false;
    ++pos;
    if (!ReadDigits(text, &pos, 2, &hour) || !Expect(text, &pos, ':') || !ReadDigits(text, &pos, 2, &minute))
      return false;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!ReadDigits(text, &pos, 2, &second)) return false;
      // Fractions of a second are accepted and dropped: dates are stored in
      // whole seconds.
      if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        ++pos;
        size_t start = pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
        if (pos == start) return false;
      }
    }
    if (pos < text.size()) {
      char zone = text[pos++];
      if (zone == 'Z' || zone == 'z') {
        utc = true;
      } else if (zone == '+' || zone == '-') {
        int offsetHours = 0, offsetMins = 0;
        if (!ReadDigits(text, &pos, 2, &offsetHours)) return false;
        if (pos < text.size()) {
          Expect(text, &pos, ':');
          if (!ReadDigits(text, &pos, 2, &offsetMins)) return false;
        }
        if (offsetHours > 23 || offsetMins > 59) return false;
        utc = true;
        offsetMinutes = (offsetHours * 60 + offsetMins) * (zone == '-' ? -1 : 1);
      } else {
        return false;
      }
    }
    if (pos != text.size()) return false;
  }
  if (year < 1601 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return false;

  int64_t unixSeconds = 0;
  if (utc) {
    unixSeconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                  static_cast<int64_t>(offsetMinutes) * 60;
  } else {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    std::time_t when = std::mktime(&local);
    if (when == static_cast<std::time_t>(-1)) return false;
    unixSeconds = static_cast<int64_t>(when);
  }
  const int64_t since1601 = unixSeconds + kSecondsFrom1601To1970;
  if (since1601 < 0) return false;
  *fileTime = static_cast<uint64_t>(since1601) * kTicksPerSecond;
  return true;
}
