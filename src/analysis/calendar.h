// The proleptic Gregorian calendar that file times count in.
#pragma once

#include <cstdint>

bool IsLeapYear(int year);

/// Days of a month (1 to 12) of a year.
int DaysInMonth(int year, int month);

/// Days from 1970-01-01 to a civil date (negative before it).
int64_t DaysFromCivil(int64_t year, int month, int day);

/// The civil date of a day count from 1970-01-01.
void CivilFromDays(int64_t days, int64_t* year, int* month, int* day);
