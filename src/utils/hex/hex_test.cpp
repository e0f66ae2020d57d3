/*
 * Checks encoding against fixed texts, decoding as its inverse, and which of two faults Decode
 * reports.
 */
#include "utils/hex/hex.h"

#include <gtest/gtest.h>

namespace vyn::hex {
namespace {

TEST(Hex, EncodesInEitherCase) {
  const std::vector<uint8_t> bytes = {0x00, 0x26, 0x0A, 0xDA, 0xFF};
  EXPECT_EQ(Encode(bytes), "00260adaff");
  EXPECT_EQ(Encode(bytes, Case::kUpper), "00260ADAFF");
  // The length is given explicitly, and 0xB3 must index the table as an unsigned byte even where
  // char is signed.
  EXPECT_EQ(Encode(std::string_view("\x70\xB3", 2), Case::kUpper), "70B3");
  EXPECT_EQ(Encode(std::span<const uint8_t>()), "");
}

TEST(Hex, DecodesWhatItEncodesInEitherCase) {
  // Covers all 256 byte values, and so every entry of both tables.
  std::vector<uint8_t> every(256);
  for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<uint8_t>(i);
  for (Case letters : {Case::kLower, Case::kUpper}) {
    Decoded got = Decode(Encode(every, letters));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.bytes, every);
  }
  EXPECT_EQ(Decode("aBcD").bytes, (std::vector<uint8_t>{0xAB, 0xCD}));
  // Empty text has an even length and no wrong character, so it decodes to no bytes.
  EXPECT_TRUE(Decode("").ok());
}

TEST(Hex, NamesTheFirstCharacterThatIsNoDigitBeforeAnOddLength) {
  // Hides hex::Case within this test.
  struct Case {
    const char* text;
    std::optional<size_t> invalid_at;
    bool odd_length;
  };
  // "26g" and "0x26" differ in parity, yet both report only the offset, 2 and 1. An odd length is
  // reported when all characters are digits, as in "260".
  for (const Case& c : std::initializer_list<Case>{{"26g", 2, false},
                                                   {"g", 0, false},
                                                   {"0x26", 1, false},
                                                   {"26 0a", 2, false},
                                                   {"260", std::nullopt, true},
                                                   {"a", std::nullopt, true}}) {
    SCOPED_TRACE(c.text);
    Decoded got = Decode(c.text);
    EXPECT_FALSE(got.ok());
    EXPECT_EQ(got.invalid_at, c.invalid_at);
    EXPECT_EQ(got.odd_length, c.odd_length);
    EXPECT_TRUE(got.bytes.empty());
  }
  // Values from 128 up become negative where char is signed, and Digit must still return -1 for
  // them.
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    EXPECT_EQ(Digit(ch) >= 0, digit) << c;
  }
}

}  // namespace
}  // namespace vyn::hex
