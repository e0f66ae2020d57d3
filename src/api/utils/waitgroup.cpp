// The wait group: one counter under one lock, and one condition that every
// waiter, bounded or not, waits on.
#include "api/utils/waitgroup.h"

#include <algorithm>
#include <cstdint>

namespace vyn::utils {
namespace {

// Longer bounds are taken as this one, so that adding the bound to the
// clock cannot overflow; it is still far beyond any run of the tool.
constexpr std::chrono::nanoseconds kLongestBound = std::chrono::hours(24 * 365 * 100);

}  // namespace

void WaitGroup::Add(int64_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  int64_t sum;
  if (__builtin_add_overflow(count_, n, &sum)) sum = n > 0 ? INT64_MAX : 0;
  count_ = std::max<int64_t>(0, sum);
  if (count_ == 0) zero_.notify_all();
}

void WaitGroup::Wait() {
  std::unique_lock<std::mutex> lock(mu_);
  zero_.wait(lock, [this] { return count_ == 0; });
}

errors::Error WaitGroup::WaitForMax(std::chrono::nanoseconds duration) {
  std::unique_lock<std::mutex> lock(mu_);
  duration = std::clamp(duration, std::chrono::nanoseconds(0), kLongestBound);
  if (zero_.wait_for(lock, duration, [this] { return count_ == 0; })) return {};
  return errors::New("Wait timeout expired");
}

}  // namespace vyn::utils
