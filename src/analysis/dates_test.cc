/*
 * Checks the W3CDTF parser, the file-time conversions and the display formatter against known
 * instants. ParsedAsUtc sends each parse back through FormatW3cdtf, so parse expectations read as
 * whole-second UTC text, or "no date" for a failed parse. The display tests hard-code no locale:
 * they rebuild each expected string from UtcFileTimeToLocal and the locale formatters, and only
 * outside Windows do they pin the zone by setting TZ.
 */
#include "analysis/dates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace {

// Both are counts of 100 ns ticks since 1601-01-01 UTC, the unit ParseW3cdtf writes.
constexpr uint64_t kUnixEpoch = 116444736000000000ull;   // 1970-01-01T00:00:00Z
constexpr uint64_t kSampleTime = 131962585530000000ull;  // 2019-03-05T11:22:33Z

// The parse result written back as W3CDTF, or "no date".
std::string ParsedAsUtc(const std::string& text) {
  uint64_t time = 0;
  // A failed parse maps to a string that no FormatW3cdtf output can equal, so success and failure
  // share one expectation column.
  if (!ParseW3cdtf(text, &time)) return "no date";
  return FormatW3cdtf(&time);
}

struct ParseCase {
  const char* text;
  const char* utc;
};

TEST(ParseW3cdtfTest, ReadsTheFormsWordWrites) {
  // The space-separated form keeps only its date because a time is read only after a literal 'T';
  // "+02" lacks the colon an offset needs; the blank in " +02:00" is skipped as by %s;
  // "+02:00:00:00" has twelve characters, over the nine allowed; "2019-03" fails at the missing
  // second '-'.
  const ParseCase cases[] = {
      {"2019-03-05T11:22:33Z", "2019-03-05T11:22:33Z"},
      {"2019-03-05T11:22:33+02:00", "2019-03-05T09:22:33Z"},
      {"2019-03-05T11:22:33-01:30", "2019-03-05T12:52:33Z"},
      {"2019-03-05T11:22:33.5Z", "2019-03-05T11:22:33Z"},
      {"2019-03-05T11:22:33", "2019-03-05T11:22:33Z"},
      {"2019-03-05", "2019-03-05T00:00:00Z"},
      {"2019-03-05 11:22:33", "2019-03-05T00:00:00Z"},
      // A designator that is not an offset leaves the time as written.
      {"2019-03-05T11:22:33+02", "2019-03-05T11:22:33Z"},
      {"2019-03-05T11:22:33 +02:00", "2019-03-05T09:22:33Z"},
      {"2019-03-05T11:22:33+02:00:00:00", "2019-03-05T11:22:33Z"},
      {"2019-03", "no date"},
      {"", "no date"},
      {"March 5, 2019", "no date"},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(ParsedAsUtc(c.text), c.utc) << c.text;
}

TEST(ParseW3cdtfTest, CarriesAnOffsetAcrossHourDayMonthAndYear) {
  // An offset is first tried on the hour and minute fields alone; when that leaves a range, as
  // 01:00 with +02:00 giving hour -1 or 11:50 with -00:15 giving minute 65, the whole instant is
  // shifted instead, here to 23:00 the day before and to 12:05.
  const ParseCase cases[] = {
      {"2019-03-05T01:00:00+02:00", "2019-03-04T23:00:00Z"},
      {"2019-03-05T11:50:00-00:15", "2019-03-05T12:05:00Z"},
      {"2019-03-05T11:10:00+00:15", "2019-03-05T10:55:00Z"},
      {"2019-03-01T00:30:00+01:00", "2019-02-28T23:30:00Z"},
      {"2020-03-01T00:30:00+01:00", "2020-02-29T23:30:00Z"},
      {"2019-01-01T00:30:00+01:00", "2018-12-31T23:30:00Z"},
      {"2019-12-31T23:30:00-01:00", "2020-01-01T00:30:00Z"},
      {"2019-04-30T22:00:00-05:00", "2019-05-01T03:00:00Z"},
      {"2019-03-05T11:22:33+999999:0", "1905-02-04T20:22:33Z"},
      {"2019-03-05T11:22:33-99999:00", "2030-08-01T02:22:33Z"},
      // The shifted instant must still be one a file time can hold.
      {"1601-01-01T00:30:00+01:00", "no date"},
      {"30827-12-31T23:30:00-01:00", "no date"},
  };
  // In the last two cases the shift would move 1601-01-01T00:30 before tick 0 and
  // 30827-12-31T23:30 to or past 30828-01-01, so both are refused.
  for (const ParseCase& c : cases) EXPECT_EQ(ParsedAsUtc(c.text), c.utc) << c.text;
}

TEST(ParseW3cdtfTest, FractionalSecondsDoNotHideTheOffset) {
  EXPECT_EQ(ParsedAsUtc("2019-03-05T11:22:33.5+02:00"), "2019-03-05T09:22:33Z");
  EXPECT_EQ(ParsedAsUtc("2019-03-05T11:22:33.123456789-01:30"), "2019-03-05T12:52:33Z");
  uint64_t time = 0;
  ASSERT_TRUE(ParseW3cdtf("2019-03-05T11:22:33.999Z", &time));
  // ReadZoneOffset erases the fraction from the designator text and nothing reads it into
  // milliseconds, so .999 leaves exactly the ticks of 11:22:33.
  EXPECT_EQ(time, kSampleTime);  // dropped, not rounded
}

TEST(ParseW3cdtfTest, KeepsHoursAndMinutesWrittenWithoutSeconds) {
  // With no second ':' after the minutes, the time counts as complete and the designator is read
  // right after them; in the last case hour 0 minus 2 leaves the range and is carried to 22:22 the
  // day before.
  EXPECT_EQ(ParsedAsUtc("2019-03-05T11:22Z"), "2019-03-05T11:22:00Z");
  EXPECT_EQ(ParsedAsUtc("2019-03-05T11:22"), "2019-03-05T11:22:00Z");
  EXPECT_EQ(ParsedAsUtc("2019-03-05T11:22+02:00"), "2019-03-05T09:22:00Z");
  EXPECT_EQ(ParsedAsUtc("2019-03-05T00:22+02:00"), "2019-03-04T22:22:00Z");
}

TEST(ParseW3cdtfTest, RejectsFieldsOutsideTheirRanges) {
  // February 29 exists in 2020 and 2000 but not in 2019 or 1900, a century year not divisible by
  // 400; "-1" is read as a signed hour and then fails the 0 to 23 check.
  const ParseCase cases[] = {
      {"2019-00-05", "no date"},
      {"2019-13-05", "no date"},
      {"2019-02-29", "no date"},
      {"2020-02-29", "2020-02-29T00:00:00Z"},
      {"1900-02-29", "no date"},
      {"2000-02-29", "2000-02-29T00:00:00Z"},
      {"2019-04-31", "no date"},
      {"2019-03-00", "no date"},
      {"2019-03-05T24:00:00Z", "no date"},
      {"2019-03-05T23:60:00Z", "no date"},
      {"2019-03-05T23:59:60Z", "no date"},
      {"2019-03-05T-1:00:00Z", "no date"},
      {"1600-12-31", "no date"},
      {"1601-01-01", "1601-01-01T00:00:00Z"},
      {"30827-12-31T23:59:59Z", "30827-12-31T23:59:59Z"},
      {"30828-01-01", "no date"},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(ParsedAsUtc(c.text), c.utc) << c.text;
}

TEST(ParseW3cdtfTest, GivesTheFileTimeOfTheInstant) {
  // Seeded with 1 so that the expected 0 shows the parse really wrote the output.
  uint64_t time = 1;
  ASSERT_TRUE(ParseW3cdtf("1601-01-01T00:00:00Z", &time));
  EXPECT_EQ(time, 0u);
  ASSERT_TRUE(ParseW3cdtf("1970-01-01T00:00:00Z", &time));
  EXPECT_EQ(time, kUnixEpoch);
  ASSERT_TRUE(ParseW3cdtf("2019-03-05T11:22:33Z", &time));
  EXPECT_EQ(time, kSampleTime);
  EXPECT_FALSE(ParseW3cdtf("2019-03-05", nullptr));
}

TEST(FileTimeConversionTest, AgreesWithKnownInstants) {
  SystemTime time;
  // 1234567 ticks is 0.1234567 s, truncated to 123 ms; dayOfWeek counts 0 as Sunday, so Monday is
  // 1.
  ASSERT_TRUE(FileTimeToSystemTime(kSampleTime + 1234567, &time));
  EXPECT_EQ(time.year, 2019);
  EXPECT_EQ(time.month, 3);
  EXPECT_EQ(time.day, 5);
  EXPECT_EQ(time.dayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(time.hour, 11);
  EXPECT_EQ(time.minute, 22);
  EXPECT_EQ(time.second, 33);
  EXPECT_EQ(time.milliseconds, 123);

  ASSERT_TRUE(FileTimeToSystemTime(0, &time));
  EXPECT_EQ(time.dayOfWeek, 1);  // 1601-01-01 was a Monday
  ASSERT_TRUE(FileTimeToSystemTime(kUnixEpoch, &time));
  EXPECT_EQ(time.dayOfWeek, 4);  // and 1970-01-01 a Thursday

  SystemTime last;
  last.year = 30827;
  last.month = 12;
  last.day = 31;
  last.hour = 23;
  last.minute = 59;
  last.second = 59;
  last.milliseconds = 999;
  uint64_t lastTime = 0;
  ASSERT_TRUE(SystemTimeToFileTime(last, &lastTime));
  // lastTime lies 1 ms, that is 10000 ticks, before 30828-01-01, so adding 9999 ticks stays just
  // inside the limit and adding 10000 reaches it.
  EXPECT_TRUE(FileTimeToSystemTime(lastTime + 9999, &time));
  EXPECT_FALSE(FileTimeToSystemTime(lastTime + 10000, &time));
  EXPECT_FALSE(FileTimeToSystemTime(UINT64_MAX, &time));

  last.milliseconds = 1000;
  EXPECT_FALSE(SystemTimeToFileTime(last, &lastTime));
}

TEST(FileTimeConversionTest, RoundTripsEveryDayAcrossCenturyAndLeapYears) {
  SystemTime start;
  start.year = 1896;
  start.month = 1;
  start.day = 1;
  uint64_t midnight = 0;
  ASSERT_TRUE(SystemTimeToFileTime(start, &midnight));
  constexpr uint64_t kDay = 864000000000ull;
  SystemTime previous;
  previous.year = 1895;
  previous.month = 12;
  previous.day = 31;
  previous.dayOfWeek = 2;  // a Tuesday
  // 366 * 210 days from 1896 run into 2106, crossing 1900 and 2100, which are not leap years, and
  // 2000, which is; the Tuesday seeded for 1895-12-31 makes the first check expect a Wednesday.
  for (int i = 0; i < 366 * 210; ++i, midnight += kDay) {
    const int secondOfDay = (i * 7919) % 86400;  // a different time of day each day
    const uint64_t time = midnight + secondOfDay * 10000000ull;
    SystemTime t;
    ASSERT_TRUE(FileTimeToSystemTime(time, &t));
    // Each day must follow the previous one within its month or be the first of the next month.
    const bool nextDay = t.day == previous.day + 1 && t.month == previous.month && t.year == previous.year;
    const bool nextMonth =
        t.day == 1 && t.month == previous.month % 12 + 1 && t.year == previous.year + (previous.month == 12 ? 1 : 0);
    ASSERT_TRUE(nextDay || nextMonth) << t.year << "-" << t.month << "-" << t.day;
    ASSERT_EQ(t.hour * 3600 + t.minute * 60 + t.second, secondOfDay);
    ASSERT_EQ(t.dayOfWeek, (previous.dayOfWeek + 1) % 7);
    uint64_t back = 0;
    ASSERT_TRUE(SystemTimeToFileTime(t, &back));
    ASSERT_EQ(back, time);
    previous = t;
  }
}

TEST(FormatW3cdtfTest, WritesUtcFieldsAndNothingForNoTime) {
  // 4999999 ticks is just under half a second; it is dropped, not rounded.
  const uint64_t time = kSampleTime + 4999999;  // fractions are not written
  EXPECT_EQ(FormatW3cdtf(&time), "2019-03-05T11:22:33Z");
  EXPECT_EQ(FormatW3cdtf(nullptr), "");
  const uint64_t tooLate = UINT64_MAX;
  EXPECT_EQ(FormatW3cdtf(&tooLate), "");
  const uint64_t first = 0;
  EXPECT_EQ(FormatW3cdtf(&first), "1601-01-01T00:00:00Z");
}

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string Display(uint64_t time, int unitIndex, int capacity = 64) {
  char16_t buffer[64] = u"junk";
  if (!FormatDateForDisplay(time, unitIndex, buffer, capacity)) return u"<false>";
  return buffer;
}

// Expectations built from whatever local time the platform reports, so they
// hold in every time zone.
TEST(FormatDateForDisplayTest, BuildsEachUnitFromTheLocalTime) {
  SystemTime local;
  ASSERT_TRUE(UtcFileTimeToLocal(kSampleTime, &local));
  std::u16string date, time;
  ASSERT_TRUE(FormatLocaleShortDate(local, &date));
  ASSERT_TRUE(FormatLocaleTime(local, &time));
  char expected[64];

  // Units 0 and 3 both give the date and time joined by one space, 1 the date alone, 2 the time
  // alone.
  EXPECT_EQ(Display(kSampleTime, 0), date + u" " + time);
  EXPECT_EQ(Display(kSampleTime, 1), date);
  EXPECT_EQ(Display(kSampleTime, 2), time);
  EXPECT_EQ(Display(kSampleTime, 3), date + u" " + time);
  std::snprintf(expected, sizeof expected, "%04d", local.year);
  EXPECT_EQ(Display(kSampleTime, 4), Ascii(expected));
  std::snprintf(expected, sizeof expected, "%02d", local.minute);
  EXPECT_EQ(Display(kSampleTime, 8), Ascii(expected));
  std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d", local.year, local.month, local.day,
                local.hour, local.minute, local.second);
  EXPECT_EQ(Display(kSampleTime, 12), Ascii(expected));
}

TEST(FormatDateForDisplayTest, RefusesUnknownUnitsAndTextsThatDoNotFit) {
  EXPECT_EQ(Display(kSampleTime, 13), u"<false>");
  EXPECT_EQ(Display(kSampleTime, -1), u"<false>");
  EXPECT_FALSE(FormatDateForDisplay(kSampleTime, 4, nullptr, 10));

  char16_t buffer[8] = u"junk";
  EXPECT_FALSE(FormatDateForDisplay(kSampleTime, 4, buffer, 0));
  EXPECT_EQ(buffer[0], u'j');  // nothing written without room

  // "yyyy-mm-dd" needs 11 units with its NUL: 10 is refused, not cut short.
  char16_t exact[11];
  EXPECT_TRUE(FormatDateForDisplay(kSampleTime, 10, exact, 11));
  EXPECT_EQ(std::u16string(exact).size(), 10u);
  char16_t tooSmall[10] = u"junk";
  EXPECT_FALSE(FormatDateForDisplay(kSampleTime, 10, tooSmall, 10));
  EXPECT_EQ(tooSmall[0], u'\0');

  SystemTime local;
  ASSERT_TRUE(UtcFileTimeToLocal(kSampleTime, &local));
  std::u16string date, time;
  ASSERT_TRUE(FormatLocaleShortDate(local, &date));
  ASSERT_TRUE(FormatLocaleTime(local, &time));
  // The date, the space, the time and the NUL: exactly that capacity fits, and one less is
  // refused.
  const int whole = static_cast<int>(date.size() + 1 + time.size() + 1);
  EXPECT_EQ(Display(kSampleTime, 0, whole), date + u" " + time);
  EXPECT_EQ(Display(kSampleTime, 0, whole - 1), u"<false>");
}

#ifndef _WIN32
// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    hadOld_ = old != nullptr;
    // The old value is copied because a later setenv may replace the storage getenv pointed at.
    if (old) old_ = old;
    setenv("TZ", zone, 1);
  }
  ~ScopedTimeZone() {
    if (hadOld_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

TEST(FormatDateForDisplayTest, ShowsTheLocalDayEastAndWestOfUtc) {
  uint64_t lateEvening = 0;
  ASSERT_TRUE(ParseW3cdtf("2019-03-05T23:30:00Z", &lateEvening));
  {
    // A POSIX TZ sign is inverted, so -02 puts local time two hours ahead: 23:30 UTC shows as
    // 01:30 on March 6.
    ScopedTimeZone zone("QQQ-02");  // two hours east of UTC
    EXPECT_EQ(Display(lateEvening, 10), u"2019-03-06");
    EXPECT_EQ(Display(lateEvening, 11), u"01:30:00");
    SystemTime nextDay;
    nextDay.year = 2019;
    nextDay.month = 3;
    nextDay.day = 6;
    // Built by hand as the expected local day, so the short date is compared for March 6 whatever
    // the locale's format.
    nextDay.dayOfWeek = 3;
    nextDay.hour = 1;
    nextDay.minute = 30;
    std::u16string date;
    ASSERT_TRUE(FormatLocaleShortDate(nextDay, &date));
    EXPECT_EQ(Display(lateEvening, 1), date);
  }
  {
    ScopedTimeZone zone("QQQ+05");  // five hours west
    EXPECT_EQ(Display(lateEvening, 12), u"2019-03-05 18:30:00");
    EXPECT_EQ(Display(lateEvening, 6), u"05");
    EXPECT_EQ(Display(lateEvening, 7), u"18");
    EXPECT_EQ(Display(lateEvening, 9), u"00");
  }
}
#endif

}  // namespace
