/*
 * Checks the RFC 3339 parser and formatter against tables of literal texts, Unix seconds and error
 * messages. The Parse helper reports a failed parse and lets the test go on with a default
 * Instant, while the cases that expect a failure call ParseRFC3339 directly and look at its error.
 * Several formatting checks start from a parsed text, so a parser fault can show up in them as
 * well.
 */
#include "utils/time/rfc3339.h"

#include <limits>

#include <gtest/gtest.h>

namespace vyn::time {
namespace {

// Uses EXPECT because ASSERT returns without a value and would not compile in a function that has
// a result. The streamed error text is evaluated only when the expectation fails, so error() is
// not read from a good result.
Instant Parse(std::string_view text, const RFC3339Syntax& syntax = {}) {
  Result<Instant> t = ParseRFC3339(text, syntax);
  EXPECT_TRUE(t.ok()) << text << ": " << t.error().Text();
  return t.ok() ? *t : Instant();
}

TEST(RFC3339, CalendarEdges) {
  struct Case {
    std::string text;
    // Whole seconds round down and nanos count forward from them: 1969-12-31T23:59:59.25Z lies
    // 0.75 s before 1970 and is held as -1 and 250000000.
    int64_t unix_seconds;
    int32_t nanos;
    // The text expected back at offset 0. A zone behind UTC moves the instant forward:
    // 9999-12-31T23:59:59-23:59 is 253402300799 + 86340 = 253402387139, which prints with a
    // five-digit year.
    std::string utc;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0, "1970-01-01T00:00:00Z"},
      {"1969-12-31T23:59:59.25Z", -1, 250000000, "1969-12-31T23:59:59.25Z"},
      {"2000-02-29T12:00:00Z", 951825600, 0, "2000-02-29T12:00:00Z"},
      {"2024-02-29T00:00:00Z", 1709164800, 0, "2024-02-29T00:00:00Z"},
      {"2024-03-01T00:30:00+01:00", 1709249400, 0, "2024-02-29T23:30:00Z"},
      {"2016-12-31T23:30:00-01:30", 1483232400, 0, "2017-01-01T01:00:00Z"},
      {"0001-01-01T00:00:00Z", Instant::kZeroUnixSeconds, 0, "0001-01-01T00:00:00Z"},
      {"0001-01-01T00:00:00+01:00", Instant::kZeroUnixSeconds - 3600, 0, "0000-12-31T23:00:00Z"},
      {"0000-02-29T00:00:00Z", -62162121600, 0, "0000-02-29T00:00:00Z"},
      {"9999-12-31T23:59:59.999999999Z", 253402300799, 999999999, "9999-12-31T23:59:59.999999999Z"},
      {"9999-12-31T23:59:59-23:59", 253402387139, 0, "10000-01-01T23:58:59Z"},
      {"2017-05-11T08:32:12.000000001Z", 1494491532, 1, "2017-05-11T08:32:12.000000001Z"},
      {"2017-05-11T08:32:12.520000000Z", 1494491532, 520000000, "2017-05-11T08:32:12.52Z"},
      {"2017-05-11T08:32:12,5Z", 1494491532, 500000000, "2017-05-11T08:32:12.5Z"},
      {"2017-05-11T08:32:12.0Z", 1494491532, 0, "2017-05-11T08:32:12Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Instant t = Parse(c.text);
    EXPECT_EQ(t, (Instant{c.unix_seconds, c.nanos}));
    EXPECT_EQ(FormatRFC3339(t), c.utc);
  }
}

TEST(RFC3339, FormatsInAnyZone) {
  const Instant t = Parse("2017-05-11T08:32:12.52Z");
  EXPECT_EQ(FormatRFC3339(t, 3600), "2017-05-11T09:32:12.52+01:00");
  // The offset can carry the date along: 08:32:12 less 9:30 is 23:02:12 on the day before.
  EXPECT_EQ(FormatRFC3339(t, -(9 * 3600 + 30 * 60)), "2017-05-10T23:02:12.52-09:30");
  EXPECT_EQ(FormatRFC3339(Parse("2024-12-31T23:00:00Z"), 3600), "2025-01-01T00:00:00+01:00");
  EXPECT_EQ(FormatRFC3339(Instant(), 0), "0001-01-01T00:00:00Z");
  // 86340 seconds are 23:59, the widest whole-minute offset, as +24:00 is refused in
  // ErrorsNameWhatFailed.
  for (int offset : {-86340, -3600, 0, 1800, 86340}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(Parse(FormatRFC3339(t, offset)), t);
  }
  // The very end of the range prints without overflowing.
  EXPECT_FALSE(FormatRFC3339(Instant{std::numeric_limits<int64_t>::max(), 0}, 3600).empty());
}

// A text that does not fit the layout is reported with the layout and the rest that could not be
// read: "+0100" stops at "00", where ":" is due. A value out of range, or text left over at the
// end, is reported by its reason alone.
TEST(RFC3339, ErrorsNameWhatFailed) {
  // The day is checked against its month and year: 1900 is divisible by 100 but not by 400 and so
  // has no 29 February, unlike 2000 in CalendarEdges.
  struct Case {
    std::string text, error;
  } cases[] = {
      {"2017-05-11T08:32:12",
       R"(parsing time "2017-05-11T08:32:12" as "2006-01-02T15:04:05Z07:00": cannot parse "" as "Z07:00")"},
      {"2017-05-11t08:32:12Z",
       R"(parsing time "2017-05-11t08:32:12Z" as "2006-01-02T15:04:05Z07:00": cannot parse "t08:32:12Z" as "T")"},
      {"2017-05-11T08:32:12.Z",
       R"(parsing time "2017-05-11T08:32:12.Z" as "2006-01-02T15:04:05Z07:00": cannot parse "Z" as "Z07:00")"},
      {"2017-05-11T08:32:12+0100",
       R"(parsing time "2017-05-11T08:32:12+0100" as "2006-01-02T15:04:05Z07:00": cannot parse "00" as ":")"},
      {"1900-02-29T00:00:00Z", R"(parsing time "1900-02-29T00:00:00Z": day out of range)"},
      {"2023-02-29T00:00:00Z", R"(parsing time "2023-02-29T00:00:00Z": day out of range)"},
      {"2023-04-31T00:00:00Z", R"(parsing time "2023-04-31T00:00:00Z": day out of range)"},
      {"2023-00-10T00:00:00Z", R"(parsing time "2023-00-10T00:00:00Z": month out of range)"},
      {"2023-01-10T23:60:00Z", R"(parsing time "2023-01-10T23:60:00Z": minute out of range)"},
      {"2023-01-10T23:59:60Z", R"(parsing time "2023-01-10T23:59:60Z": second out of range)"},
      {"2023-01-10T23:59:59+24:00", R"(parsing time "2023-01-10T23:59:59+24:00": time zone offset out of range)"},
      {"2023-01-10T23:59:59.1234567891Z",
       R"(parsing time "2023-01-10T23:59:59.1234567891Z": fractional second out of range)"},
      {"2023-01-10T23:59:59Z ", R"(parsing time "2023-01-10T23:59:59Z ": extra text: " ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Instant> t = ParseRFC3339(c.text);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error().Text(), c.error);
  }
}

TEST(RFC3339, SyntaxVariants) {
  RFC3339Syntax lenient;
  lenient.lower_case_letters = true;
  EXPECT_EQ(Parse("2017-05-11t08:32:12z", lenient), Parse("2017-05-11T08:32:12Z"));

  RFC3339Syntax no_comma;
  no_comma.comma_fraction = false;
  EXPECT_FALSE(ParseRFC3339("2017-05-11T08:32:12,5Z", no_comma).ok());

  RFC3339Syntax long_fractions;
  long_fractions.drop_long_fractions = true;
  // The digits past the ninth are cut off, not rounded: .123456789987 gives 123456789 ns, where
  // rounding would give 123456790.
  EXPECT_EQ(Parse("2017-05-11T08:32:12.123456789987Z", long_fractions),
            Parse("2017-05-11T08:32:12.123456789Z"));

  RFC3339Syntax no_year_zero;
  no_year_zero.year_zero = false;
  EXPECT_EQ(ParseRFC3339("0000-01-01T00:00:00Z", no_year_zero).error().Text(),
            R"(parsing time "0000-01-01T00:00:00Z": year out of range)");
  EXPECT_TRUE(ParseRFC3339("0001-01-01T00:00:00Z", no_year_zero).ok());
}

}  // namespace
}  // namespace vyn::time
