/*
 * Reads and writes RFC 3339 times. Parsing goes in two stages: a Parser consumes the text from
 * left to right and stops at the first element that does not fit, and only after the whole text is
 * read are the fields checked against the calendar. A wrong shape is therefore reported before a
 * wrong value. Formatting goes the other way, from the shifted second count through the civil date
 * to text.
 */
#include "utils/time/rfc3339.h"

#include <cstdio>
#include <optional>

#include "utils/time/civil.h"

namespace vyn::time {
namespace {

// Quoted in error messages only; the element names passed to the parser are pieces of it.
constexpr std::string_view kLayout = "2006-01-02T15:04:05Z07:00";

// Reads the text element by element, the way a layout-driven time parser
// does, so that its errors can name the element that failed.
class Parser {
 public:
  // Keeps a reference to the syntax and views of the text, so both must outlive the parser.
  Parser(std::string_view text, const RFC3339Syntax& syntax) : syntax_(syntax), text_(text), rest_(text) {}

  // Exactly `width` decimal digits standing for the layout element `element`.
  std::optional<int> Digits(size_t width, std::string_view element) {
    if (rest_.size() < width) return Fail(element);
    int value = 0;
    for (size_t i = 0; i < width; i++) {
      char c = rest_[i];
      if (c < '0' || c > '9') return Fail(element);
      value = value * 10 + (c - '0');
    }
    // The text moves on only after all digits passed, so an error quotes the element from its
    // start.
    rest_.remove_prefix(width);
    return value;
  }
  bool Literal(char c) {
    if (!Peek(c)) {
      // The view points at the parameter c, which is enough because Fail copies it into the
      // message.
      Fail(std::string_view(&c, 1));
      return false;
    }
    rest_.remove_prefix(1);
    return true;
  }
  // Whether the next character is `c`; a letter also in lower case when the
  // syntax allows it.
  bool Peek(char c) const {
    if (rest_.empty()) return false;
    if (rest_[0] == c) return true;
    return syntax_.lower_case_letters && (c == 'T' || c == 'Z') && rest_[0] == c - 'A' + 'a';
  }
  bool PeekDigit() const { return !rest_.empty() && rest_[0] >= '0' && rest_[0] <= '9'; }
  // Takes a character without checking; callers peek first, so the rest is not empty.
  char Next() {
    char c = rest_[0];
    rest_.remove_prefix(1);
    return c;
  }
  bool AtEnd() const { return rest_.empty(); }

  Error error() const { return error_; }
  Error CannotParse(std::string_view element) {
    Fail(element);
    return error_;
  }
  Error Range(std::string_view what) {
    return Failure(std::string(what) + " out of range");
  }
  Error Extra() { return Failure("extra text: \"" + std::string(rest_) + "\""); }

 private:
  // Replaces any error kept so far, unlike Fail, which keeps the first.
  Error Failure(const std::string& what) {
    error_ = errors::New("parsing time \"" + std::string(text_) + "\": " + what);
    return error_;
  }
  // Returns nullopt so that Digits can record the error and return in one step.
  std::nullopt_t Fail(std::string_view element) {
    if (!error_) {
      error_ = errors::New("parsing time \"" + std::string(text_) + "\" as \"" + std::string(kLayout) +
                           "\": cannot parse \"" + std::string(rest_) + "\" as \"" + std::string(element) + "\"");
    }
    return std::nullopt;
  }

  const RFC3339Syntax& syntax_;
  std::string_view text_;
  std::string_view rest_;
  Error error_;
};

}  // namespace

Result<Instant> ParseRFC3339(std::string_view text, const RFC3339Syntax& syntax) {
  Parser p(text, syntax);
  // Year, month, day, hour, minute and second, each after its separator.
  struct Element {
    char before;
    size_t width;
    std::string_view name;
  };
  // A 0 in front means no separator, which holds for the year alone.
  static constexpr Element kElements[] = {{0, 4, "2006"}, {'-', 2, "01"}, {'-', 2, "02"},
                                          {'T', 2, "15"}, {':', 2, "04"}, {':', 2, "05"}};
  int v[6] = {};
  for (size_t i = 0; i < 6; i++) {
    if (kElements[i].before != 0 && !p.Literal(kElements[i].before)) return p.error();
    std::optional<int> digits = p.Digits(kElements[i].width, kElements[i].name);
    if (!digits) return p.error();
    v[i] = *digits;
  }
  const int year = v[0], month = v[1], day = v[2], hour = v[3], minute = v[4], second = v[5];
  int64_t nanos = 0;
  if (p.Peek('.') || (syntax.comma_fraction && p.Peek(','))) {
    p.Next();
    size_t digits = 0;
    while (p.PeekDigit()) {
      const char c = p.Next();
      // Digits past the ninth are read but not added, so nanos stays below 1e9; without
      // drop_long_fractions they are an error.
      if (++digits > 9) {
        if (!syntax.drop_long_fractions) return p.Range("fractional second");
        continue;
      }
      nanos = nanos * 10 + (c - '0');
    }
    if (digits == 0) return p.CannotParse("Z07:00");
    // Scales to nanoseconds: ".25" reads 25 with two digits, and seven more tens make 250000000.
    for (size_t i = digits; i < 9; i++) nanos *= 10;
  }
  int64_t offset = 0;
  if (p.Peek('Z')) {
    p.Next();
  } else {
    if (!p.Peek('+') && !p.Peek('-')) return p.CannotParse("Z07:00");
    const int sign = p.Next() == '-' ? -1 : 1;
    std::optional<int> oh = p.Digits(2, "Z07:00");
    // Goes on only while each part succeeds; whichever part fails has already stored the error
    // returned below.
    std::optional<int> om = oh && p.Literal(':') ? p.Digits(2, "Z07:00") : std::nullopt;
    if (!om) return p.error();
    if (*oh > 23 || *om > 59) return p.Range("time zone offset");
    offset = sign * (*oh * 3600 + *om * 60);
  }
  if (!p.AtEnd()) return p.Extra();
  if (year == 0 && !syntax.year_zero) return p.Range("year");
  // Has to precede the day check, because DaysInMonth uses the month as a table index.
  if (month < 1 || month > 12) return p.Range("month");
  if (day < 1 || day > DaysInMonth(year, month)) return p.Range("day");
  if (hour > 23) return p.Range("hour");
  if (minute > 59) return p.Range("minute");
  // Second 60 is refused, so a leap second does not parse.
  if (second > 59) return p.Range("second");
  // The offset is subtracted to reach UTC: 12:00 at +02:00 is 10:00Z.
  const int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
  return Instant::FromUnix(seconds, nanos);
}

std::string FormatRFC3339(const Instant& t, int offset_seconds) {
  // The zone's offset moves the civil time, not the instant (at the very
  // ends of the range it is left out rather than overflow).
  int64_t local = t.unix_seconds;
  if (__builtin_add_overflow(t.unix_seconds, int64_t{offset_seconds}, &local)) local = t.unix_seconds;
  const CivilTime c = CivilFromUnix(local);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(c.year), c.month,
                c.day, c.hour, c.minute, c.second);
  std::string out = buffer;
  if (t.nanos != 0) {
    std::snprintf(buffer, sizeof buffer, ".%09d", t.nanos);
    std::string fraction = buffer;
    // nanos is not 0 here, so a digit remains after the point: 500000000 gives ".5".
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += fraction;
  }
  if (offset_seconds == 0) return out + "Z";
  // The sign is printed apart from the hours, since -1800 seconds has 0 whole hours and must still
  // read "-00:30".
  const int abs = offset_seconds < 0 ? -offset_seconds : offset_seconds;
  std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offset_seconds < 0 ? '-' : '+', abs / 3600, abs / 60 % 60);
  return out + buffer;
}

}  // namespace vyn::time
