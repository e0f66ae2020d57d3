/*
 * Checks instants at the places where their arithmetic carries, borrows or saturates, and the
 * civil-date functions against an independent day count. The two halves meet at the zero time,
 * whose second count must agree with the calendar. Expected values written as Instant{...} pin the
 * stored fields themselves, not just the moment they stand for.
 */
#include "utils/time/instant.h"

#include <limits>

#include <gtest/gtest.h>

#include "utils/time/civil.h"

namespace vyn::time {
namespace {

using std::chrono::nanoseconds;

TEST(Instant, FromUnixCarriesNanosecondsAndSaturates) {
  EXPECT_EQ(Instant::FromUnix(10, -1), (Instant{9, 999999999}));
  EXPECT_EQ(Instant::FromUnix(10, 2'500'000'000), (Instant{12, 500000000}));
  // An exact negative second must leave nanos at 0 and borrow nothing more.
  EXPECT_EQ(Instant::FromUnix(0, -1'000'000'000), (Instant{-1, 0}));
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(Instant::FromUnix(kMax, 1'000'000'000).unix_seconds, kMax);
  EXPECT_EQ(Instant::FromUnix(std::numeric_limits<int64_t>::min(), -1'000'000'000).unix_seconds,
            std::numeric_limits<int64_t>::min());
  EXPECT_TRUE(Instant().IsZero());
  // One nanosecond past the zero time is no longer zero: both fields count.
  EXPECT_FALSE(Instant::FromUnix(Instant::kZeroUnixSeconds, 1).IsZero());
}

TEST(Instant, AddSubAndTimePoints) {
  EXPECT_EQ(Instant::FromUnix(10, 500000000).Add(std::chrono::milliseconds(-600)), Instant::FromUnix(9, 900000000));
  EXPECT_EQ(Instant::FromUnix(10, 600000000).Add(std::chrono::milliseconds(600)), Instant::FromUnix(11, 200000000));
  // Exactly one second of nanoseconds carries into the next second.
  EXPECT_EQ(Instant::FromUnix(10, 400000000).Add(std::chrono::milliseconds(600)), (Instant{11, 0}));
  EXPECT_EQ(Sub(Instant::FromUnix(2, 0), Instant::FromUnix(1, 500000000)), nanoseconds(500000000));
  // A difference to the zero time is the longest span there is.
  EXPECT_EQ(Sub(Instant::FromUnix(1797888161), Instant()), nanoseconds::max());
  // The span is about 6.4e19 ns, while 64 bits end near 9.2e18, so it clamps in either direction.
  EXPECT_EQ(Sub(Instant(), Instant::FromUnix(1797888161)), nanoseconds::min());
  EXPECT_EQ(Instant().TimePoint(), std::chrono::system_clock::time_point::min());
  auto point = std::chrono::system_clock::time_point(std::chrono::seconds(1797888161));
  EXPECT_EQ(Instant::FromTimePoint(point), Instant::FromUnix(1797888161));
  EXPECT_EQ(Instant::FromTimePoint(point).TimePoint(), point);
}

// Every day from 1599 to 2401 against a plain day-by-day count.
TEST(Civil, AgreesWithCountingDays) {
  // Only this start comes from the function under test; from here the count goes up by one per
  // day. The range holds a whole 400-year cycle, with 1600, 2000 and 2400 as leap years and the
  // other centuries as common ones.
  int64_t days = DaysFromCivil(1599, 1, 1);
  for (int64_t year = 1599; year <= 2401; year++) {
    for (int month = 1; month <= 12; month++) {
      for (int day = 1; day <= DaysInMonth(year, month); day++, days++) {
        ASSERT_EQ(DaysFromCivil(year, month, day), days) << year << "-" << month << "-" << day;
        // 3661 seconds are 01:01:01, so a mix-up of hour, minute and second units would show.
        ASSERT_EQ(CivilFromUnix(days * 86400 + 3661), (CivilTime{year, month, day, 1, 1, 1}));
      }
    }
  }
}

TEST(Civil, LeapYearsAndTheEndsOfTheRange) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_TRUE(IsLeapYear(0));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  // 719162 days before 1970, times 86400, is the constant 62135596800 with its sign.
  EXPECT_EQ(DaysFromCivil(1, 1, 1) * 86400, Instant::kZeroUnixSeconds);
  EXPECT_EQ(CivilFromUnix(Instant::kZeroUnixSeconds), (CivilTime{1, 1, 1, 0, 0, 0}));
  // The calendar has a year 0 directly before year 1.
  EXPECT_EQ(CivilFromUnix(Instant::kZeroUnixSeconds - 1), (CivilTime{0, 12, 31, 23, 59, 59}));
  EXPECT_EQ(CivilFromUnix(253402300799), (CivilTime{9999, 12, 31, 23, 59, 59}));
  EXPECT_EQ(CivilFromUnix(253402300800), (CivilTime{10000, 1, 1, 0, 0, 0}));
  // A negative second must fall on the day before, not on 1970-01-01.
  EXPECT_EQ(CivilFromUnix(-1), (CivilTime{1969, 12, 31, 23, 59, 59}));
  // The ends of the seconds' range do not overflow.
  EXPECT_GT(CivilFromUnix(std::numeric_limits<int64_t>::max()).year, 292'000'000'000);
  // 2^63 seconds are about 292 billion years, which is why the year needs 64 bits.
  EXPECT_LT(CivilFromUnix(std::numeric_limits<int64_t>::min()).year, -292'000'000'000);
}

}  // namespace
}  // namespace vyn::time
