/*
 * Pins the text and binary forms of the identifiers, together with the hex and base64 helpers.
 * Exact error texts are compared, so rewording a message breaks these tests. The identifier cases
 * set or decode bytes in stored order and then check the hex text, the reversed air order and the
 * bits NwkID extracts.
 */
#include "lorawan/identifiers.h"

#include <gtest/gtest.h>

#include "lorawan/encoding.h"
#include "lorawan/test_helpers.h"
#include "utils/base64/base64.h"
#include "utils/errors/gtest.h"

namespace vyn::lorawan {
namespace {

using testing::Hex;

TEST(Encoding, HexIsLowerCaseAndReadsEitherCase) {
  EXPECT_EQ(HexString(Hex("0A0B0c")), "0a0b0c");
  EXPECT_EQ(HexString({}), "");
  EXPECT_EQ(DecodeHex("g0").error().Text(), "encoding/hex: invalid byte: U+0067 'g'");
  EXPECT_EQ(DecodeHex("abc").error().Text(), "encoding/hex: odd length hex string");
}

TEST(Encoding, Base64RoundTripsAndRejectsBadText) {
  struct Case {
    const char* hex;
    const char* text;
  };
  // One leftover byte gives two padding characters and two leftover bytes give one. The last case
  // needs both + and /, which tells the standard alphabet from the URL-safe one.
  for (const Case& c : {Case{"", ""}, Case{"95", "lQ=="}, Case{"9543", "lUM="}, Case{"95437876", "lUN4dg=="},
                        Case{"fbff", "+/8="}}) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(base64::Encode(Hex(c.hex)), c.text);
    Result<Bytes> back = base64::Decode(c.text);
    ASSERT_TRUE(back.ok()) << back.error().Text();
    EXPECT_EQ(*back, Hex(c.hex));
  }
  // Truncated text is reported at its end, index 3.
  EXPECT_EQ(base64::Decode("lUN").error().Text(), "illegal base64 data at input byte 3");
  EXPECT_EQ(base64::Decode("l=N4").error().Text(), "illegal base64 data at input byte 1");
  // The offset is that of the first padding character, index 2, not of the stray x at index 3.
  EXPECT_EQ(base64::Decode("lQ=x").error().Text(), "illegal base64 data at input byte 2");
  EXPECT_EQ(base64::Decode("lQ==lQ==").error().Text(), "illegal base64 data at input byte 2");
  EXPECT_EQ(base64::Decode("lU*4").error().Text(), "illegal base64 data at input byte 2");
}

TEST(Identifiers, TextFormIsLowerCaseHexOfTheStoredBytes) {
  DevAddr addr;
  addr.bytes = {0x26, 0x01, 0x1B, 0xDA};
  EXPECT_EQ(addr.String(), "26011bda");
  EXPECT_EQ(*addr.MarshalText(), "26011bda");
  EXPECT_EQ(DevAddr().String(), "00000000");  // no special case for zero
  EXPECT_EQ(MIC().String(), "00000000");
  DevNonce nonce;
  nonce.bytes = {0xAB, 0xCD};
  EXPECT_EQ(nonce.String(), "abcd");
}

TEST(Identifiers, EUI64TextOfEitherCaseDecodesAlike) {
  EUI64 lower;
  EUI64 upper;
  ASSERT_OK(lower.UnmarshalText("0a0b0c0d0e0f1011"));
  ASSERT_OK(upper.UnmarshalText("0A0B0C0D0E0F1011"));
  EXPECT_EQ(lower, upper);
  EXPECT_EQ(lower.bytes[0], 0x0A);

  // Starts from a decoded value so that the final comparison shows that neither a wrong length nor
  // a bad last digit changes the stored bytes.
  EUI64 kept = lower;
  EXPECT_EQ(kept.UnmarshalText("0a0b0c0d0e0f10").Text(), "lorawan: exactly 8 bytes are expected");
  EXPECT_EQ(kept.UnmarshalText("0a0b0c0d0e0f101x").Text(), "encoding/hex: invalid byte: U+0078 'x'");
  EXPECT_EQ(kept, lower);
}

TEST(Identifiers, TextLengthsPerType) {
  NetID net;
  EXPECT_EQ(net.UnmarshalText("0102").Text(), "lorawan: exactly 3 bytes are expected");
  AES128Key key;
  EXPECT_EQ(key.UnmarshalText("00").Text(), "lorawan: exactly 16 bytes are expected");
  DevAddr addr;
  EXPECT_EQ(addr.UnmarshalText("0102030405").Text(), "lorawan: exactly 4 bytes are expected");
}

TEST(Identifiers, BinaryFormIsAirOrder) {
  DevAddr addr;
  ASSERT_OK(addr.UnmarshalBinary(Hex("04030201")));
  EXPECT_EQ(addr.String(), "01020304");
  EXPECT_EQ(*addr.MarshalBinary(), Hex("04030201"));
  EXPECT_EQ(addr.UnmarshalBinary(Hex("040302")).Text(), "lorawan: 4 bytes of data are expected");

  EUI64 eui;
  ASSERT_OK(eui.UnmarshalBinary(Hex("0807060504030201")));
  EXPECT_EQ(eui.String(), "0102030405060708");
  EXPECT_EQ(*eui.MarshalBinary(), Hex("0807060504030201"));
  EXPECT_EQ(eui.UnmarshalBinary(Hex("01")).Text(), "lorawan: 8 bytes of data are expected");
}

TEST(Identifiers, NwkID) {
  DevAddr addr;
  addr.bytes = {0x26, 0x01, 0x1B, 0xDA};
  // 0x26 is 0010 0110, and shifting out the lowest bit leaves 0x13.
  EXPECT_EQ(addr.NwkID(), 0x13);
  NetID net;
  // 0x93 has its top bit set, so the expected 0x13 shows that the mask drops it.
  net.bytes = {0x00, 0x00, 0x93};
  EXPECT_EQ(net.NwkID(), 0x13);
}

}  // namespace
}  // namespace vyn::lorawan
