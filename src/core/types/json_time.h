// `JSONTime`: a point in time with nanosecond precision whose text form is
// RFC 3339 in UTC with the fraction trimmed, and the empty text for the zero
// time and for every instant of the first second of 1970:
//
//   2017-05-11T10:32:12+02:00 reads back and prints as 2017-05-11T08:32:12Z
//   1970-01-01T00:00:00.5Z    prints as ""
//   JSONTime()                is the zero time (year 1) and prints as ""
//
// The zero time lies outside what a nanosecond time point can hold, so the
// value keeps Unix seconds and nanoseconds itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/errors/errors.h"

namespace vyn::types {

class JSONTime {
 public:
  // The zero time, January 1 of year 1, 00:00:00 UTC.
  JSONTime() = default;
  // `nanos` is brought into [0, 1e9) by carrying into the seconds.
  static JSONTime FromUnix(int64_t seconds, int64_t nanos);
  static JSONTime FromTimePoint(std::chrono::system_clock::time_point t);
  static JSONTime Now();

  bool IsZero() const;
  int64_t Unix() const { return seconds_; }
  int32_t Nanosecond() const { return nanos_; }
  // The instant as a clock time point; the zero time saturates to the
  // earliest representable point.
  std::chrono::system_clock::time_point TimePoint() const;

  // The text form described above.
  std::string MarshalText() const;
  std::string String() const { return MarshalText(); }
  // The empty text gives the zero time; otherwise RFC 3339 with a zone
  // designator ("Z" or +hh:mm) and at most nine fraction digits. A text that
  // does not parse fails with the parser's text ("parsing time ...") and
  // leaves the value unchanged.
  errors::Error UnmarshalText(std::string_view text);

  friend bool operator==(const JSONTime&, const JSONTime&) = default;

 private:
  static constexpr int64_t kZeroUnix = -62135596800;  // 0001-01-01T00:00:00Z
  int64_t seconds_ = kZeroUnix;
  int32_t nanos_ = 0;
};

}  // namespace vyn::types
