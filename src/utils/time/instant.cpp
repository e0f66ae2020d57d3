/*
 * Keeps instants as whole seconds plus a nanosecond part that is never negative, also before 1970.
 * The functions that build or move an instant restore that form by borrowing from the seconds.
 */
#include "utils/time/instant.h"

#include <limits>

namespace vyn::time {
namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

Instant Instant::FromUnix(int64_t seconds, int64_t nanos) {
  Instant t;
  if (__builtin_add_overflow(seconds, FloorDiv(nanos, kNanosPerSecond), &t.unix_seconds)) {
    // Overflow needs both summands to have the same sign, so the sign of seconds tells which end
    // was passed.
    t.unix_seconds = seconds < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  const int64_t rest = nanos % kNanosPerSecond;
  // -1 ns leaves the rest -1, stored as 999999999; FloorDiv has already taken the second off.
  t.nanos = static_cast<int32_t>(rest < 0 ? rest + kNanosPerSecond : rest);
  return t;
}

Instant Instant::FromTimePoint(std::chrono::system_clock::time_point point) {
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(point.time_since_epoch()).count();
  return FromUnix(0, ns);
}

Instant Instant::Now() { return FromTimePoint(std::chrono::system_clock::now()); }

Instant Instant::Add(std::chrono::nanoseconds d) const {
  const int64_t ns = d.count();
  int64_t seconds = ns / kNanosPerSecond;
  int64_t rest = ns % kNanosPerSecond;
  // Moving 10.5 s by -600 ms: the rest -600000000 becomes 400000000 with one second borrowed, and
  // the sum is 9.9 s.
  if (rest < 0) {
    rest += kNanosPerSecond;
    seconds--;
  }
  int64_t n = int64_t{nanos} + rest;
  // Both parts are below 1e9, so one carry is enough.
  if (n >= kNanosPerSecond) {
    n -= kNanosPerSecond;
    seconds++;
  }
  Instant t;
  t.unix_seconds = unix_seconds + seconds;
  t.nanos = static_cast<int32_t>(n);
  return t;
}

std::chrono::system_clock::time_point Instant::TimePoint() const {
  using namespace std::chrono;
  using Clock = system_clock;
  // Beyond about 292 years from 1970 nanosecond clocks overflow.
  constexpr int64_t kLimit = 9'000'000'000;
  // The limit, about 285 years, stays inside the 64-bit nanosecond range, so the sum below cannot
  // overflow.
  if (unix_seconds <= -kLimit) return Clock::time_point::min();
  if (unix_seconds >= kLimit) return Clock::time_point::max();
  return Clock::time_point(duration_cast<Clock::duration>(seconds(unix_seconds) + nanoseconds(nanos)));
}

std::chrono::nanoseconds Sub(const Instant& a, const Instant& b) {
  // The seconds' difference times 1e9 can exceed 64 bits, so it is computed in 128 and clamped
  // afterwards.
  __int128 d = (__int128(a.unix_seconds) - b.unix_seconds) * kNanosPerSecond + (a.nanos - b.nanos);
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  if (d > kMax) return std::chrono::nanoseconds(kMax);
  if (d < kMin) return std::chrono::nanoseconds(kMin);
  return std::chrono::nanoseconds(static_cast<int64_t>(d));
}

}  // namespace vyn::time
