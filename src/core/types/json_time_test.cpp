/*
 * Checks JSONTime mainly through its text form: which instants print as empty, how zones and
 * fractions are normalised, the exact parser errors, and the far ends of the range.
 */
#include "core/types/json_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyn::types {
namespace {

// For texts that must be valid. EXPECT does not stop the test, so a bad text is reported and the
// zero time comes back.
JSONTime Parse(std::string_view text) {
  JSONTime t;
  errors::Error err = t.UnmarshalText(text);
  EXPECT_FALSE(err) << err.Text();
  return t;
}

TEST(JSONTime, ZeroAndFirstSecondOfEpochPrintEmpty) {
  EXPECT_TRUE(JSONTime().IsZero());
  EXPECT_EQ(JSONTime().MarshalText(), "");
  EXPECT_EQ(JSONTime::FromUnix(0, 500'000'000).MarshalText(), "");
  EXPECT_EQ(Parse("1970-01-01T00:00:00.5Z").MarshalText(), "");
  EXPECT_EQ(Parse("1970-01-01T00:00:01Z").MarshalText(), "1970-01-01T00:00:01Z");
  EXPECT_TRUE(Parse("").IsZero());
  // Year 1 written out gives the same value as the empty text, so the two cannot be told apart
  // after reading.
  EXPECT_TRUE(Parse("0001-01-01T00:00:00Z").IsZero());
}

TEST(JSONTime, RoundTripsInUTCWithTrimmedFraction) {
  struct Case {
    std::string in, out;
  };
  // An offset can move the date: 23:30 at -01:30 is 01:00 UTC the next day, here in the next year.
  // The 1969 row is second -1 plus 250,000,000 ns, as nanoseconds count forward from the second
  // below.
  const std::vector<Case> cases = {
      {"2017-05-11T10:32:12+02:00", "2017-05-11T08:32:12Z"},
      {"2017-05-11T08:32:12.52Z", "2017-05-11T08:32:12.52Z"},
      {"2017-05-11T08:32:12.520000000Z", "2017-05-11T08:32:12.52Z"},
      {"2017-05-11T08:32:12.000000001Z", "2017-05-11T08:32:12.000000001Z"},
      {"2017-05-11T08:32:12.0Z", "2017-05-11T08:32:12Z"},
      {"2016-12-31T23:30:00-01:30", "2017-01-01T01:00:00Z"},
      {"1969-12-31T23:59:59.25Z", "1969-12-31T23:59:59.25Z"},
      {"2000-02-29T00:00:00Z", "2000-02-29T00:00:00Z"},
      {"9999-12-31T23:59:59.999999999Z", "9999-12-31T23:59:59.999999999Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Parse(c.in).MarshalText(), c.out);
  }
}

TEST(JSONTime, BadTextsFailAndKeepTheValue) {
  struct Case {
    std::string text, error;
  };
  // Texts of the wrong shape are reported with the layout and the part that did not match,
  // out-of-range fields by name. February 29 fails for 2017 but passes for the leap year 2000
  // above, and ten fraction digits are one more than nanoseconds can hold.
  const std::vector<Case> cases = {
      {"2017-05-11T08:32:12",
       "parsing time \"2017-05-11T08:32:12\" as \"2006-01-02T15:04:05Z07:00\": cannot parse \"\" as "
       "\"Z07:00\""},
      {"yesterday",
       "parsing time \"yesterday\" as \"2006-01-02T15:04:05Z07:00\": cannot parse \"yesterday\" as "
       "\"2006\""},
      {"2017-13-11T08:32:12Z", "parsing time \"2017-13-11T08:32:12Z\": month out of range"},
      {"2017-02-29T08:32:12Z", "parsing time \"2017-02-29T08:32:12Z\": day out of range"},
      {"2017-02-28T24:00:00Z", "parsing time \"2017-02-28T24:00:00Z\": hour out of range"},
      {"2017-02-28T08:32:12Zjunk", "parsing time \"2017-02-28T08:32:12Zjunk\": extra text: \"junk\""},
      {"2017-02-28T08:32:12.1234567891Z",
       "parsing time \"2017-02-28T08:32:12.1234567891Z\": fractional second out of range"},
      {"2017-02-28 08:32:12Z",
       "parsing time \"2017-02-28 08:32:12Z\" as \"2006-01-02T15:04:05Z07:00\": cannot parse \" "
       "08:32:12Z\" as \"T\""},
  };
  // The rows share one value, so a failed read that changed it shows up at that row's second
  // check.
  JSONTime t = Parse("2017-05-11T08:32:12Z");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(t.UnmarshalText(c.text).Text(), c.error);
    EXPECT_EQ(t.MarshalText(), "2017-05-11T08:32:12Z");
  }
}

TEST(JSONTime, FromUnixNormalisesNanoseconds) {
  // 10 s less 1 ns is 9 s plus 999,999,999 ns: a second is borrowed to keep the nanoseconds
  // non-negative.
  JSONTime t = JSONTime::FromUnix(10, -1);
  EXPECT_EQ(t.Unix(), 9);
  EXPECT_EQ(t.Nanosecond(), 999'999'999);
  auto tp = std::chrono::system_clock::time_point(std::chrono::seconds(1494491532));
  EXPECT_EQ(JSONTime::FromTimePoint(tp).MarshalText(), "2017-05-11T08:32:12Z");
  EXPECT_EQ(JSONTime::FromTimePoint(tp).TimePoint(), tp);
}

TEST(JSONTime, ExtremeInstantsPrintWithoutOverflow) {
  // This is the second after 9999-12-31T23:59:59Z, so the year takes five digits. The next value
  // is the start of year 0, 366 days before the zero time.
  EXPECT_EQ(JSONTime::FromUnix(253402300800, 0).MarshalText(), "10000-01-01T00:00:00Z");
  EXPECT_EQ(JSONTime::FromUnix(-62167219200, 0).MarshalText(), "0000-01-01T00:00:00Z");
  // INT64_MAX nanoseconds would carry 9,223,372,036 seconds onto a count already at its limit, so
  // the checks ask only for some text.
  EXPECT_FALSE(JSONTime::FromUnix(INT64_MAX, INT64_MAX).MarshalText().empty());
  EXPECT_FALSE(JSONTime::FromUnix(INT64_MIN, INT64_MIN).MarshalText().empty());
  EXPECT_EQ(JSONTime::FromUnix(INT64_MAX, 0).TimePoint(), std::chrono::system_clock::time_point::max());
}

}  // namespace
}  // namespace vyn::types
