/*
 * Checks Config::Backoff against bounds, since all delays but the one for zero retries are
 * jittered at random. The loops repeat each call so that a value outside its band has many chances
 * to show.
 */
#include "common/backoff/backoff.h"

#include <gtest/gtest.h>

namespace vyn::backoff {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(Backoff, FirstAttemptWaitsExactlyTheBaseDelay) {
  for (int i = 0; i < 50; ++i) EXPECT_EQ(DefaultConfig.Backoff(0), seconds(1));
}

// The bands are the grown delay plus and minus 20%: one retry gives 1.6s, hence 1.28s to 1.92s.
TEST(Backoff, DelaysGrowWithinTheJitterBand) {
  struct Case {
    int retries;
    nanoseconds low, high;
  } cases[] = {
      {1, milliseconds(1280), milliseconds(1920)},
      {2, milliseconds(2048), milliseconds(3072)},
      {11, seconds(96), seconds(144)},  // 1.6^11 > 120: capped
      {20, seconds(96), seconds(144)},
      {-3, milliseconds(800), milliseconds(1200)},  // negative: base delay, jittered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retries);
    for (int i = 0; i < 200; ++i) {
      nanoseconds d = DefaultConfig.Backoff(c.retries);
      EXPECT_GE(d, c.low);
      EXPECT_LE(d, c.high);
    }
  }
}

TEST(Backoff, NegativeDelayBecomesZero) {
  // Three retries give 8s, below the cap. The jitter multiplies that by something between -4 and
  // 6, negative in about 40% of draws, so 500 draws practically must hit zero.
  Config c{seconds(10), seconds(1), 2, 5};  // jitter above 1 can go below zero
  bool saw_zero = false;
  for (int i = 0; i < 500; ++i) {
    nanoseconds d = c.Backoff(3);
    EXPECT_GE(d, nanoseconds(0));
    saw_zero = saw_zero || d == nanoseconds(0);
  }
  EXPECT_TRUE(saw_zero);
}

}  // namespace
}  // namespace vyn::backoff
