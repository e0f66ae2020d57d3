/*
 * Checks the codec against tables of known texts: one is run in both directions and both
 * encodings, the other pairs malformed texts with the offset that the error must name.
 */
#include "utils/base64/base64.h"

#include <gtest/gtest.h>

namespace vyn::base64 {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodesAndDecodesEveryLengthInBothAlphabets) {
  struct Case {
    std::string data;
    std::string standard;
    std::string raw_url;
  };
  // Lengths 0 to 4 cover the empty input, each remainder of three and the step into a second
  // group. The bytes from \xfb on produce digits 62 and 63, where the alphabets differ.
  const Case cases[] = {
      {"", "", ""},
      {"h", "aA==", "aA"},
      {"hi", "aGk=", "aGk"},
      {"hi!", "aGkh", "aGkh"},
      {"\xfb\xff", "+/8=", "-_8"},
      {"\xfb\xff\xfe\x01", "+//+AQ==", "-__-AQ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard);
    EXPECT_EQ(Encode(c.data), c.standard);
    EXPECT_EQ(Encode(c.data, kRawURL), c.raw_url);
    Result<std::vector<uint8_t>> back = Decode(c.standard);
    // ASSERT leaves the test here, before `*back` would read a value that a failed result does not
    // hold.
    ASSERT_TRUE(back.ok()) << back.error().Text();
    EXPECT_EQ(*back, Bytes(c.data));
    back = Decode(c.raw_url, kRawURL);
    ASSERT_TRUE(back.ok()) << back.error().Text();
    EXPECT_EQ(*back, Bytes(c.data));
  }
}

TEST(Base64, NamesTheFirstByteThatDoesNotBelong) {
  struct Case {
    std::string text;
    Encoding encoding;
    size_t at;
  };
  // The same character can be right or wrong by encoding: "=" ends a padded text but is illegal at
  // 3 in "aGk=" read as kRawURL.
  const Case cases[] = {
      {"lUN", kStandard, 3},        {"l=N4", kStandard, 1},    {"lQ=x", kStandard, 2},
      {"lQ==lQ==", kStandard, 2},   {"lU*4", kStandard, 2},    {"aG==k", kStandard, 2},
      {"-_8=", kStandard, 0},       {"+/8", kRawURL, 0},       {"aGk=", kRawURL, 3},
      {"aGkha", kRawURL, 4},        {"a*k", kRawURL, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<std::vector<uint8_t>> got = Decode(c.text, c.encoding);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().Text(), "illegal base64 data at input byte " + std::to_string(c.at));
  }
}

}  // namespace
}  // namespace vyn::base64
