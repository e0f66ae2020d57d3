#include "core/types/json_time.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace vyn::types {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr std::string_view kLayout = "2006-01-02T15:04:05Z07:00";

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Reads the text element by element, the way a layout-driven time parser
// does, so that its errors can name the element that failed.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text), rest_(text) {}

  // Exactly `width` decimal digits standing for the layout element `element`.
  std::optional<int> Digits(size_t width, std::string_view element) {
    if (rest_.size() < width) return Fail(element);
    int value = 0;
    for (size_t i = 0; i < width; i++) {
      char c = rest_[i];
      if (c < '0' || c > '9') return Fail(element);
      value = value * 10 + (c - '0');
    }
    rest_.remove_prefix(width);
    return value;
  }
  bool Literal(char c) {
    if (rest_.empty() || rest_[0] != c) {
      Fail(std::string_view(&c, 1));
      return false;
    }
    rest_.remove_prefix(1);
    return true;
  }
  bool Peek(char c) const { return !rest_.empty() && rest_[0] == c; }
  void Skip() { rest_.remove_prefix(1); }
  std::string_view rest() const { return rest_; }

  errors::Error error() const { return error_; }
  errors::Error CannotParse(std::string_view element) {
    Fail(element);
    return error_;
  }
  errors::Error Range(std::string_view what) {
    error_ = errors::New("parsing time \"" + std::string(text_) + "\": " + std::string(what) +
                         " out of range");
    return error_;
  }
  errors::Error Extra() {
    error_ = errors::New("parsing time \"" + std::string(text_) + "\": extra text: \"" +
                         std::string(rest_) + "\"");
    return error_;
  }

 private:
  std::nullopt_t Fail(std::string_view element) {
    if (!error_) {
      error_ = errors::New("parsing time \"" + std::string(text_) + "\" as \"" +
                           std::string(kLayout) + "\": cannot parse \"" + std::string(rest_) +
                           "\" as \"" + std::string(element) + "\"");
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::string_view rest_;
  errors::Error error_;
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back; plain
// 64-bit arithmetic, so that no instant a caller can hand over overflows.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = FloorDiv(y, 400);
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year, month, day;
};
Civil CivilFromDays(int64_t z) {
  z += 719468;
  int64_t era = FloorDiv(z, 146097);
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (month <= 2), month, day};
}

}  // namespace

JSONTime JSONTime::FromUnix(int64_t seconds, int64_t nanos) {
  JSONTime t;
  // Saturate rather than overflow at the ends of the range.
  if (__builtin_add_overflow(seconds, FloorDiv(nanos, 1'000'000'000), &t.seconds_)) {
    t.seconds_ = seconds < 0 ? INT64_MIN : INT64_MAX;
  }
  int64_t rest = nanos % 1'000'000'000;
  t.nanos_ = static_cast<int32_t>(rest < 0 ? rest + 1'000'000'000 : rest);
  return t;
}

JSONTime JSONTime::FromTimePoint(std::chrono::system_clock::time_point tp) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(tp.time_since_epoch()).count();
  return FromUnix(0, ns);
}

JSONTime JSONTime::Now() { return FromTimePoint(std::chrono::system_clock::now()); }

bool JSONTime::IsZero() const { return seconds_ == kZeroUnix && nanos_ == 0; }

std::chrono::system_clock::time_point JSONTime::TimePoint() const {
  using namespace std::chrono;
  using Clock = system_clock;
  // Beyond about 292 years from 1970 nanosecond clocks overflow.
  constexpr int64_t kLimit = 9'000'000'000;
  if (seconds_ <= -kLimit) return Clock::time_point::min();
  if (seconds_ >= kLimit) return Clock::time_point::max();
  return Clock::time_point(duration_cast<Clock::duration>(seconds(seconds_) + nanoseconds(nanos_)));
}

std::string JSONTime::MarshalText() const {
  if (IsZero() || seconds_ == 0) return "";
  int64_t days = FloorDiv(seconds_, kSecondsPerDay);
  int64_t second_of_day = seconds_ % kSecondsPerDay;
  if (second_of_day < 0) second_of_day += kSecondsPerDay;
  Civil date = CivilFromDays(days);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                static_cast<long long>(date.year), static_cast<long long>(date.month),
                static_cast<long long>(date.day), static_cast<long long>(second_of_day / 3600),
                static_cast<long long>(second_of_day / 60 % 60), static_cast<long long>(second_of_day % 60));
  std::string out = buffer;
  if (nanos_ != 0) {
    std::snprintf(buffer, sizeof buffer, ".%09d", nanos_);
    std::string fraction = buffer;
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += fraction;
  }
  return out + "Z";
}

errors::Error JSONTime::UnmarshalText(std::string_view text) {
  if (text.empty()) {
    *this = JSONTime();
    return {};
  }
  Parser p(text);
  // Year, month, day, hour, minute and second, each after its separator.
  struct Element {
    char before;
    size_t width;
    std::string_view name;
  };
  static constexpr Element kElements[] = {{0, 4, "2006"},   {'-', 2, "01"}, {'-', 2, "02"},
                                          {'T', 2, "15"},   {':', 2, "04"}, {':', 2, "05"}};
  int v[6] = {};
  for (size_t i = 0; i < 6; i++) {
    if (kElements[i].before != 0 && !p.Literal(kElements[i].before)) return p.error();
    std::optional<int> digits = p.Digits(kElements[i].width, kElements[i].name);
    if (!digits) return p.error();
    v[i] = *digits;
  }
  const int year = v[0], month = v[1], day = v[2], hour = v[3], minute = v[4], second = v[5];
  int64_t nanos = 0;
  if (p.Peek('.') || p.Peek(',')) {
    p.Skip();
    size_t digits = 0;
    while (!p.rest().empty() && p.rest()[0] >= '0' && p.rest()[0] <= '9') {
      if (++digits > 9) return p.Range("fractional second");
      nanos = nanos * 10 + (p.rest()[0] - '0');
      p.Skip();
    }
    if (digits == 0) return p.CannotParse("Z07:00");
    for (size_t i = digits; i < 9; i++) nanos *= 10;
  }
  int64_t offset = 0;
  if (p.Peek('Z')) {
    p.Skip();
  } else {
    int sign = p.Peek('-') ? -1 : 1;
    if (!p.Peek('+') && !p.Peek('-')) return p.CannotParse("Z07:00");
    p.Skip();
    std::optional<int> oh = p.Digits(2, "Z07:00");
    std::optional<int> om = oh && p.Literal(':') ? p.Digits(2, "Z07:00") : std::nullopt;
    if (!om) return p.error();
    if (*oh > 23 || *om > 59) return p.Range("time zone offset");
    offset = sign * (*oh * 3600 + *om * 60);
  }
  if (!p.rest().empty()) return p.Extra();
  if (month < 1 || month > 12) return p.Range("month");
  if (day < 1 || day > DaysIn(year, month)) return p.Range("day");
  if (hour > 23) return p.Range("hour");
  if (minute > 59) return p.Range("minute");
  if (second > 59) return p.Range("second");
  int64_t seconds =
      DaysFromCivil(year, month, day) * kSecondsPerDay +
      hour * 3600 + minute * 60 + second - offset;
  *this = FromUnix(seconds, nanos);
  return {};
}

}  // namespace vyn::types
