#include "common/backoff/backoff.h"

#include <algorithm>
#include <random>

namespace vyn::backoff {
namespace {

// Jitter only spreads retries of many clients apart; it needs no strong
// source, but every thread gets its own so that no lock is needed.
double Uniform01() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

}  // namespace

std::chrono::nanoseconds Config::Backoff(int retries) const {
  if (retries == 0) return BaseDelay;
  double base = static_cast<double>(BaseDelay.count());
  double max = static_cast<double>(MaxDelay.count());
  double d = base;
  while (d < max && retries > 0) {
    d *= Factor;
    --retries;
  }
  d = std::min(d, max);
  d *= 1 + Jitter * (2 * Uniform01() - 1);
  if (d < 0) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(static_cast<int64_t>(d));
}

}  // namespace vyn::backoff
