/*
 * Converts between file times (100 ns ticks since 1601, UTC) and text. FormatUtcIso and
 * FormatLocalDateTime turn a tick count into ISO UTC text or into local wall-clock text with its
 * offset. ParseDateTime reads a date with an optional time and zone. For a local time it uses
 * LocalInstants to reject wall-clock times that daylight saving skips or repeats. The calendar
 * arithmetic comes from DaysFromCivil, CivilFromDays and DaysInMonth.
 */
#include "quillet/file_time.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <vector>

#include "analysis/calendar.h"

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
// Seconds between 1601-01-01 and 1970-01-01, both in UTC.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;

// Reads exactly `count` digits at text[*pos].
bool ReadDigits(const std::string& text, size_t* pos, int count, int* value) {
  // On failure neither *pos nor *value changes.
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
  // Ticks below a whole second are dropped by the integer division.
  const int64_t seconds = static_cast<int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Floors the division for instants before 1970. For example, seconds = -1 gives days 0 and rest
  // -1, which is corrected to day -1 with rest 86399, that is 1969-12-31T23:59:59Z.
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
  // Falls through to UTC when time_t cannot hold the seconds.
  if (static_cast<int64_t>(when) == seconds) {
    // The tool is single-threaded, so the C library's shared result is safe.
    if (const std::tm* local = std::localtime(&when)) {
      // The offset is what the wall clock is ahead of UTC; strftime's %z
      // is not portable to every C library.
      const int64_t wall = DaysFromCivil(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday) * 86400 +
                           local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec;
      // For example, 11:22:33 UTC that reads 12:22:33 locally gives wall - seconds = 3600, so the
      // offset is 60 minutes and prints as "+01:00".
      const int64_t offset = (wall - seconds) / 60;
      char text[64];
      if (std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d:%02d", local->tm_year + 1900,
                        local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec,
                        offset < 0 ? '-' : '+', static_cast<int>((offset < 0 ? -offset : offset) / 60),
                        static_cast<int>((offset < 0 ? -offset : offset) % 60)) > 0)
        return text;
    }
  }
  // Used when the value does not fit time_t, when localtime fails, or when formatting fails.
  return FormatUtcIso(fileTime);
}

namespace {

/// The instants whose local time reads as `wanted`: none in a gap, two in a
/// repeated hour. Both readings of daylight saving are tried, and each kept
/// only when the C library gives back the same wall-clock time.
std::vector<std::time_t> LocalInstants(const std::tm& wanted) {
  std::vector<std::time_t> found;
  for (int dst : {0, 1}) {
    std::tm attempt = wanted;
    attempt.tm_isdst = dst;
    // mktime normalises `attempt`, so the round trip is checked against `wanted` instead.
    const std::time_t when = std::mktime(&attempt);
    if (when == static_cast<std::time_t>(-1)) continue;
    const std::tm* back = std::localtime(&when);
    if (!back || back->tm_year != wanted.tm_year || back->tm_mon != wanted.tm_mon || back->tm_mday != wanted.tm_mday ||
        back->tm_hour != wanted.tm_hour || back->tm_min != wanted.tm_min || back->tm_sec != wanted.tm_sec)
      continue;
    // Where no daylight saving applies, both readings can give the same instant, which is kept
    // only once.
    if (std::find(found.begin(), found.end(), when) == found.end()) found.push_back(when);
  }
  return found;
}

}  // namespace

DateReading ParseDateTime(const std::string& text, uint64_t* fileTime) {
  const DateReading kNot = DateReading::kNotADate;
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadDigits(text, &pos, 4, &year)) return kNot;
  // "2019-03-05" or "2019:03:05", the same separator twice.
  const char separator = pos < text.size() && text[pos] == ':' ? ':' : '-';
  if (!Expect(text, &pos, separator) || !ReadDigits(text, &pos, 2, &month) || !Expect(text, &pos, separator) ||
      !ReadDigits(text, &pos, 2, &day))
    return kNot;
  bool utc = false;
  int offsetMinutes = 0;
  if (pos < text.size()) {
    // A date alone stands for local midnight; a time must follow 'T', 't' or a space.
    if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return kNot;
    ++pos;
    if (!ReadDigits(text, &pos, 2, &hour) || !Expect(text, &pos, ':') || !ReadDigits(text, &pos, 2, &minute))
      return kNot;
    // Seconds are optional, so "2019-03-05 11:22" reads as 11:22:00.
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!ReadDigits(text, &pos, 2, &second)) return kNot;
      // Fractions of a second are accepted and dropped: dates are stored in
      // whole seconds.
      if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        ++pos;
        size_t start = pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
        // A point or comma must be followed by at least one digit.
        if (pos == start) return kNot;
      }
    }
    if (pos < text.size()) {
      char zone = text[pos++];
      if (zone == 'Z' || zone == 'z') {
        utc = true;
      } else if (zone == '+' || zone == '-') {
        int offsetHours = 0, offsetMins = 0;
        if (!ReadDigits(text, &pos, 2, &offsetHours)) return kNot;
        if (pos < text.size()) {
          // The colon between offset hours and minutes is optional, so "+0100" and "+01:00" read
          // alike, and "+01" alone is accepted too.
          Expect(text, &pos, ':');
          if (!ReadDigits(text, &pos, 2, &offsetMins)) return kNot;
        }
        if (offsetHours > 23 || offsetMins > 59) return kNot;
        utc = true;
        // A '+' offset is east of UTC: "12:22:33+01:00" gives 60 minutes, and subtracting them
        // below gives 11:22:33Z.
        offsetMinutes = (offsetHours * 60 + offsetMins) * (zone == '-' ? -1 : 1);
      } else {
        return kNot;
      }
    }
    // Anything left after the time or zone means the text is not a date.
    if (pos != text.size()) return kNot;
  }
  // DaysInMonth rejects days such as 2019-02-29, and years before 1601 are refused.
  if (year < 1601 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return kNot;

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
    // LocalInstants overrides this and tries both daylight-saving settings itself.
    local.tm_isdst = -1;
    const std::vector<std::time_t> instants = LocalInstants(local);
    // No instant means the wall-clock time falls in a skipped hour; two instants mean it falls in
    // a repeated hour.
    if (instants.empty()) return DateReading::kInGap;
    if (instants.size() > 1) return DateReading::kAmbiguous;
    unixSeconds = static_cast<int64_t>(instants[0]);
  }
  const int64_t since1601 = unixSeconds + kSecondsFrom1601To1970;
  // An offset can still move the earliest year below the tick epoch: 1601-01-01T00:30+01:00 is 30
  // minutes before it, so it is refused.
  if (since1601 < 0) return kNot;
  *fileTime = static_cast<uint64_t>(since1601) * kTicksPerSecond;
  return DateReading::kRead;
}
