// Exponential back-off with jitter: how long to wait before the next attempt
// to re-open a broken stream.
//
//   backoff::DefaultConfig.Backoff(0)  == 1s exactly
//   backoff::DefaultConfig.Backoff(1)  in [1.28s, 1.92s]
//   backoff::DefaultConfig.Backoff(20) in [96s, 144s]   (capped at 120s, then jittered)
#pragma once

#include <chrono>

namespace vyn::backoff {

struct Config {
  std::chrono::nanoseconds MaxDelay;
  std::chrono::nanoseconds BaseDelay;
  double Factor = 0;
  double Jitter = 0;

  // The delay before attempt number `retries`: BaseDelay exactly for 0;
  // otherwise BaseDelay grown by Factor once per retry until it reaches
  // MaxDelay, capped at MaxDelay, then spread by +/- Jitter. A negative
  // result (a Jitter above 1) gives 0. Safe to call from any thread.
  std::chrono::nanoseconds Backoff(int retries) const;
};

// MaxDelay 120s, BaseDelay 1s, Factor 1.6, Jitter 0.2.
inline constexpr Config DefaultConfig{std::chrono::seconds(120), std::chrono::seconds(1), 1.6, 0.2};

}  // namespace vyn::backoff
