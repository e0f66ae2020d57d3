// The wait group and its bounded wait. No test measures time: a bound is
// either long enough never to expire while the test runs, or short and
// meant to expire.
#include "api/utils/waitgroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace vyn::utils {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr auto kNever = hours(1);  // a bound that does not expire in a test

TEST(WaitGroup, ZeroCounterReturnsAtOnceWithoutError) {
  WaitGroup wg;
  EXPECT_FALSE(wg.WaitForMax(milliseconds(100)));
  EXPECT_FALSE(wg.WaitForMax(kNever));
  wg.Wait();
}

TEST(WaitGroup, ReturnsWhenTheWorkIsDone) {
  WaitGroup wg;
  wg.Add(3);
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i) workers.emplace_back([&wg] { wg.Done(); });
  EXPECT_FALSE(wg.WaitForMax(kNever));
  for (std::thread& t : workers) t.join();
}

TEST(WaitGroup, ExpiresWhileWorkIsOutstanding) {
  WaitGroup wg;
  wg.Add(1);
  errors::Error err = wg.WaitForMax(milliseconds(5));
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "Wait timeout expired");
  // A new error per call.
  EXPECT_FALSE(err == wg.WaitForMax(milliseconds(1)));
  wg.Done();
  EXPECT_FALSE(wg.WaitForMax(milliseconds(5)));
}

TEST(WaitGroup, BoundsOfZeroOrLessExpireAtOnce) {
  for (nanoseconds bound : {nanoseconds(0), nanoseconds(-1), nanoseconds::min()}) {
    SCOPED_TRACE(bound.count());
    WaitGroup wg;
    EXPECT_FALSE(wg.WaitForMax(bound));  // already zero: ready at the same moment
    wg.Add(1);
    errors::Error err = wg.WaitForMax(bound);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), "Wait timeout expired");
  }
}

TEST(WaitGroup, TheLongestBoundsDoNotOverflow) {
  WaitGroup wg;
  wg.Add(1);
  std::thread worker([&wg] { wg.Done(); });
  EXPECT_FALSE(wg.WaitForMax(nanoseconds::max()));
  worker.join();
}

TEST(WaitGroup, SeveralWaitersReturnEachOnItsOwn) {
  WaitGroup wg;
  wg.Add(1);
  // Two calls time out while another is still waiting.
  std::vector<errors::Error> results(4);
  std::vector<std::thread> waiters;
  for (size_t i = 0; i < results.size(); ++i) {
    waiters.emplace_back([&wg, &results, i] { results[i] = wg.WaitForMax(kNever); });
  }
  EXPECT_TRUE(wg.WaitForMax(milliseconds(1)));
  EXPECT_TRUE(wg.WaitForMax(milliseconds(1)));
  wg.Done();
  for (std::thread& t : waiters) t.join();
  for (const errors::Error& r : results) EXPECT_FALSE(r);
}

TEST(WaitGroup, WaitReturnsAfterTheLastDone) {
  WaitGroup wg;
  wg.Add(2);
  std::thread worker([&wg] {
    wg.Done();
    wg.Done();
  });
  wg.Wait();
  worker.join();
  EXPECT_FALSE(wg.WaitForMax(nanoseconds(0)));
}

TEST(WaitGroup, TheGroupMayGoAsSoonAsTheTimedOutCallReturns) {
  // Nothing of the call stays behind that could touch the group later.
  auto wg = std::make_unique<WaitGroup>();
  wg->Add(1);
  EXPECT_TRUE(wg->WaitForMax(milliseconds(1)));
  wg.reset();
}

TEST(WaitGroup, ExtraDoneLeavesTheCounterAtZero) {
  WaitGroup wg;
  wg.Add(1);
  wg.Done();
  wg.Done();
  wg.Wait();
  wg.Add(1);
  EXPECT_TRUE(wg.WaitForMax(nanoseconds(0)));
  wg.Add(-1);
  EXPECT_FALSE(wg.WaitForMax(nanoseconds(0)));
  wg.Add(INT64_MAX);
  wg.Add(INT64_MAX);
  wg.Add(INT64_MIN);
  wg.Add(INT64_MIN);
  EXPECT_FALSE(wg.WaitForMax(nanoseconds(0)));
}

}  // namespace
}  // namespace vyn::utils
