// `Instant`: a point in time as Unix seconds plus nanoseconds, the one time
// value under token expiries, record times and build dates.
//
// Unlike a nanosecond `std::chrono` time point it also holds the zero time
// (January 1 of year 1, 00:00:00 UTC) that stored tokens and records use for
// "no time", and every year up to 9999 and beyond.
//
//   Instant::FromUnix(10, -1) == Instant{9, 999999999}
//   Instant().IsZero()
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>

namespace vyn::time {

struct Instant {
  // Seconds since 1970-01-01T00:00:00Z and the nanoseconds within that second
  // (0 to 999999999).
  int64_t unix_seconds = kZeroUnixSeconds;
  int32_t nanos = 0;

  // Unix seconds of 0001-01-01T00:00:00Z, the zero time.
  static constexpr int64_t kZeroUnixSeconds = -62135596800;

  static Instant Zero() { return Instant{}; }
  // `nanos` is brought into [0, 1e9) by carrying into the seconds; the
  // seconds saturate at the ends of their range instead of overflowing.
  static Instant FromUnix(int64_t seconds, int64_t nanos = 0);
  static Instant FromTimePoint(std::chrono::system_clock::time_point point);
  static Instant Now();

  bool IsZero() const { return unix_seconds == kZeroUnixSeconds && nanos == 0; }
  // This instant moved by `d` (which may be negative).
  Instant Add(std::chrono::nanoseconds d) const;
  // The instant as a clock time point; instants beyond about 292 years from
  // 1970 (the zero time among them) saturate to the clock's ends.
  std::chrono::system_clock::time_point TimePoint() const;

  friend auto operator<=>(const Instant&, const Instant&) = default;
  friend bool operator==(const Instant&, const Instant&) = default;
};

// a - b, clamped to the range of a nanosecond count (about 292 years either
// way), so that a difference to the zero time is the longest span there is.
std::chrono::nanoseconds Sub(const Instant& a, const Instant& b);

}  // namespace vyn::time
