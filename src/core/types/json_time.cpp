/*
 * Wraps time::Instant and leaves the RFC 3339 work to utils/time, adding only the rules for the
 * empty text.
 */
#include "core/types/json_time.h"

#include "utils/time/rfc3339.h"

namespace vyn::types {

JSONTime JSONTime::FromUnix(int64_t seconds, int64_t nanos) { return JSONTime(time::Instant::FromUnix(seconds, nanos)); }

JSONTime JSONTime::FromTimePoint(std::chrono::system_clock::time_point t) {
  return JSONTime(time::Instant::FromTimePoint(t));
}

JSONTime JSONTime::Now() { return JSONTime(time::Instant::Now()); }

std::string JSONTime::MarshalText() const {
  // Looks at whole seconds only: 0.5 s after the epoch prints empty, but 0.75 s before it is
  // second -1 and prints in full. An epoch time written as empty reads back as the zero time.
  if (IsZero() || instant_.unix_seconds == 0) return "";
  return time::FormatRFC3339(instant_);
}

errors::Error JSONTime::UnmarshalText(std::string_view text) {
  if (text.empty()) {
    *this = JSONTime();
    return {};
  }
  Result<time::Instant> t = time::ParseRFC3339(text);
  if (!t.ok()) return t.error();
  instant_ = *t;
  return {};
}

}  // namespace vyn::types
