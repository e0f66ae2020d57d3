// The integer flags at the bounds of their kinds: what is taken, and what
// is refused with the flag parse error; whether a value is the default.
#include "vynctl/cmd/flags.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "utils/errors/gtest.h"

namespace vyn::cmd {
namespace {

// The defaults are not zero, so a default that was read can be told from a State left at 0.
// FlagSet keeps pointers to these objects, which live as long as the program.
const Flag kSigned{.name = "n", .kind = FlagKind::Int, .default_value = "-1"};
const Flag kUnsigned{.name = "u", .kind = FlagKind::Uint, .default_value = "1"};

// The value of the flag after "--name=text", or the parse error's text.
template <class T>
std::pair<std::optional<T>, std::string> ParseOne(const Flag& flag, const std::string& text) {
  // A new set for each call, so no value or changed mark carries over from one text to the next.
  FlagSet flags({&flag});
  if (errors::Error err = flags.Parse({"--" + flag.name + "=" + text})) return {std::nullopt, err.Text()};
  // T selects the getter and has to fit the flag's kind: int64_t for an Int flag, uint64_t for a
  // Uint flag. Otherwise Lookup() gives an error and there is no value to take.
  if constexpr (std::is_signed_v<T>) return {flags.GetInt(flag.name).value(), ""};
  return {flags.GetUint(flag.name).value(), ""};
}

// The full text expected when Parse() cannot convert an integer itself. Refusals by CLI11 read
// differently, see AnEmptyValueIsMissing.
std::string Refusal(const Flag& flag, const std::string& text) {
  return "invalid flag value: Could not convert: --" + flag.name + " = " + text;
}

TEST(IntegerFlags, SignedAtTheBoundsOf64Bits) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // The values lie on both edges in each base. In octal, 21 sevens after the leading "0" are 63
  // one bits, which is the maximum, and "-010" is -8. A long run of zeros must not count as
  // overflow.
  const std::pair<const char*, int64_t> taken[] = {
      {"-9223372036854775808", kMin}, {"9223372036854775807", kMax}, {"0", 0}, {"-0", 0}, {"-1", -1},
      {"-2", -2}, {"+5", 5}, {"007", 7}, {"010", 8}, {"-010", -8}, {"0x10", 16}, {"0X1f", 31},
      {"-0x10", -16}, {"4294967296", 4294967296}, {"0x7FFFFFFFFFFFFFFF", kMax}, {"-0x8000000000000000", kMin},
      {"0777777777777777777777", kMax}, {"00000000000000000000000000000000000000000001", 1},
  };
  for (const auto& [text, want] : taken) {
    SCOPED_TRACE(text);
    auto [value, err] = ParseOne<int64_t>(kSigned, text);
    // Has to be an ASSERT: after a parse error the optional is empty and must not be dereferenced
    // below.
    ASSERT_EQ(err, "");
    EXPECT_EQ(*value, want);
  }
  // Covers one step beyond each bound, values too large even for 64 unsigned bits, blanks on
  // either side, doubled signs, prefixes without digits, and digits foreign to the base, such as
  // "08" and "0b1".
  for (const char* text : {"9223372036854775808", "-9223372036854775809", "99999999999999999999999",
                           "-99999999999999999999999", " 5", "5 ", "\t5", "5\n", "- 5", "0x8000000000000000",
                           "-0x8000000000000001", "0x", "0x-1", "0x 1", "0xG", "08", "0b1",
                           "1e3", "5.0", "1,000", "+-5", "-+5", "--5", "++5", "+", "-", "abc", "5abc",
                           "true", "\xd9\xa5"}) {
    SCOPED_TRACE(text);
    auto [value, err] = ParseOne<int64_t>(kSigned, text);
    EXPECT_FALSE(value.has_value());
    EXPECT_EQ(err, Refusal(kSigned, text));
  }
}

// The same reading without negative values: "-0" is refused here although the signed kind takes
// it. "017" is 1 * 8 + 7 = 15, and "0x10000000000000000" is one more than the maximum.
TEST(IntegerFlags, UnsignedAtTheBoundsOf64Bits) {
  const std::pair<const char*, uint64_t> taken[] = {
      {"0", 0}, {"18446744073709551615", std::numeric_limits<uint64_t>::max()}, {"+7", 7}, {"4294967296", 4294967296},
      {"0xFFFFFFFFFFFFFFFF", std::numeric_limits<uint64_t>::max()}, {"+0x10", 16}, {"017", 15},
  };
  for (const auto& [text, want] : taken) {
    SCOPED_TRACE(text);
    auto [value, err] = ParseOne<uint64_t>(kUnsigned, text);
    ASSERT_EQ(err, "");
    EXPECT_EQ(*value, want);
  }
  for (const char* text : {"18446744073709551616", "99999999999999999999999", "-1", "-0",
                           "-18446744073709551615", " 1", "1 ", "0x10000000000000000", "-0x1", "09", "1e3", "+-1", "+", "one"}) {
    SCOPED_TRACE(text);
    auto [value, err] = ParseOne<uint64_t>(kUnsigned, text);
    EXPECT_FALSE(value.has_value());
    EXPECT_EQ(err, Refusal(kUnsigned, text));
  }
}

// An empty integer is refused by CLI11 before ParseInteger() sees it, so the text differs from
// Refusal(). The words INT and UINT come from the type names that Parse() sets.
TEST(IntegerFlags, AnEmptyValueIsMissing) {
  EXPECT_EQ(ParseOne<int64_t>(kSigned, "").second, "invalid flag value: --n: 1 required INT missing");
  EXPECT_EQ(ParseOne<uint64_t>(kUnsigned, "").second, "invalid flag value: --u: 1 required UINT missing");
}

TEST(IntegerFlags, DefaultsAndTheLastOfRepeatedValues) {
  FlagSet defaults({&kSigned, &kUnsigned});
  // Parsing no tokens succeeds and leaves the defaults and the changed marks alone.
  ASSERT_OK(defaults.Parse({}));
  EXPECT_EQ(defaults.GetInt("n").value(), -1);
  EXPECT_EQ(defaults.GetUint("u").value(), 1u);
  EXPECT_FALSE(defaults.Changed("n"));
  // Only the value taken is read: a bad one before it does not count.
  FlagSet given({&kSigned, &kUnsigned});
  // "x" is stored as text and replaced by "12" before the conversion, so it causes no error. In
  // the opposite order, further down, "x" is what remains and the parse fails.
  ASSERT_OK(given.Parse({"--n=x", "--n=12", "--u=3"}));
  EXPECT_EQ(given.GetInt("n").value(), 12);
  EXPECT_EQ(given.GetUint("u").value(), 3u);
  EXPECT_TRUE(given.Changed("n"));
  FlagSet last_bad({&kSigned});
  EXPECT_EQ(last_bad.Parse({"--n=12", "--n=x"}).Text(), Refusal(kSigned, "x"));
}

// Spellings that differ from the default's text still count as the default when they convert to
// the same value: "01" is octal 1, and -0 equals 0 as a floating-point number. A name the set
// lacks gives false.
TEST(FlagDefaults, AValueIsTheDefaultWhateverWasGiven) {
  const Flag text{.name = "text"};
  const Flag on{.name = "on", .kind = FlagKind::Bool, .default_value = "false"};
  const Flag number{.name = "number", .kind = FlagKind::Float, .default_value = "0"};
  const Flag list{.name = "list", .kind = FlagKind::TextList};
  struct Case {
    std::vector<std::string> tokens;
    std::string name;
    bool is_default;
  };
  const Case cases[] = {
      {{}, "n", true},
      {{"--n=-1"}, "n", true},
      {{"--n=-0x1"}, "n", true},
      {{"--n=0"}, "n", false},
      {{"--u=01"}, "u", true},
      {{"--u=2"}, "u", false},
      {{"--text="}, "text", true},
      {{"--text=a"}, "text", false},
      {{"--on=false"}, "on", true},
      {{"--on"}, "on", false},
      {{"--number=-0"}, "number", true},
      {{"--number=1e-3"}, "number", false},
      {{"--number=nan"}, "number", false},
      {{"--list="}, "list", true},
      {{"--list=a"}, "list", false},
      {{}, "missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tokens) + " " + c.name);
    // Built anew for each case, because Parse() changes the States in place and a second parse
    // would start from the values of the first.
    FlagSet flags({&kSigned, &kUnsigned, &text, &on, &number, &list});
    ASSERT_OK(flags.Parse(c.tokens));
    EXPECT_EQ(flags.IsDefault(c.name), c.is_default);
  }
}

TEST(FlagDefaults, TheTypedGetterIsTheGetterOfTheKind) {
  FlagSet flags({&kSigned, &kUnsigned});
  ASSERT_OK(flags.Parse({"--n=7"}));
  EXPECT_EQ(flags.Get<int64_t>("n").value(), 7);
  EXPECT_EQ(flags.Get<uint64_t>("u").value(), 1u);
  // Asking for a string compiles for any flag name, as the kind of a flag is known only at run
  // time; the mismatch shows up as an error from Lookup().
  EXPECT_EQ(flags.Get<std::string>("n").error().Text(), "trying to get string value of flag of type int");
}

}  // namespace
}  // namespace vyn::cmd
