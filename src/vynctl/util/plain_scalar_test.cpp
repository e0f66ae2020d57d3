/*
 * Holds the hand-written scanner against a regular expression that states the same rule. A table
 * fixes the expected answer for both, and random short texts then look for any disagreement
 * between them. Very long inputs go to the scanner alone, since std::regex may recurse with the
 * length of its input and run out of stack.
 */
#include "vynctl/util/plain_scalar.h"

#include <random>
#include <regex>

#include <gtest/gtest.h>

namespace vyn::util {
namespace {

// The rule as a YAML reader states it, for comparison only: a regular
// expression must never see text from files.
bool ByExpression(const std::string& s) {
  // Static, so the costly compilation happens once and not for each of the 20000 random texts.
  static const std::regex other(
      R"(^(|~|null|Null|NULL|true|True|TRUE|false|False|FALSE|yes|Yes|YES|no|No|NO|on|On|ON|off|Off|OFF|y|Y|n|N)$|^[-+]?(0|[1-9][0-9_]*|0x[0-9a-fA-F_]+|0o?[0-7_]+|0b[01_]+)$|^[-+]?(\.[0-9]+|[0-9][0-9_]*(\.[0-9_]*)?)([eE][-+]?[0-9]+)?$|^[-+]?\.(inf|Inf|INF)$|^\.(nan|NaN|NAN)$)");
  return std::regex_match(s, other);
}

TEST(PlainIsOther, Table) {
  struct Case {
    std::string text;
    bool other;
  };
  const std::vector<Case> cases = {
      {"", true},        {"~", true},       {"null", true},    {"NULL", true},     {"nULL", false},
      {"yes", true},     {"On", true},      {"y", true},       {"maybe", false},   {"0", true},
      {"-0", true},      {"+12_3", true},   {"0x1F", true},    {"0x", false},      {"0o17", true},
      {"017", true},     {"018", true},     {"0o8", false},    {"0b101", true},    {"0b2", false},
      {"1.5", true},     {"1.", true},      {".5", true},      {".", false},       {"1e5", true},
      {"1.5E-3", true},  {"1e", false},     {".e1", false},    {"+.inf", true},    {".INF", true},
      {".nan", true},    {"-.nan", false},  {"my-app", false}, {"70b3d57ed0000001", false},
      {"-", false},      {"1_000", true},   {"12ab", false},   {"0.0.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PlainIsOther(c.text), c.other);
    EXPECT_EQ(ByExpression(c.text), c.other);
  }
}

TEST(PlainIsOther, AgreesWithTheRuleOnRandomTexts) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(19);
  const std::string alphabet = "0123456789_.+-eEoxbabfFinINaAlsuy~";
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 6, and the spaces are overwritten below. Short texts over characters
    // taken from numbers and words hit valid forms often enough to test both answers.
    std::string text(random() % 7, ' ');
    for (char& ch : text) ch = alphabet[random() % alphabet.size()];
    ASSERT_EQ(PlainIsOther(text), ByExpression(text)) << text;
  }
}

TEST(PlainIsOther, AnEndlessNumberTakesOneScan) {
  EXPECT_TRUE(PlainIsOther(std::string(50000, '7')));
  // The "x" comes last, so the refusal is reached only after the whole run of digits.
  EXPECT_FALSE(PlainIsOther(std::string(50000, '7') + "x"));
  EXPECT_TRUE(PlainIsOther("0x" + std::string(1 << 20, 'f')));
}

}  // namespace
}  // namespace vyn::util
