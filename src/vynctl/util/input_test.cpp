/*
 * Pins down the console readers, the string parsers and ParseLocation, including their exact error
 * texts. String streams stand in for the console, so a test can also check what a reader leaves
 * unread. Errors that callers compare by identity are compared as objects, the others by their
 * text.
 */
#include "vynctl/util/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <sstream>
#include <vector>

#include "utils/errors/gtest.h"
#include "vynctl/util/location.h"

namespace vyn::util {
namespace {

// The carriage return of the second line stays in the result. The third line has characters but no
// line feed, so it is reported as the end of input and its text is dropped.
TEST(ReadInput, LinesAndTheEndOfInput) {
  std::istringstream in("first\nsecond\r\nunfinished");
  EXPECT_EQ(*ReadInput(in), "first");
  EXPECT_EQ(*ReadInput(in), "second\r");
  auto last = ReadInput(in);
  ASSERT_FALSE(last.ok());
  EXPECT_EQ(last.error(), errors::EndOfStream());
}

TEST(ReadLine, StopsBeyondTheLongestLine) {
  const std::string longest(kMaxInputLine, 'a');
  // The second line is one byte over the limit, so the two reads show both sides of the boundary:
  // 65536 bytes pass and 65537 fail.
  std::istringstream in(longest + "\n" + longest + "a\n");
  Result<InputLine> line = ReadLine(in);
  ASSERT_OK(line);
  EXPECT_EQ(line->text, longest);
  EXPECT_TRUE(line->finished);
  Result<InputLine> beyond = ReadLine(in);
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.error(), ErrInputTooLong());
  EXPECT_EQ(beyond.error().Text(), "the input line is longer than 65536 bytes");

  // ReadLine itself accepts a line cut off by the end of input and only marks it unfinished;
  // turning that into an error is left to ReadInput.
  std::istringstream unfinished(longest);
  line = ReadLine(unfinished);
  ASSERT_OK(line);
  EXPECT_EQ(line->text, longest);
  EXPECT_FALSE(line->finished);
  std::istringstream nothing("");
  line = ReadLine(nothing);
  ASSERT_OK(line);
  EXPECT_EQ(line->text, "");
  EXPECT_FALSE(line->finished);

  // The prompt readers read through it.
  std::istringstream endless(longest + "0");
  EXPECT_EQ(ReadInput(endless).error(), ErrInputTooLong());
}

TEST(AnswerWord, FirstWordLowerCased) {
  EXPECT_EQ(AnswerWord("  YeS please"), "yes");
  EXPECT_EQ(AnswerWord("\tn\r"), "n");
  EXPECT_EQ(AnswerWord("   "), "");
}

TEST(ScanNumber, AsAFormattedScanWithinTheLongestLine) {
  struct Case {
    std::string input;
    long long value;
    std::string rest;  // what stays unread
  };
  // The rest column shows how far the scan went. For "- 1" only the minus is taken, so the value
  // is 0 and " 1" remains. The twenty nines are all consumed although they overflow and give 0.
  // The last row uses the limit exactly: 65535 blanks and one digit.
  const std::vector<Case> cases = {
      {"2\n", 2, "\n"},
      {"  \n\n 12 3\n", 12, " 3\n"},
      {"-3x", -3, "x"},
      {"+7", 7, ""},
      {"abc\n", 0, "abc\n"},
      {"", 0, ""},
      {"+", 0, ""},
      {"- 1", 0, " 1"},
      {"99999999999999999999\n", 0, "\n"},
      {std::string(kMaxInputLine - 1, ' ') + "5", 5, ""},
  };
  for (const Case& c : cases) {
    // The trace is cut to 20 characters because one input is 65536 characters long.
    SCOPED_TRACE(c.input.substr(0, 20));
    std::istringstream in(c.input);
    Result<long long> n = ScanNumber(in);
    ASSERT_OK(n);
    EXPECT_EQ(*n, c.value);
    std::string rest(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(rest, c.rest);
  }
  // Both inputs need 65537 characters, one through leading blanks and one through digits, so each
  // skipping or collecting loop must count.
  for (const std::string& input : {std::string(kMaxInputLine, ' ') + "5", "1" + std::string(kMaxInputLine, '0')}) {
    std::istringstream in(input);
    EXPECT_EQ(ScanNumber(in).error(), ErrInputTooLong());
  }
}

TEST(ParsePort, Values) {
  Result<uint8_t> top = ParsePort("255"), zero = ParsePort("0");
  ASSERT_OK(top);
  ASSERT_OK(zero);
  EXPECT_EQ(*top, 255);
  EXPECT_EQ(*zero, 0);
  auto big = ParsePort("256");
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().Text(),
            "The port number is too big (Should be uint8): strconv.ParseUint: parsing \"256\": value out of range");
  EXPECT_TRUE(IsErrOutOfRange(big.error()));
  // Signs, blanks and the "0x" prefix are refused as syntax errors, and these must not look like
  // range errors to IsErrOutOfRange.
  for (const char* bad : {"-1", "", "0x1", " 1", "+1", "a"}) {
    SCOPED_TRACE(bad);
    auto r = ParsePort(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().Text(), std::string("strconv.ParseUint: parsing \"") + bad + "\": invalid syntax");
    EXPECT_FALSE(IsErrOutOfRange(r.error()));
  }
  // These 23 digits do not fit in 64 bits, so they fail inside the number parser, whereas 256
  // parses and fails the comparison with 255.
  EXPECT_FALSE(ParsePort("99999999999999999999999").ok());
}

TEST(ParsePayload, Values) {
  EXPECT_EQ(*ParsePayload("0a1B"), (std::vector<uint8_t>{0x0A, 0x1B}));
  EXPECT_TRUE(ParsePayload("")->empty());
  auto odd = ParsePayload("abc");
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.error(), ErrInvalidPayload());
  EXPECT_EQ(odd.error().Text(), "Invalid payload (Should be hexadecimal)");
  // The length is even, so the text gets past the length check and the error comes from the
  // hexadecimal parser, a different one from ErrInvalidPayload().
  auto bad = ParsePayload("zz");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error(), ErrInvalidPayload());
}

TEST(ParseLocation, Values) {
  auto l = ParseLocation("52.37403,4.88968");
  ASSERT_TRUE(l.ok());
  EXPECT_DOUBLE_EQ(l->Latitude, 52.37403);
  EXPECT_DOUBLE_EQ(l->Longitude, 4.88968);
  EXPECT_EQ(l->Altitude, 0);
  // The bounds themselves are valid values, at both ends of both ranges.
  EXPECT_TRUE(ParseLocation("90,180").ok());
  EXPECT_TRUE(ParseLocation("-90,-180").ok());
  struct Case {
    const char* text;
    const char* want;
  };
  const char* format = "Location should be on the <latitude>,<longitude> format";
  const char* lat = "Latitude should be in range [-90, 90]";
  const char* lon = "Longitude should be in range [-180, 180]";
  // "nan" and "inf" are numbers to the parser and fail only at the range check, while "1e999"
  // overflows and already fails in the parser.
  const std::vector<Case> cases = {
      {"90.5,0", lat},
      {"0,-180.1", lon},
      {"52", format},
      {"1,2,3", format},
      {"1, 2", "strconv.ParseFloat: parsing \" 2\": invalid syntax"},
      {"x,2", "strconv.ParseFloat: parsing \"x\": invalid syntax"},
      {"nan,0", lat},
      {"0,nan", lon},
      {"inf,0", lat},
      {"0,-inf", lon},
      {"1e999,0", "strconv.ParseFloat: parsing \"1e999\": value out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = ParseLocation(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().Text(), c.want);
  }
}

}  // namespace
}  // namespace vyn::util
