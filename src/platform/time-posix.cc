/*
 * Turns a count of 100-nanosecond units into local calendar fields through localtime_r. It also
 * formats such fields as the user's short date or time through strftime_l with the user's LC_TIME,
 * falling back to strftime when that locale cannot be made.
 */
#include <locale.h>
#include <time.h>

#include <cstdio>

#include "platform/platform.h"
#include "text/text_codec.h"

namespace {

// The seconds between the start of the file-time count and the start of time_t, subtracted once
// the units are divided down to seconds.
constexpr int64_t kEpochDifference = 11644473600ll;

struct tm ToTm(const SystemTime& time) {
  struct tm t = {};
  t.tm_year = time.year - 1900;
  t.tm_mon = time.month - 1;
  t.tm_mday = time.day;
  t.tm_hour = time.hour;
  t.tm_min = time.minute;
  t.tm_sec = time.second;
  t.tm_wday = time.dayOfWeek;
  // -1 leaves it to the C library to decide daylight saving for the given date.
  t.tm_isdst = -1;
  return t;
}

bool FormatWith(const SystemTime& time, const char* format, std::u16string* text) {
  struct tm t = ToTm(time);
  char buffer[128];
  // The user's LC_TIME without touching the host process's global locale.
  locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  size_t n = user ? strftime_l(buffer, sizeof buffer, format, &t, user) : strftime(buffer, sizeof buffer, format, &t);
  if (user) freelocale(user);
  if (n == 0) return false;
  // Locale output may be non-ASCII (month names); it is UTF-8 in a UTF-8
  // locale, and a byte of another code page becomes U+FFFD.
  std::u16string wide;
  AppendUtf8AsUtf16(std::string_view(buffer, n), &wide);
  *text = wide;
  return true;
}

}  // namespace

bool UtcFileTimeToLocal(uint64_t utc, SystemTime* local) {
  int64_t seconds = static_cast<int64_t>(utc / 10000000ull) - kEpochDifference;
  time_t t = static_cast<time_t>(seconds);
  struct tm result;
  // Called before each conversion so that a TZ change made since the last call is seen.
  tzset();
  if (!localtime_r(&t, &result)) return false;
  local->year = result.tm_year + 1900;
  local->month = result.tm_mon + 1;
  local->dayOfWeek = result.tm_wday;
  local->day = result.tm_mday;
  local->hour = result.tm_hour;
  local->minute = result.tm_min;
  local->second = result.tm_sec;
  // The part below one second, because units of 10,000 are milliseconds: 12,345,678 units give
  // 1234, of which 234 are kept.
  local->milliseconds = static_cast<int>((utc / 10000ull) % 1000);
  return true;
}

bool FormatLocaleShortDate(const SystemTime& time, std::u16string* text) { return FormatWith(time, "%x", text); }

bool FormatLocaleTime(const SystemTime& time, std::u16string* text) { return FormatWith(time, "%X", text); }
