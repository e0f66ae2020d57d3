// Points in time as the release store and the build keys write them: RFC 3339
// text ("2026-12-21T21:22:41Z", "2026-12-21T22:22:41.5+01:00"). The version
// check compares the build date with the date of the latest published build
// and prints how far apart they are ("26h3m5s").
//
// `Timestamp` reaches back to the year 1: the release store's date is "the
// zero time" (0001-01-01T00:00:00Z) when its info text gives none, and a
// difference to it must still print (as the longest span there is).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vyn::version {

struct Timestamp {
  // Seconds since 1970-01-01T00:00:00Z, and the nanoseconds within that second.
  int64_t unix_seconds = kZeroSeconds;
  int32_t nanos = 0;

  // 0001-01-01T00:00:00Z, the zero time.
  static constexpr int64_t kZeroSeconds = -62135596800;

  bool IsZero() const { return unix_seconds == kZeroSeconds && nanos == 0; }
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
  friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

// Parses an RFC 3339 date and time with a zone designator ("Z" or "+hh:mm"),
// optionally with a fraction of a second. Returns nothing for any other text,
// also for one with blanks or a line end around it and for a date that does
// not exist (2026-02-30).
std::optional<Timestamp> ParseRFC3339(std::string_view text);

// a - b, clamped to the range of a nanosecond count (about 292 years either
// way), so that a difference to the zero time prints as the longest span.
std::chrono::nanoseconds Sub(const Timestamp& a, const Timestamp& b);

}  // namespace vyn::version
