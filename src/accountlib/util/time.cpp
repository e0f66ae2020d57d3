#include "accountlib/util/time.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "common/format/format.h"

namespace vyn::accountutil {
namespace {

constexpr int64_t kNanosPerSecond = 1000000000;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
// algorithm; valid for every year we print).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysIn(int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

class SystemClock : public Clock {
 public:
  Time Now() const override { return Time::FromTimePoint(std::chrono::system_clock::now()); }
};

std::mutex clock_mu;
std::shared_ptr<Clock>& CurrentClock() {
  static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

// Reads exactly `n` digits at `pos`.
bool Digits(std::string_view s, size_t& pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = 0; i < n; i++) {
    if (!std::isdigit(static_cast<unsigned char>(s[pos + i]))) return false;
    out = out * 10 + (s[pos + i] - '0');
  }
  pos += n;
  return true;
}

bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  pos++;
  return true;
}

}  // namespace

Time Time::FromUnix(int64_t seconds, int32_t nanos) {
  Time t;
  t.unix_seconds = seconds + FloorDiv(nanos, kNanosPerSecond);
  t.nanos = static_cast<int32_t>(nanos - FloorDiv(nanos, kNanosPerSecond) * kNanosPerSecond);
  return t;
}

Time Time::FromTimePoint(std::chrono::system_clock::time_point point) {
  const int64_t ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(point.time_since_epoch()).count();
  Time t;
  t.unix_seconds = FloorDiv(ns, kNanosPerSecond);
  t.nanos = static_cast<int32_t>(ns - t.unix_seconds * kNanosPerSecond);
  return t;
}

Time Time::Add(std::chrono::nanoseconds d) const {
  const int64_t ns = d.count();
  Time t;
  t.unix_seconds = unix_seconds + FloorDiv(ns, kNanosPerSecond);
  int64_t n = nanos + (ns - FloorDiv(ns, kNanosPerSecond) * kNanosPerSecond);
  if (n >= kNanosPerSecond) {
    n -= kNanosPerSecond;
    t.unix_seconds++;
  }
  t.nanos = static_cast<int32_t>(n);
  return t;
}

std::string FormatRFC3339Nano(Time t, int offset_seconds) {
  const int64_t local = t.unix_seconds + offset_seconds;
  const int64_t days = FloorDiv(local, 86400);
  const int64_t secs = local - days * 86400;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d", static_cast<long long>(y), m,
                d, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60));
  std::string out = buf;
  if (t.nanos != 0) {
    std::snprintf(buf, sizeof buf, ".%09d", t.nanos);
    std::string frac = buf;
    while (frac.back() == '0') frac.pop_back();
    out += frac;
  }
  if (offset_seconds == 0) return out + "Z";
  const int abs = offset_seconds < 0 ? -offset_seconds : offset_seconds;
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset_seconds < 0 ? '-' : '+', abs / 3600,
                abs / 60 % 60);
  return out + buf;
}

int LocalOffsetSeconds(Time t) {
  std::time_t tt = static_cast<std::time_t>(t.unix_seconds);
  std::tm tm{};
  if (localtime_r(&tt, &tm) == nullptr) return 0;
  return static_cast<int>(tm.tm_gmtoff);
}

std::string FormatRFC3339NanoLocal(Time t) {
  // The zero time has no meaningful local zone; it is written in UTC.
  return FormatRFC3339Nano(t, t.IsZero() ? 0 : LocalOffsetSeconds(t));
}

Result<Time> ParseRFC3339(std::string_view s) {
  const Error bad = errors::New(format::Sprintf("parsing time %q: not RFC 3339", std::string(s)));
  size_t pos = 0;
  int year, month, day, hour, minute, second;
  if (!Digits(s, pos, 4, year) || !Expect(s, pos, '-') || !Digits(s, pos, 2, month) ||
      !Expect(s, pos, '-') || !Digits(s, pos, 2, day))
    return bad;
  if (pos >= s.size() || (s[pos] != 'T' && s[pos] != 't')) return bad;
  pos++;
  if (!Digits(s, pos, 2, hour) || !Expect(s, pos, ':') || !Digits(s, pos, 2, minute) ||
      !Expect(s, pos, ':') || !Digits(s, pos, 2, second))
    return bad;
  if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > DaysIn(year, month) ||
      hour > 23 || minute > 59 || second > 59)
    return bad;
  int32_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    pos++;
    size_t start = pos;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) pos++;
    const size_t n = pos - start;
    if (n == 0 || n > 9) return bad;
    for (size_t i = 0; i < 9; i++) nanos = nanos * 10 + (i < n ? s[start + i] - '0' : 0);
  }
  int offset = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    pos++;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    const int sign = s[pos] == '-' ? -1 : 1;
    pos++;
    int oh, om;
    if (!Digits(s, pos, 2, oh) || !Expect(s, pos, ':') || !Digits(s, pos, 2, om) || oh > 23 ||
        om > 59)
      return bad;
    offset = sign * (oh * 3600 + om * 60);
  } else {
    return bad;
  }
  if (pos != s.size()) return bad;
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return Time::FromUnix(days * 86400 + hour * 3600 + minute * 60 + second - offset, nanos);
}

Time FakeClock::Now() const {
  std::lock_guard<std::mutex> lock(mu_);
  return now_;
}
void FakeClock::Set(Time t) {
  std::lock_guard<std::mutex> lock(mu_);
  now_ = t;
}
void FakeClock::Advance(std::chrono::nanoseconds d) {
  std::lock_guard<std::mutex> lock(mu_);
  now_ = now_.Add(d);
}

Time Now() {
  std::shared_ptr<Clock> clock;
  {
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
