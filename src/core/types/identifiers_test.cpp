/*
 * Pins down the text and binary forms of the fixed-size types, first through ParseHEX itself and
 * then through the parsers and members of the concrete types. One template runs the same binary
 * checks on type after type, so a wrong width or error name shows up under the type concerned.
 * Several tests look at what a failed read leaves behind, because UnmarshalText and
 * UnmarshalBinary keep the old value while Unmarshal clears it.
 */
#include "core/types/identifiers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/types/devaddr.h"
#include "utils/errors/gtest.h"

namespace vyn::types {
namespace {

TEST(ParseHEX, EmptyTextIsAllZero) {
  Result<std::vector<uint8_t>> bytes = ParseHEX("", 3);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, (std::vector<uint8_t>{0, 0, 0}));
}

TEST(ParseHEX, BothCasesDecodePairwise) {
  Result<std::vector<uint8_t>> bytes = ParseHEX("aBcD01", 3);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, (std::vector<uint8_t>{0xAB, 0xCD, 0x01}));
}

TEST(ParseHEX, RejectsEverythingButExactDigits) {
  // Five of these texts are exactly 16 characters long, so they pass the width check and have to
  // be refused by the digit check. The last one needs the explicit length, as a plain literal
  // would end at the NUL inside it; its 16 characters take in the literal's own terminator.
  const std::vector<std::string> bad = {
      "70B3D57EF000002",    // 15 digits
      "70B3D57EF00000241",  // 17 digits
      " 70B3D57EF000002",   // leading blank
      "0x70B3D57EF00000",   // prefix
      "70B3D57EF000002G",   // not a digit
      "70B3D57E-F000002",   // separator
      "70B3D57EF0000024 ",  // trailing blank
      std::string("70B3D57E\0F00024", 16),
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    Result<std::vector<uint8_t>> bytes = ParseHEX(text, 8);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().Text(), "Invalid input: " + text + " is not hex");
  }
}

TEST(ParseHEX, HugeInputFailsQuickly) {
  // 4 << 20 is 4,194,304 digits. Against n = 8 the width check fails before anything is decoded;
  // against n = 2,097,152 the whole text is decoded.
  std::string text(4 << 20, 'A');
  EXPECT_FALSE(ParseHEX(text, 8).ok());
  EXPECT_TRUE(ParseHEX(text, text.size() / 2).ok());
}

TEST(Identifiers, LowerCaseParsesAndPrintsUpperCase) {
  Result<AppEUI> eui = ParseAppEUI("70b3d57ef0000024");
  ASSERT_TRUE(eui.ok());
  EXPECT_EQ(eui->String(), "70B3D57EF0000024");
  EXPECT_EQ(eui->MarshalText(), "70B3D57EF0000024");
  EXPECT_EQ(eui->Bytes(), (std::vector<uint8_t>{0x70, 0xB3, 0xD5, 0x7E, 0xF0, 0x00, 0x00, 0x24}));
}

TEST(Identifiers, EmptyTextIsZeroAndPrintsEmpty) {
  Result<AppEUI> eui = ParseAppEUI("");
  ASSERT_TRUE(eui.ok());
  EXPECT_TRUE(eui->IsEmpty());
  EXPECT_EQ(eui->String(), "");

  // The initialiser sets the first byte to 1 and the other 15 to zero, so there is something for
  // the empty text to reset.
  AppKey key(std::array<uint8_t, 16>{1});
  ASSERT_FALSE(key.IsEmpty());
  EXPECT_OK(key.UnmarshalText(""));
  EXPECT_TRUE(key.IsEmpty());
}

TEST(Identifiers, ParseErrorsKeepTheWholeText) {
  // The first two fail on width alone: "00" is valid hex, but one byte where 16 are needed. The
  // message does not tell this apart from a bad digit.
  EXPECT_EQ(ParseDevEUI("0x1234").error().Text(), "Invalid input: 0x1234 is not hex");
  EXPECT_EQ(ParseNwkSKey("00").error().Text(), "Invalid input: 00 is not hex");
  EXPECT_EQ(ParseDevAddr("2600 1ADA").error().Text(), "Invalid input: 2600 1ADA is not hex");
}

TEST(Identifiers, UnmarshalTextFailureLeavesValue) {
  DevEUI eui = *ParseDevEUI("0102030405060708");
  EXPECT_EQ(eui.UnmarshalText("zz").Text(), "Invalid input: zz is not hex");
  EXPECT_EQ(eui.String(), "0102030405060708");
}

// Every type reports its own width and length error; the derived types name
// the form they share.
template <class T>
void ExpectBinaryForm(size_t width, const std::string& error) {
  SCOPED_TRACE(error);
  T value;
  EXPECT_EQ(value.Size(), width);
  std::vector<uint8_t> good(width);
  // The bytes 1, 2, 3 and so on are distinct and non-zero, so a swapped or dropped byte shows in
  // the comparison, and so does a reset to zero.
  for (size_t i = 0; i < width; i++) good[i] = static_cast<uint8_t>(i + 1);
  ASSERT_OK(value.Unmarshal(good));
  EXPECT_EQ(value.Marshal(), good);
  EXPECT_EQ(value.MarshalBinary(), good);

  // The 0xFF filler does not occur in `good`, so bytes copied before the length check would be
  // noticed.
  std::vector<uint8_t> short_bytes(width - 1, 0xFF);
  // UnmarshalBinary keeps the previous value, Unmarshal resets it.
  EXPECT_EQ(value.UnmarshalBinary(short_bytes).Text(), error);
  EXPECT_EQ(value.Bytes(), good);
  std::vector<uint8_t> long_bytes(width + 1, 0xFF);
  EXPECT_EQ(value.Unmarshal(long_bytes).Text(), error);
  EXPECT_TRUE(value.Equal(T()));
}

// Widths and names are spelled out here, independent of kWidth and kLengthName, so changing either
// constant by mistake fails the test.
TEST(Identifiers, BinaryFormsAndLengthErrors) {
  ExpectBinaryForm<EUI64>(8, "vyn/core: Invalid length for EUI64");
  ExpectBinaryForm<AppEUI>(8, "vyn/core: Invalid length for EUI64");
  ExpectBinaryForm<DevEUI>(8, "vyn/core: Invalid length for EUI64");
  ExpectBinaryForm<AES128Key>(16, "vyn/core: Invalid length for AES128Key");
  ExpectBinaryForm<AppKey>(16, "vyn/core: Invalid length for AES128Key");
  ExpectBinaryForm<AppSKey>(16, "vyn/core: Invalid length for AES128Key");
  ExpectBinaryForm<NwkSKey>(16, "vyn/core: Invalid length for AES128Key");
  ExpectBinaryForm<DevAddr>(4, "vyn/core: Invalid length for DevAddr");
  ExpectBinaryForm<DevNonce>(2, "vyn/core: Invalid length for DevNonce");
  ExpectBinaryForm<AppNonce>(3, "vyn/core: Invalid length for AppNonce");
  ExpectBinaryForm<NetID>(3, "vyn/core: Invalid length for NetID");
}

TEST(Identifiers, SevenBytesIntoAppEUI) {
  AppEUI eui = *ParseAppEUI("70B3D57EF0000024");
  std::vector<uint8_t> seven(7, 1);
  // UnmarshalBinary has to come first, while the old value is still there to compare; Unmarshal
  // then clears it before the length is checked.
  EXPECT_EQ(eui.UnmarshalBinary(seven).Text(), "vyn/core: Invalid length for EUI64");
  EXPECT_EQ(eui.String(), "70B3D57EF0000024");
  EXPECT_EQ(eui.Unmarshal(seven).Text(), "vyn/core: Invalid length for EUI64");
  EXPECT_TRUE(eui.IsEmpty());
}

TEST(Identifiers, MarshalToWritesWidthOnly) {
  DevAddr addr = *ParseDevAddr("26001ADA");
  std::array<uint8_t, 8> buffer{};
  // 0xEE marks the room past the width, and the four marks left over show that MarshalTo stops
  // after its own bytes.
  buffer.fill(0xEE);
  EXPECT_EQ(addr.MarshalTo(buffer), 4u);
  EXPECT_EQ(buffer, (std::array<uint8_t, 8>{0x26, 0x00, 0x1A, 0xDA, 0xEE, 0xEE, 0xEE, 0xEE}));

  // A short buffer gets the leading bytes but the result is still 4, so a caller must compare it
  // with the buffer size to notice the cut.
  std::array<uint8_t, 2> small{};
  EXPECT_EQ(addr.MarshalTo(small), 4u);
  EXPECT_EQ(small, (std::array<uint8_t, 2>{0x26, 0x00}));
}

TEST(Identifiers, ExplicitConversionKeepsBytes) {
  EUI64 eui = *ParseEUI64("0102030405060708");
  DevEUI dev(eui);
  EXPECT_EQ(dev.String(), "0102030405060708");
  // Equal takes its own type only and the conversion is explicit, so passing `dev` without the
  // cast would not compile.
  EXPECT_TRUE(static_cast<EUI64>(dev).Equal(eui));
  AppSKey key(*ParseAES128Key("000102030405060708090A0B0C0D0E0F"));
  EXPECT_EQ(key.String(), "000102030405060708090A0B0C0D0E0F");
}

TEST(Identifiers, TextWidths) {
  EXPECT_EQ(DevNonce(std::array<uint8_t, 2>{0xAB, 0x01}).String(), "AB01");
  // Leading zero bytes keep their digits; only a value that is zero throughout, like the last one
  // here, loses its text.
  EXPECT_EQ(AppNonce(std::array<uint8_t, 3>{0, 0, 1}).String(), "000001");
  EXPECT_EQ(NetID(std::array<uint8_t, 3>{0x13, 0, 0}).String(), "130000");
  EXPECT_EQ(NetID().String(), "");
}

}  // namespace
}  // namespace vyn::types
