// W3CDTF dates to UTC file times and back, and file times to display text.
#pragma once

#include <cstdint>
#include <string>

/// W3CDTF text to a UTC file time (100 ns since 1601); false when no pattern fits.
bool ParseW3cdtf(const std::string& text, uint64_t* fileTime);

/// Display text for unit indexes 0 to 12, in local time; false when it does
/// not fit `capacity` UTF-16 units with its NUL (never cut short).
bool FormatDateForDisplay(uint64_t fileTime, int unitIndex, char16_t* out, int capacity);

/// "%04d-%02d-%02dT%02d:%02d:%02dZ" of a UTC file time; "" for null.
std::string FormatW3cdtf(const uint64_t* fileTime);

struct SystemTime;

/// Win32 SystemTimeToFileTime: false for fields outside their ranges or before 1601.
bool SystemTimeToFileTime(const SystemTime& time, uint64_t* fileTime);

/// Win32 FileTimeToSystemTime: false for times beyond the year 30827.
bool FileTimeToSystemTime(uint64_t fileTime, SystemTime* time);
