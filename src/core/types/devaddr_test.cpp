/*
 * Checks masking, prefix comparison and the text and binary forms of prefixes, mostly on the
 * address 26001ADA, whose four different bytes show which bits survive. Most results are compared
 * as text, where a zero address prints as nothing on its own but as eight zeros inside a prefix.
 * The failure tests check the exact error text, and those of the decoders also what is left in the
 * value.
 */
#include "core/types/devaddr.h"
#include "utils/errors/gtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyn::types {
namespace {

// Only for texts known to parse: the result is dereferenced without a check.
DevAddr Addr(const char* text) { return *ParseDevAddr(text); }

TEST(DevAddr, Mask) {
  struct Case {
    int bits;
    std::string want;
  };
  // 28 bits keep the upper half of the last byte, so DA becomes D0. 7 bits keep 26 whole because
  // its lowest bit is 0 anyway, and 1 bit leaves zero because its highest bit is 0. Both 40 and -1
  // keep all 32 bits.
  const std::vector<Case> cases = {{24, "26001A00"}, {28, "26001AD0"}, {0, ""},
                                   {32, "26001ADA"}, {40, "26001ADA"}, {-1, "26001ADA"},
                                   {1, ""},          {7, "26000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(Addr("26001ADA").Mask(c.bits).String(), c.want);
  }
}

TEST(DevAddr, WithPrefixTakesLeadingBitsFromPrefix) {
  DevAddrPrefix prefix{Addr("26001ADA"), 7};
  EXPECT_EQ(Addr("AABBCCDD").WithPrefix(prefix).String(), "26BBCCDD");
  prefix.Length = 0;
  EXPECT_EQ(Addr("AABBCCDD").WithPrefix(prefix).String(), "AABBCCDD");
  prefix.Length = -5;
  EXPECT_EQ(Addr("AABBCCDD").WithPrefix(prefix).String(), "26001ADA");
  // Twelve bits end inside the second byte: the upper half of 00 joins the lower half of BB to
  // give 0B.
  prefix.Length = 12;
  EXPECT_EQ(Addr("AABBCCDD").WithPrefix(prefix).String(), "260BCCDD");
}

TEST(DevAddr, HasPrefix) {
  DevAddrPrefix prefix = *ParseDevAddrPrefix("26001ADA/24");
  EXPECT_TRUE(Addr("26001AFF").HasPrefix(prefix));
  EXPECT_FALSE(Addr("26001B00").HasPrefix(prefix));
  // A prefix filled field by field is compared masked as well.
  EXPECT_TRUE(Addr("26001A00").HasPrefix(DevAddrPrefix{Addr("26001AFF"), 24}));
}

TEST(DevAddrPrefix, ParseMasksAndPrints) {
  Result<DevAddrPrefix> prefix = ParseDevAddrPrefix("26001ADA/24");
  ASSERT_TRUE(prefix.ok());
  EXPECT_EQ(prefix->DevAddr.String(), "26001A00");
  EXPECT_EQ(prefix->Length, 24);
  EXPECT_EQ(prefix->String(), "26001A00/24");
  // The first byte, 0x18, is the length 24; the masked address follows.
  EXPECT_EQ(prefix->Bytes(), (std::vector<uint8_t>{0x18, 0x26, 0x00, 0x1A, 0x00}));

  DevAddrPrefix back;
  ASSERT_OK(back.UnmarshalBinary(prefix->Bytes()));
  EXPECT_EQ(back, *prefix);
}

TEST(DevAddrPrefix, ParseFindsFirstMatchAnywhere) {
  struct Case {
    std::string text;
    std::string want;
  };
  // A slash without eight hexadecimal digits before it is passed over, as in "zz/1" and "1234/5".
  // The length is read as decimal even with leading zeros, so "0024" is 24.
  const std::vector<Case> cases = {
      {"x26001ADA/24y", "26001A00/24"},
      {"0026001ADA/24", "26001A00/24"},  // the eight digits before "/"
      {"26001ADA/40", "26001ADA/40"},
      {"26001ADA/0", "00000000/0"},
      {"zz/1 12345678/8 ABCDEF01/16", "12000000/8"},
      {"1234/5 26001ADA/0024", "26001A00/24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<DevAddrPrefix> prefix = ParseDevAddrPrefix(c.text);
    ASSERT_TRUE(prefix.ok()) << prefix.error().Text();
    EXPECT_EQ(prefix->String(), c.want);
  }
}

TEST(DevAddrPrefix, ParseFailures) {
  // The space in "26001ADA /24" breaks the run of digits, and the long row of nines overflows an
  // int. The last text, about a million hexadecimal digits with nothing after the slash, would be
  // slow for a search that rescanned the digits from each position.
  const std::vector<std::string> bad = {"",
                                        "26001ADA",
                                        "26001ADA/",
                                        "26001AD/24",
                                        "26001ADA /24",
                                        "26001ADA/x24",
                                        "26001ADA/99999999999999999999",
                                        std::string(1 << 20, 'A') + "/"};
  for (const std::string& text : bad) {
    SCOPED_TRACE(text.substr(0, 40));
    Result<DevAddrPrefix> prefix = ParseDevAddrPrefix(text);
    ASSERT_FALSE(prefix.ok());
    EXPECT_EQ(prefix.error().Text(), "Invalid Prefix");
  }
}

TEST(DevAddrPrefix, ZeroAddressAndLargeLength) {
  EXPECT_EQ(DevAddrPrefix{}.String(), "00000000/0");
  DevAddrPrefix wide{Addr("26001ADA"), 300};
  std::vector<uint8_t> bytes = wide.Bytes();
  // 300 is 0x12C, of which only 0x2C, or 44, is stored. That is still more than 32, so decoding
  // leaves the address uncut.
  EXPECT_EQ(bytes[0], 0x2C);
  DevAddrPrefix back;
  ASSERT_OK(back.UnmarshalBinary(bytes));
  EXPECT_EQ(back.Length, 44);
  EXPECT_EQ(back.DevAddr.String(), "26001ADA");
}

TEST(DevAddrPrefix, BinaryLengthAndReset) {
  DevAddrPrefix prefix = *ParseDevAddrPrefix("26001ADA/24");
  std::vector<uint8_t> four(4);
  // Four bytes are one too few. UnmarshalBinary refuses them before it changes anything; Unmarshal
  // has reset the prefix by the time it refuses them.
  EXPECT_EQ(prefix.UnmarshalBinary(four).Text(), "vyn/core: Invalid length for DevAddrPrefix");
  EXPECT_EQ(prefix.String(), "26001A00/24");
  EXPECT_EQ(prefix.Unmarshal(four).Text(), "vyn/core: Invalid length for DevAddrPrefix");
  EXPECT_EQ(prefix, DevAddrPrefix{});
  std::array<uint8_t, 3> small{};
  // Returns the full size of 5 although only the length byte and two address bytes fit.
  EXPECT_EQ((DevAddrPrefix{Addr("26001ADA"), 8}.MarshalTo(small)), 5u);
  EXPECT_EQ(small, (std::array<uint8_t, 3>{{0x08, 0x26, 0x00}}));
}

TEST(DevAddrPrefix, UnmarshalTextFailureLeavesValue) {
  DevAddrPrefix prefix = *ParseDevAddrPrefix("26001ADA/24");
  EXPECT_EQ(prefix.UnmarshalText("nope").Text(), "Invalid Prefix");
  EXPECT_EQ(prefix.String(), "26001A00/24");
  // Masking to 7 bits changes nothing here, since 26 has its lowest bit clear, so the text comes
  // back as written.
  EXPECT_OK(prefix.UnmarshalText("26000000/7"));
  EXPECT_EQ(prefix.String(), "26000000/7");
}

}  // namespace
}  // namespace vyn::types
