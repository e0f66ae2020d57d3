// `JSONTime`: a point in time with nanosecond precision whose text form is
// RFC 3339 in UTC with the fraction trimmed, and the empty text for the zero
// time and for every instant of the first second of 1970:
//
//   2017-05-11T10:32:12+02:00 reads back and prints as 2017-05-11T08:32:12Z
//   1970-01-01T00:00:00.5Z    prints as ""
//   JSONTime()                is the zero time (year 1) and prints as ""
//
// The value is a `time::Instant`, whose range includes the zero time; the
// texts come from utils/time's RFC 3339 parser and formatter.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/errors/errors.h"
#include "utils/time/instant.h"

namespace vyn::types {

class JSONTime {
 public:
  // The zero time, January 1 of year 1, 00:00:00 UTC.
  JSONTime() = default;
  explicit JSONTime(time::Instant instant) : instant_(instant) {}
  // `nanos` is brought into [0, 1e9) by carrying into the seconds.
  static JSONTime FromUnix(int64_t seconds, int64_t nanos);
  static JSONTime FromTimePoint(std::chrono::system_clock::time_point t);
  static JSONTime Now();

  bool IsZero() const { return instant_.IsZero(); }
  int64_t Unix() const { return instant_.unix_seconds; }
  int32_t Nanosecond() const { return instant_.nanos; }
  const time::Instant& instant() const { return instant_; }
  // The instant as a clock time point; the zero time saturates to the
  // earliest representable point.
  std::chrono::system_clock::time_point TimePoint() const { return instant_.TimePoint(); }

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
  time::Instant instant_;
};

}  // namespace vyn::types
