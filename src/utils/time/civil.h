// Dates of the proleptic Gregorian calendar and their place on the Unix
// time line, the one civil-date computation of the tool (Howard Hinnant's
// days-from-civil algorithm, in 64-bit arithmetic so that no instant a
// caller can hand over overflows).
//
//   DaysFromCivil(1970, 1, 1) == 0
//   CivilFromUnix(951782400)  == CivilTime{2000, 2, 29, 0, 0, 0}
#pragma once

#include <cstdint>

namespace vyn::time {

struct CivilTime {
  int64_t year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;

  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

bool IsLeapYear(int64_t year);
// The number of days of `month` (1 to 12) in `year`.
int DaysInMonth(int64_t year, int month);

// Days since 1970-01-01 of a date (which must exist), and back.
int64_t DaysFromCivil(int64_t year, int month, int day);
// The date and time of day, in UTC, of a Unix second.
CivilTime CivilFromUnix(int64_t unix_seconds);

}  // namespace vyn::time
