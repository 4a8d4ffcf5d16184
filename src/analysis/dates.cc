#include "analysis/dates.h"

#include <cctype>
#include <cstdio>

#include "analysis/calendar.h"
#include "platform/platform.h"

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr int64_t kTicksPerDay = 24 * 60 * kTicksPerMinute;

constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

const int64_t kEpochDays = DaysFromCivil(kFirstYear, 1, 1);
// One past the last instant a SystemTime can hold (30828-01-01 00:00 UTC).
const uint64_t kFileTimeLimit = static_cast<uint64_t>(DaysFromCivil(kLastYear + 1, 1, 1) - kEpochDays) * kTicksPerDay;

// A reader with the rules of one scanf %d conversion: optional white space,
// optional sign, at least one decimal digit.
struct TextScanner {
  const std::string& text;
  size_t pos = 0;

  bool AtEnd() const { return pos >= text.size(); }
  char Peek() const { return AtEnd() ? '\0' : text[pos]; }

  bool ReadInt(int* value) {
    size_t p = pos;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p]))) return false;
    // Saturate rather than overflow; such numbers fail the range checks anyway.
    int64_t number = 0;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
      if (number < (int64_t{1} << 40)) number = number * 10 + (text[p] - '0');
      ++p;
    }
    if (number > INT32_MAX) number = INT32_MAX;
    *value = static_cast<int>(negative ? -number : number);
    pos = p;
    return true;
  }

  bool ReadLiteral(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++pos;
    return true;
  }
};

// The written numbers go into 16-bit fields, as into a Win32 SYSTEMTIME.
int CutTo16Bits(int64_t value) { return static_cast<uint16_t>(value); }

bool FieldsToFileTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
                      uint64_t* fileTime) {
  SystemTime time;
  time.year = CutTo16Bits(year);
  time.month = CutTo16Bits(month);
  time.day = CutTo16Bits(day);
  time.hour = CutTo16Bits(hour);
  time.minute = CutTo16Bits(minute);
  time.second = CutTo16Bits(second);
  return SystemTimeToFileTime(time, fileTime);
}

// The zone designator after the time: true with the offset's hours, minutes
// and direction for "+hh:mm" / "-hh:mm"; false for "Z", fractions alone,
// nothing, or anything else, all of which mean the time is taken as written.
bool ReadZoneOffset(TextScanner* scanner, int* offsetHours, int* offsetMinutes, bool* east) {
  TextScanner& s = *scanner;
  // Like a %s conversion: leading blanks skipped, then a run of non-blanks.
  while (!s.AtEnd() && std::isspace(static_cast<unsigned char>(s.Peek()))) ++s.pos;
  size_t end = s.pos;
  while (end < s.text.size() && !std::isspace(static_cast<unsigned char>(s.text[end]))) ++end;
  std::string run = s.text.substr(s.pos, end - s.pos);
  // Fractional seconds are dropped; they must not hide an offset behind them.
  if (run.size() >= 2 && run[0] == '.' && std::isdigit(static_cast<unsigned char>(run[1]))) {
    size_t digitsEnd = 1;
    while (digitsEnd < run.size() && std::isdigit(static_cast<unsigned char>(run[digitsEnd]))) ++digitsEnd;
    run.erase(0, digitsEnd);
  }
  // A designator longer than nine characters is no designator at all.
  if (run.empty() || run.size() > 9 || (run[0] != '+' && run[0] != '-')) return false;
  TextScanner offset{run, 1};
  if (!offset.ReadInt(offsetHours) || !offset.ReadLiteral(':') || !offset.ReadInt(offsetMinutes)) return false;
  *east = run[0] == '+';
  return true;
}

}  // namespace

bool SystemTimeToFileTime(const SystemTime& time, uint64_t* fileTime) {
  if (!fileTime) return false;
  if (time.year < kFirstYear || time.year > kLastYear) return false;
  if (time.month < 1 || time.month > 12) return false;
  if (time.day < 1 || time.day > DaysInMonth(time.year, time.month)) return false;
  if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59) return false;
  if (time.second < 0 || time.second > 59 || time.milliseconds < 0 || time.milliseconds > 999) return false;
  const int64_t days = DaysFromCivil(time.year, time.month, time.day) - kEpochDays;
  const int64_t seconds = (time.hour * 60 + time.minute) * 60 + time.second;
  *fileTime = static_cast<uint64_t>(days * kTicksPerDay + seconds * kTicksPerSecond + time.milliseconds * 10000);
  return true;
}

bool FileTimeToSystemTime(uint64_t fileTime, SystemTime* time) {
  if (!time || fileTime >= kFileTimeLimit) return false;
  const int64_t days = static_cast<int64_t>(fileTime / kTicksPerDay);
  int64_t rest = static_cast<int64_t>(fileTime % kTicksPerDay);
  SystemTime result;
  int64_t year = 0;
  CivilFromDays(days + kEpochDays, &year, &result.month, &result.day);
  result.year = static_cast<int>(year);
  result.dayOfWeek = static_cast<int>((days + 1) % 7);  // 1601-01-01 was a Monday
  result.hour = static_cast<int>(rest / (60 * kTicksPerMinute));
  rest %= 60 * kTicksPerMinute;
  result.minute = static_cast<int>(rest / kTicksPerMinute);
  rest %= kTicksPerMinute;
  result.second = static_cast<int>(rest / kTicksPerSecond);
  result.milliseconds = static_cast<int>(rest % kTicksPerSecond / 10000);
  *time = result;
  return true;
}

bool ParseW3cdtf(const std::string& text, uint64_t* fileTime) {
  if (text.empty() || !fileTime) return false;
  TextScanner s{text};
  int year = 0, month = 0, day = 0;
  if (!s.ReadInt(&year) || !s.ReadLiteral('-') || !s.ReadInt(&month) || !s.ReadLiteral('-') || !s.ReadInt(&day)) {
    return false;
  }
  int hour = 0, minute = 0, second = 0;
  bool hasTime = false;
  TextScanner t = s;
  if (t.ReadLiteral('T') && t.ReadInt(&hour) && t.ReadLiteral(':') && t.ReadInt(&minute)) {
    if (t.Peek() != ':') {
      hasTime = true;  // hh:mm without seconds
    } else if (t.ReadLiteral(':') && t.ReadInt(&second)) {
      hasTime = true;
    }
  }
  if (!hasTime) return FieldsToFileTime(year, month, day, 0, 0, 0, fileTime);

  int offsetHours = 0, offsetMinutes = 0;
  bool east = false;
  if (t.Peek() == 'Z' || !ReadZoneOffset(&t, &offsetHours, &offsetMinutes, &east)) {
    return FieldsToFileTime(year, month, day, hour, minute, second, fileTime);
  }

  // The offset applied to the hour and minute fields alone. Whenever that
  // stays in range it names the same instant as shifting the whole time.
  const int64_t sign = east ? -1 : 1;
  if (FieldsToFileTime(year, month, day, hour + sign * offsetHours, minute + sign * offsetMinutes, second, fileTime)) {
    return true;
  }
  // Otherwise the offset crosses an hour, day, month or year boundary: carry
  // it through the whole instant instead of reporting no date.
  uint64_t written = 0;
  if (!FieldsToFileTime(year, month, day, hour, minute, second, &written)) return false;
  // Offsets of any size are read; only the instant they lead to is checked,
  // without letting the arithmetic overflow on absurd ones.
  const int64_t minutes = (static_cast<int64_t>(offsetHours) * 60 + offsetMinutes) * sign;
  const uint64_t distance = static_cast<uint64_t>(minutes < 0 ? -minutes : minutes);
  if (distance >= kFileTimeLimit / kTicksPerMinute) return false;
  const uint64_t shift = distance * kTicksPerMinute;
  if (minutes < 0) {
    if (written < shift) return false;
    *fileTime = written - shift;
  } else {
    if (written >= kFileTimeLimit - shift) return false;
    *fileTime = written + shift;
  }
  return true;
}

bool FormatDateForDisplay(uint64_t fileTime, int unitIndex, char16_t* out, int capacity) {
  if (!out || capacity <= 0) return false;
  out[0] = u'\0';
  SystemTime local;
  if (!UtcFileTimeToLocal(fileTime, &local)) return false;
  if (unitIndex < 0 || unitIndex > 12) return false;

  std::u16string text;
  if (unitIndex <= 3) {
    std::u16string date, time;
    const bool wantDate = unitIndex != 2, wantTime = unitIndex != 1;
    if (wantDate && !FormatLocaleShortDate(local, &date)) return false;
    if (wantTime && !FormatLocaleTime(local, &time)) return false;
    text = wantDate && wantTime ? date + u" " + time : date + time;
  } else {
    char buffer[64];
    switch (unitIndex) {
      case 4:
        std::snprintf(buffer, sizeof buffer, "%04d", local.year);
        break;
      case 5:
        std::snprintf(buffer, sizeof buffer, "%02d", local.month);
        break;
      case 6:
        std::snprintf(buffer, sizeof buffer, "%02d", local.day);
        break;
      case 7:
        std::snprintf(buffer, sizeof buffer, "%02d", local.hour);
        break;
      case 8:
        std::snprintf(buffer, sizeof buffer, "%02d", local.minute);
        break;
      case 9:
        std::snprintf(buffer, sizeof buffer, "%02d", local.second);
        break;
      case 10:
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", local.year, local.month, local.day);
        break;
      case 11:
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.hour, local.minute, local.second);
        break;
      default:
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", local.year, local.month, local.day,
                      local.hour, local.minute, local.second);
        break;
    }
    for (const char* p = buffer; *p; ++p) text += static_cast<char16_t>(static_cast<unsigned char>(*p));
  }

  // Never hand back a text cut short.
  if (text.size() + 1 > static_cast<size_t>(capacity)) return false;
  text.copy(out, text.size());
  out[text.size()] = u'\0';
  return true;
}

std::string FormatW3cdtf(const uint64_t* fileTime) {
  SystemTime time;
  if (!fileTime || !FileTimeToSystemTime(*fileTime, &time)) return "";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", time.year, time.month, time.day, time.hour,
                time.minute, time.second);
  return buffer;
}
