/*
 * Exercises the account helpers that decode JSON text, convert RFC 3339 times and handle URLs. The
 * cases share no state. ParseJSON folds DecodeText's out-parameter and error into one Result, so
 * the JSON case can compare either side directly.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accountlib/util/fields.h"
#include "accountlib/util/time.h"
#include "accountlib/util/url.h"
#include "utils/time/rfc3339.h"

namespace vyn::accountutil {
namespace {

// Reads `text` as a JSON value the way the account records are read.
Result<JSON> ParseJSON(std::string_view text) {
  JSON value;
  if (Error err = DecodeText(text, value)) return err;
  return value;
}

TEST(ParseJSON, FirstValueAndErrors) {
  EXPECT_EQ(*ParseJSON(" {\"a\":1} trailing"), nlohmann::json::parse("{\"a\":1}"));
  // Empty input is a plain end of stream, while a value that starts and is cut off gives its own
  // error text.
  EXPECT_EQ(ParseJSON("").error(), errors::EndOfStream());
  EXPECT_EQ(ParseJSON("{\"a\":").error().Text(), "unexpected EOF");
  EXPECT_FALSE(ParseJSON("nope").ok());
}

TEST(Time, FormatsAndParsesRFC3339) {
  const time::Instant t = *ParseRFC3339("2017-05-11T10:32:12.520+02:00");
  // 10:32:12 at +02:00 is 08:32:12 in UTC, and the fraction .520 is written without its trailing
  // zero.
  EXPECT_EQ(time::FormatRFC3339(t, 0), "2017-05-11T08:32:12.52Z");
  EXPECT_EQ(time::FormatRFC3339(t, 3600), "2017-05-11T09:32:12.52+01:00");
  EXPECT_EQ(time::FormatRFC3339(time::Instant::Zero(), 0), "0001-01-01T00:00:00Z");
  EXPECT_TRUE(ParseRFC3339("0001-01-01T00:00:00Z")->IsZero());
  EXPECT_EQ(*ParseRFC3339("1970-01-01T00:00:01.000000001Z"), time::Instant::FromUnix(1, 1));
  for (const char* bad : {"2017-05-11 10:32:12Z", "2017-05-11T10:32:12", "2017-02-30T00:00:00Z",
                          "2017-05-11T10:32:12.Z", "x"}) {
    EXPECT_FALSE(ParseRFC3339(bad).ok()) << bad;
  }
  // 10.5 s less 0.6 s is 9.9 s, so the result has to borrow from the whole seconds.
  EXPECT_EQ(time::Instant::FromUnix(10, 500000000).Add(std::chrono::milliseconds(-600)),
            time::Instant::FromUnix(9, 900000000));
}

TEST(URL, EscapesPathSegmentsAndComparesOrigins) {
  EXPECT_EQ(EscapePathSegment("a/b c"), "a%2Fb%20c");
  EXPECT_EQ(EscapePathSegment(".."), "%2E%2E");
  EXPECT_EQ(EscapePathSegment("v1.2-x_y~"), "v1.2-x_y~");
  EXPECT_EQ(EscapePathSegment(""), "");
  EXPECT_EQ(QueryEscape("a b&c"), "a+b%26c");
  // Host case is ignored, and 443 is what https implies when no port is given.
  EXPECT_TRUE(SameOrigin("https://a.net/x", "https://A.net:443/y"));
  EXPECT_FALSE(SameOrigin("https://a.net/x", "http://a.net/x"));
  EXPECT_FALSE(SameOrigin("http://a.net:80/x", "http://a.net:81/x"));
  EXPECT_FALSE(SameOrigin("https://a.net/x", "https://a.net.evil/x"));
  EXPECT_EQ(*ResolveReference("http://h:1/a/b?q", "/c"), "http://h:1/c");
  EXPECT_EQ(*ResolveReference("http://h:1/a/b", "https://o/x"), "https://o/x");
}

}  // namespace
}  // namespace vyn::accountutil
