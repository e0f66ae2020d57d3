// A wait group whose wait can be bounded in time: a thread-safe counter of
// outstanding pieces of work, as an ordinary wait group, plus `WaitForMax`.
// The router stream client gives the per-router set-up of a gateway a short
// time to finish this way, and goes on however the wait ended.
//
//   utils::WaitGroup wg;
//   wg.Add(2);                        // two routers to set up
//   ... each set-up task calls wg.Done() when it is ready ...
//   errors::Error err = wg.WaitForMax(std::chrono::milliseconds(100));
//   // no error: both were done in time; else "Wait timeout expired"
//
// A bounded wait is a timed wait on the group's own condition, not a
// background task per call: nothing is left behind after a timeout, so
// the group may be destroyed as soon as no call is inside it, and nothing
// of it runs on at process exit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "utils/errors/errors.h"

namespace vyn::utils {

class WaitGroup {
 public:
  WaitGroup() = default;
  WaitGroup(const WaitGroup&) = delete;
  WaitGroup& operator=(const WaitGroup&) = delete;

  // Adds n (which may be negative) to the counter; reaching zero releases
  // every waiter. Taking away more than was added is the caller's fault: the
  // counter then stays at zero rather than blocking waiters for ever.
  void Add(int64_t n);
  // Subtracts one.
  void Done() { Add(-1); }
  // Blocks until the counter is zero.
  void Wait();
  // Blocks until the counter is zero, but no longer than `duration`. No
  // error when the counter reached zero in time (also at once when it
  // already is zero, whatever the duration); otherwise a new error "Wait
  // timeout expired". A duration of zero or less expires at once. Several
  // calls may wait at the same time; each returns on its own.
  errors::Error WaitForMax(std::chrono::nanoseconds duration);

 private:
  std::mutex mu_;
  std::condition_variable zero_;
  int64_t count_ = 0;
};

}  // namespace vyn::utils
