#include "utils/process/exit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace vyn::process {
namespace {

// A static whose destructor must never run at the end of the run: `Exit`
// leaves the objects that library threads may still use in place.
struct AbortsWhenDestroyed {
  ~AbortsWhenDestroyed() { std::abort(); }
};

TEST(ExitDeathTest, FlushesBufferedOutputAndEndsWithTheStatus) {
  EXPECT_EXIT(
      {
        // Buffered, so only a flush at the end makes the texts appear.
        std::cerr.unsetf(std::ios::unitbuf);
        std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
        std::cerr << "stream text";
        std::fputs(" and C text", stderr);
        Exit(3);
      },
      ::testing::ExitedWithCode(3), "stream text and C text");
}

TEST(ExitDeathTest, RunsNoStaticDestructors) {
  EXPECT_EXIT(
      {
        static AbortsWhenDestroyed guard;
        (void)guard;
        std::atexit([] { std::abort(); });
        Exit(1);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(ExitDeathTest, AThreadStillRunningDoesNotHoldTheEndBack) {
  EXPECT_EXIT(
      {
        std::thread([] {
          for (;;) std::this_thread::yield();
        }).detach();
        Exit(4);
      },
      ::testing::ExitedWithCode(4), "");
}

TEST(ExitDeathTest, TwoThreadsEndingAtOnceEndWithOneStatus) {
  EXPECT_EXIT(
      {
        std::thread other([] { Exit(5); });
        Exit(5);
      },
      ::testing::ExitedWithCode(5), "");
}

}  // namespace
}  // namespace vyn::process
