/*
 * Pins the formatter's exact output by comparing results with literals, so a change in spacing,
 * rounding or exponent form fails here. Arguments pass through the implicit constructors of Arg,
 * so the C++ type handed in picks the expected form: a byte vector prints as a list under %v but
 * as hex through Render. The rune cases back the width cases, since padding counts code points and
 * not bytes.
 */
#include "common/format/format.h"

#include <gtest/gtest.h>

namespace vyn::format {
namespace {

using namespace std::chrono_literals;

// Satisfies HasString, so Arg stores the result of String() as its text.
struct Named {
  std::string String() const { return "named"; }
};

// Width counts the sign, so %05d of -42 pads to -0042. The double nearest 1.005 lies just below
// it, hence 1.00 and not 1.01. A misfit or absent argument gives marked text such as %!d(MISSING).
TEST(Sprintf, Verbs) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {Sprintf("%s/%d", "26000000", 32), "26000000/32"},
      {Sprintf("%20s: %s\n", "AppID", "test"), "               AppID: test\n"},
      {Sprintf("%-6s|", "ab"), "ab    |"},
      {Sprintf("%05d", -42), "-0042"},
      {Sprintf("%x %X", std::vector<uint8_t>{0xde, 0xad}, std::vector<uint8_t>{0xbe, 0xef}), "dead BEEF"},
      {Sprintf("%x", 255), "ff"},
      {Sprintf("%02X", 10u), "0A"},
      {Sprintf("%v", std::vector<uint8_t>{1, 2}), "[1 2]"},
      {Sprintf("%v %v", true, nullptr), "true <nil>"},
      {Sprintf("%q", "a\"b"), "\"a\\\"b\""},
      {Sprintf("%v", Named{}), "named"},
      {Sprintf("%s", errors::New("boom")), "boom"},
      {Sprintf("%v", errors::Error()), "<nil>"},
      {Sprintf("%.2f", 1.005), "1.00"},
      {Sprintf("%d%%", 5), "5%"},
      {Sprintf("%d", "x"), "%!d(string=x)"},
      {Sprintf("%d"), "%!d(MISSING)"},
      {Sprintf("%v", std::vector<std::string>{"a", "b"}), "[a b]"},
      {Sprintf("%T", 1.5), "float64"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FloatString, ShortestForms) {
  // Widened to a double, 868.1f is about 868.099976, so formatting it as a float64 would lose the
  // short form.
  EXPECT_EQ(Float32String(868.1f), "868.1");
  EXPECT_EQ(FloatString(868.1), "868.1");
  EXPECT_EQ(FloatString(100000), "100000");
  EXPECT_EQ(FloatString(1e6), "1e+06");
  EXPECT_EQ(FloatString(1234567), "1.234567e+06");
  EXPECT_EQ(FloatString(0.0001), "0.0001");
  EXPECT_EQ(FloatString(0.00001), "1e-05");
  EXPECT_EQ(FloatString(0), "0");
  EXPECT_EQ(FloatString(-2.5), "-2.5");
}

TEST(DurationString, GoForms) {
  EXPECT_EQ(DurationString(0s), "0s");
  EXPECT_EQ(DurationString(26h + 3min + 5s), "26h3m5s");
  EXPECT_EQ(DurationString(1500ms), "1.5s");
  EXPECT_EQ(DurationString(2ms), "2ms");
  // Zero seconds stay in the text once minutes appear.
  EXPECT_EQ(DurationString(3min), "3m0s");
  EXPECT_EQ(DurationString(-90s), "-1m30s");
  EXPECT_EQ(DurationString(1500ns), "1.5µs");
}

TEST(Render, LogFieldForms) {
  EXPECT_EQ(Render(std::vector<uint8_t>{0x0A, 0x1B}), "0A1B");
  EXPECT_EQ(Render(std::vector<uint8_t>{}), "");
  // Groups of 1, 8, 8 and 4 bytes: the first prints as 5, not 05, and the untouched tail gives
  // 00000000.
  std::array<uint8_t, 21> id{};
  id[0] = 0x05;
  for (int i = 1; i <= 8; ++i) id[i] = 0x01;
  for (int i = 9; i <= 16; ++i) id[i] = 0xAB;
  EXPECT_EQ(Render(id), "5-0101010101010101-ABABABABABABABAB-00000000");
  EXPECT_EQ(Render(std::string("text")), "text");
  EXPECT_EQ(Render(2), "2");
}

TEST(Concat, BlanksOnlyBetweenNonText) {
  // Only 1 and 2 are neighbours that are both non-text, so just one blank appears.
  std::vector<Arg> args = {Arg(1), Arg(2), Arg("a"), Arg(3)};
  EXPECT_EQ(Concat(args), "1 2a3");
}

TEST(Runes, DecodeAndCount) {
  struct Case {
    std::string text;
    size_t count;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"done", 4},
      {"h\xC3\xA9llo", 5},           // two-byte é
      {"\xE2\x82\xAC", 1},           // three-byte euro sign
      {"\xF0\x9F\x98\x80", 1},       // four-byte emoji
      {"\xFF\xFE", 2},               // bad bytes count one each
      {"\x80" "a", 2},               // stray continuation byte
      {"\xC3", 1},                    // truncated sequence
      {"\xC0\xAF", 2},               // overlong form
      {"\xED\xA0\x80", 3},           // surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RuneCount(c.text), c.count);
  }
  Rune r = DecodeRune("\xE2\x82\xAC!");
  EXPECT_EQ(r.value, U'\u20AC');
  EXPECT_EQ(r.size, 3u);
  EXPECT_TRUE(r.valid);
  r = DecodeRune("\xFF");
  EXPECT_EQ(r.value, U'\uFFFD');
  EXPECT_FALSE(r.valid);
}

TEST(Sprintf, WidthsCountCharacters) {
  // Three bytes but two characters, so width 6 adds four blanks.
  EXPECT_EQ(Sprintf("%-6s|", "h\xC3\xA9"), "h\xC3\xA9    |");
  EXPECT_EQ(Sprintf("%6s|", "\xFF"), "     \xFF|");
  EXPECT_EQ(Sprintf("%-3s|", "long text"), "long text|");
}

TEST(Value, Float32AndNamedTypes) {
  EXPECT_EQ(Value(868.1f), "868.1");
  EXPECT_EQ(Value(-110.0f), "-110");
  EXPECT_EQ(Value(1e-5f), "1e-05");
  EXPECT_EQ(Value(std::chrono::seconds(90)), "1m30s");
  EXPECT_EQ(Value(std::optional<int>()), "<nil>");
  EXPECT_EQ(Value(std::optional<int>(3)), "3");
}

}  // namespace
}  // namespace vyn::format
