/*
 * Supplies the current time from one replaceable process-wide clock and converts instants to and
 * from RFC 3339 text. Now and SetClock share the clock pointer under clock_mu, while a FakeClock
 * guards its own time with a separate mutex.
 */
#include "accountlib/util/time.h"

#include <ctime>
#include <mutex>

#include "common/format/format.h"
#include "utils/time/rfc3339.h"

namespace vyn::accountutil {
namespace {

class SystemClock : public Clock {
 public:
  time::Instant Now() const override { return time::Instant::FromTimePoint(std::chrono::system_clock::now()); }
};

std::mutex clock_mu;
// Builds the system clock on first use. Callers must hold clock_mu for as long as they use the
// returned reference.
std::shared_ptr<Clock>& CurrentClock() {
  static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace

int LocalOffsetSeconds(time::Instant t) {
  std::time_t tt = static_cast<std::time_t>(t.unix_seconds);
  std::tm tm{};
  // An instant that cannot be converted to local time counts as UTC.
  if (localtime_r(&tt, &tm) == nullptr) return 0;
  return static_cast<int>(tm.tm_gmtoff);
}

std::string FormatRFC3339NanoLocal(time::Instant t) {
  // The zero time has no meaningful local zone; it is written in UTC.
  return time::FormatRFC3339(t, t.IsZero() ? 0 : LocalOffsetSeconds(t));
}

Result<time::Instant> ParseRFC3339(std::string_view s) {
  time::RFC3339Syntax syntax;
  syntax.lower_case_letters = true;
  syntax.comma_fraction = false;
  Result<time::Instant> t = time::ParseRFC3339(s, syntax);
  if (!t.ok()) return errors::New(format::Sprintf("parsing time %q: not RFC 3339", std::string(s)));
  return t;
}

time::Instant FakeClock::Now() const {
  std::lock_guard<std::mutex> lock(mu_);
  return now_;
}
void FakeClock::Set(time::Instant t) {
  std::lock_guard<std::mutex> lock(mu_);
  now_ = t;
}
void FakeClock::Advance(std::chrono::nanoseconds d) {
  std::lock_guard<std::mutex> lock(mu_);
  now_ = now_.Add(d);
}

time::Instant Now() {
  std::shared_ptr<Clock> clock;
  {
    // Only the copy is made under the lock. It keeps the clock alive during the call below even if
    // SetClock replaces it meanwhile.
    std::lock_guard<std::mutex> lock(clock_mu);
    clock = CurrentClock();
  }
  return clock->Now();
}

void SetClock(std::shared_ptr<Clock> clock) {
  std::lock_guard<std::mutex> lock(clock_mu);
  CurrentClock() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

}  // namespace vyn::accountutil
