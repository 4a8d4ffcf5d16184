// Dates as the plug-in delivers them (file times: 100 ns since 1601-01-01
// UTC) and as people read and write them.
#pragma once

#include <cstdint>
#include <string>

/// "2019-03-05T11:22:33Z": the instant in UTC, whole seconds.
std::string FormatUtcIso(uint64_t fileTime);

/// "2019-03-05 12:22:33 +01:00": the instant in the local time zone of the
/// C library (TZ on POSIX) with that zone's offset at the instant, so that
/// the text names one instant wherever it is read. Falls back to the UTC
/// form when the C library cannot place the instant.
std::string FormatLocalDateTime(uint64_t fileTime);

/// How reading a typed date ended.
enum class DateReading {
  kRead,
  kNotADate,
  kInGap,      // a local time the clocks skip (daylight saving begins)
  kAmbiguous,  // a local time that occurs twice (daylight saving ends)
};

/// Reads an ISO 8601 date ("2019-03-05") or date and time
/// ("2019-03-05T11:22", "2019-03-05 11:22:33", "2019-03-05T11:22:33.5Z",
/// "2019-03-05T11:22:33+02:00"), or the form metadata tools write
/// ("2019:03:05 11:22:33", "2019:03:05 11:22:33+02:00"). Without a zone the
/// text is local time, which must name exactly one instant; a date alone is
/// local midnight.
DateReading ParseDateTime(const std::string& text, uint64_t* fileTime);
