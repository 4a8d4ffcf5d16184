/*
 * Win32 forms of the local-time conversion and of the short date and time: the fields are copied
 * into a SYSTEMTIME and formatted for the user's default locale.
 */
#include "platform/platform.h"
#include "platform/wide_path-win32.h"

namespace {

SYSTEMTIME ToWin32(const SystemTime& t) {
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDayOfWeek = static_cast<WORD>(t.dayOfWeek);
  st.wDay = static_cast<WORD>(t.day);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  st.wMilliseconds = static_cast<WORD>(t.milliseconds);
  return st;
}

std::u16string ToU16(const wchar_t* text) { return std::u16string(reinterpret_cast<const char16_t*>(text)); }

}  // namespace

bool UtcFileTimeToLocal(uint64_t utc, SystemTime* local) {
  // The 64-bit count is split into its low and high 32 bits, in the order FILETIME declares them.
  FILETIME ft{static_cast<DWORD>(utc), static_cast<DWORD>(utc >> 32)};
  FILETIME localFt;
  SYSTEMTIME st;
  // First UTC to local file time, then to calendar fields; if either step fails, local is left
  // untouched.
  if (!FileTimeToLocalFileTime(&ft, &localFt) || !FileTimeToSystemTime(&localFt, &st)) return false;
  local->year = st.wYear;
  local->month = st.wMonth;
  local->dayOfWeek = st.wDayOfWeek;
  local->day = st.wDay;
  local->hour = st.wHour;
  local->minute = st.wMinute;
  local->second = st.wSecond;
  local->milliseconds = st.wMilliseconds;
  return true;
}

bool FormatLocaleShortDate(const SystemTime& time, std::u16string* text) {
  SYSTEMTIME st = ToWin32(time);
  wchar_t buffer[128];
  // A zero result covers any failure, including a 128-character buffer that is too small; in that
  // case text is not changed.
  if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 128) == 0) return false;
  *text = ToU16(buffer);
  return true;
}

bool FormatLocaleTime(const SystemTime& time, std::u16string* text) {
  SYSTEMTIME st = ToWin32(time);
  wchar_t buffer[128];
  // Flags of 0 ask for the user's default time format, with seconds.
  if (GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, 128) == 0) return false;
  *text = ToU16(buffer);
  return true;
}
