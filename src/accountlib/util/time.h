// Points in time for the account client: token expiries, the expiry of
// scoped-token entries, and the clock that decides whether they have passed.
//
// Points are `time::Instant`, which also holds the zero time (January 1 of
// year 1, UTC) that stored tokens use for "no expiry"; their texts come from
// utils/time's RFC 3339 parser and formatter, read with the account
// server's leniencies.
//
// The clock is process-wide and replaceable so that tests can put the
// current time exactly on an expiry boundary instead of sleeping:
//
//   auto clock = std::make_shared<accountutil::FakeClock>(t);
//   accountutil::SetClock(clock);    // every Now() returns t
//   clock->Advance(std::chrono::seconds(11));
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "utils/errors/result.h"
#include "utils/time/instant.h"

namespace vyn::accountutil {

// RFC 3339 text (`time::FormatRFC3339`) in the zone of the local clock at
// that instant (the form stored files use); the zero time is written in UTC.
std::string FormatRFC3339NanoLocal(time::Instant t);
// The local clock's offset east of UTC at instant `t`, in seconds.
int LocalOffsetSeconds(time::Instant t);

// Parses RFC 3339 text: date, "T" (or "t"), time with an optional fraction of
// up to nine digits, and a required zone ("Z" or "+hh:mm"/"-hh:mm"). Fails with
// "parsing time \"<text>\": not RFC 3339" for anything else.
Result<time::Instant> ParseRFC3339(std::string_view text);

// --- Clock -----------------------------------------------------------------

class Clock {
 public:
  virtual ~Clock() = default;
  virtual time::Instant Now() const = 0;
};

// A clock that tests move by hand. Safe to read from several threads.
class FakeClock : public Clock {
 public:
  explicit FakeClock(time::Instant start) : now_(start) {}
  time::Instant Now() const override;
  void Set(time::Instant t);
  void Advance(std::chrono::nanoseconds d);

 private:
  mutable std::mutex mu_;
  time::Instant now_;
};

// The current time from the process-wide clock (the system clock unless a
// test installed another).
time::Instant Now();
// Installs `clock` as the process-wide clock; null restores the system clock.
void SetClock(std::shared_ptr<Clock> clock);

}  // namespace vyn::accountutil
