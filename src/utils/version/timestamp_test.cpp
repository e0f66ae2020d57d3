/*
 * Checks which date texts the parser accepts and refuses, then how differences between parsed
 * dates print, up to spans too long for 64-bit nanoseconds.
 */
#include "utils/version/timestamp.h"

#include <gtest/gtest.h>

#include "common/format/format.h"

namespace vyn::version {
namespace {

// Three rows write one instant in different zones: 22:22:41+01:00 loses an hour and 16:52:41-04:30
// gains four and a half, both giving 21:22:41Z. The twelve-digit fraction keeps its first nine
// digits.
TEST(ParseRFC3339, ReadsDatesWithZonesAndFractions) {
  struct Case {
    const char* text;
    int64_t unix_seconds;
    int32_t nanos;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0},
      {"2026-12-21T21:22:41Z", 1797888161, 0},
      {"2026-12-21T22:22:41+01:00", 1797888161, 0},
      {"2026-12-21T16:52:41-04:30", 1797888161, 0},
      {"2026-12-21T21:22:41.5Z", 1797888161, 500000000},
      {"2026-12-21T21:22:41.123456789123Z", 1797888161, 123456789},
      {"2024-02-29T00:00:00Z", 1709164800, 0},
      {"0001-01-01T00:00:00Z", time::Instant::kZeroUnixSeconds, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = ParseRFC3339(c.text);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->unix_seconds, c.unix_seconds);
    EXPECT_EQ(t->nanos, c.nanos);
  }
  EXPECT_TRUE(ParseRFC3339("0001-01-01T00:00:00Z")->IsZero());
}

TEST(ParseRFC3339, RefusesEverythingElse) {
  // Beyond malformed text, the list covers near misses: a lower-case "t", hour 24, second 60, a
  // point without digits and a zone without its colon.
  for (const char* text : {"", "unknown", "2026-12-21T21:22:41Z\r", " 2026-12-21T21:22:41Z",
                           "2026-12-21T21:22:41", "2026-12-21 21:22:41Z", "2026-12-21t21:22:41Z",
                           "2026-02-30T00:00:00Z", "2026-13-01T00:00:00Z", "2026-12-21T24:00:00Z",
                           "2026-12-21T21:60:00Z", "2026-12-21T21:22:60Z", "2026-12-21T21:22:41.Z",
                           "2026-12-21T21:22:41+0100", "2026-12-21T21:22:41+24:00",
                           "0000-01-01T00:00:00Z", "26-12-21T21:22:41Z"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseRFC3339(text).has_value());
  }
}

TEST(Sub, PrintsAsHoursMinutesSeconds) {
  // From 21:22:41 to the same time next day is 24 hours, and 2h3m5s more reach 23:25:46.
  auto a = *ParseRFC3339("2026-12-22T23:25:46Z");
  auto b = *ParseRFC3339("2026-12-21T21:22:41Z");
  EXPECT_EQ(format::DurationString(time::Sub(a, b)), "26h3m5s");
  EXPECT_EQ(format::DurationString(time::Sub(b, a)), "-26h3m5s");
  auto c = *ParseRFC3339("2026-12-21T21:22:41.25Z");
  EXPECT_EQ(format::DurationString(time::Sub(c, b)), "250ms");
}

TEST(Sub, ClampsSpansBeyondTheNanosecondRange) {
  auto built = *ParseRFC3339("2026-12-21T21:22:41Z");
  // A default `Instant` is the year 1, some 2000 years back, while 64-bit nanoseconds hold about
  // 292 years. The result therefore stops at the largest value, and at the smallest when the
  // operands are swapped.
  EXPECT_EQ(format::DurationString(time::Sub(built, time::Instant{})), "2562047h47m16.854775807s");
  EXPECT_EQ(time::Sub(time::Instant{}, built).count(), std::numeric_limits<int64_t>::min());
}

}  // namespace
}  // namespace vyn::version
