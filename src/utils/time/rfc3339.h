// RFC 3339 text of an `Instant`: the one parser and formatter behind the
// account client's token times, the records' `JSONTime` and the release
// store's dates.
//
//   FormatRFC3339(t, 0)    == "2017-05-11T08:32:12.52Z"
//   FormatRFC3339(t, 3600) == "2017-05-11T09:32:12.52+01:00"
//   ParseRFC3339("2017-05-11T10:32:12.52+02:00") reads the same instant
//
// The text is a date, "T", a time of day with an optional fraction of a
// second, and a zone ("Z" or "+hh:mm"/"-hh:mm"). Its readers differ in a
// few letters of leniency, which `RFC3339Syntax` names.
#pragma once

#include <string>
#include <string_view>

#include "utils/errors/result.h"
#include "utils/time/instant.h"

namespace vyn::time {

struct RFC3339Syntax {
  // "t" and "z" stand for "T" and "Z".
  bool lower_case_letters = false;
  // "," may start the fraction as "." does.
  bool comma_fraction = true;
  // Fraction digits past the ninth (below a nanosecond) are read and
  // dropped instead of failing.
  bool drop_long_fractions = false;
  // The year 0000 is a date.
  bool year_zero = true;
};

// Parses `text`. Fails in the words of a layout-driven time parser, naming
// the element that failed:
//   parsing time "x" as "2006-01-02T15:04:05Z07:00": cannot parse "x" as "2006"
//   parsing time "2017-13-11T08:32:12Z": month out of range
//   parsing time "2017-02-28T08:32:12Zjunk": extra text: "junk"
Result<Instant> ParseRFC3339(std::string_view text, const RFC3339Syntax& syntax = {});

// `t` with up to nine fraction digits (trailing zeros dropped, no fraction
// when it is zero) in the zone `offset_seconds` east of UTC, written "Z" for
// offset 0.
std::string FormatRFC3339(const Instant& t, int offset_seconds = 0);

}  // namespace vyn::time
