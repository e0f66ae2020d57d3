/*
 * Checks the join payloads, the frequency list and the settings byte against literal frames.
 * Spaces in the hex strings mark field borders. Round trips cover both join-accept lengths, and
 * the error cases set several faults at once or repair them one by one, which fixes the order in
 * which the encoder reports them.
 */
#include "lorawan/join.h"

#include <gtest/gtest.h>

#include "lorawan/test_helpers.h"
#include "utils/errors/gtest.h"

namespace vyn::lorawan {
namespace {

using testing::Hex;
using testing::SampleAccept;

TEST(JoinRequestPayload, EighteenBytesInAirOrder) {
  JoinRequestPayload p;
  ASSERT_OK(p.UnmarshalBinary(true, Hex("0807060504030201 1112131415161718 3412")));
  EXPECT_EQ(p.AppEUI.String(), "0102030405060708");
  EXPECT_EQ(p.DevEUI.String(), "1817161514131211");
  EXPECT_EQ(p.DevNonce.String(), "1234");
  EXPECT_EQ(*p.MarshalBinary(), Hex("0807060504030201 1112131415161718 3412"));
  EXPECT_EQ(p.UnmarshalBinary(true, Hex("00")).Text(), "lorawan: 18 bytes of data are expected");
}

TEST(JoinAcceptPayload, TwelveBytesWithoutCFList) {
  JoinAcceptPayload p = SampleAccept();
  // The settings byte 23 holds RX1DROffset 2 in its upper half and RX2DataRate 3 in its lower
  // half.
  EXPECT_EQ(*p.MarshalBinary(), Hex("030201 060504 DA1B0126 23 01"));
  JoinAcceptPayload back;
  // A3 is 23 with bit 7 set, and 21 is an RXDelay above what the encoder accepts; both must
  // decode.
  ASSERT_OK(back.UnmarshalBinary(false, Hex("030201 060504 DA1B0126 A3 21")));
  EXPECT_EQ(back.AppNonce.String(), "010203");
  EXPECT_EQ(back.NetID.String(), "040506");
  EXPECT_EQ(back.DevAddr.String(), "26011bda");
  EXPECT_EQ(back.DLSettings.RX1DROffset, 2);  // bit 7 ignored
  EXPECT_EQ(back.DLSettings.RX2DataRate, 3);
  EXPECT_EQ(back.RXDelay, 0x21);  // the whole byte
  EXPECT_FALSE(back.CFList.has_value());
}

TEST(JoinAcceptPayload, TwentyEightBytesWithCFList) {
  JoinAcceptPayload p = SampleAccept(/*cflist=*/true);
  Bytes encoded = *p.MarshalBinary();
  // The first entry, 18 4F 84, is 0x844F18 = 8671000 hundreds of Hz, or 867100000 Hz.
  EXPECT_EQ(encoded, Hex("030201 060504 DA1B0126 23 01 184F84 E85684 B85E84 886684 586E84 00"));
  JoinAcceptPayload back;
  ASSERT_OK(back.UnmarshalBinary(false, encoded));
  ASSERT_TRUE(back.CFList.has_value());
  EXPECT_EQ(*back.CFList, *p.CFList);
}

TEST(JoinAcceptPayload, Errors) {
  JoinAcceptPayload p = SampleAccept();
  EXPECT_EQ(p.UnmarshalBinary(false, Bytes(13)).Text(),
            "lorawan: 12 or 28 bytes of data are expected (28 bytes if CFList is present)");
  // Two faults together: the RXDelay message must win, and the data rate error shows once RXDelay
  // is back at 15.
  p.RXDelay = 16;
  p.DLSettings.RX2DataRate = 16;
  EXPECT_EQ(p.MarshalBinary().error().Text(), "lorawan: the max value of RXDelay is 15");
  p.RXDelay = 15;
  EXPECT_EQ(p.MarshalBinary().error().Text(), "lorawan: max value of RX2DataRate is 15");
  p.DLSettings.RX2DataRate = 15;
  p.DLSettings.RX1DROffset = 8;
  EXPECT_EQ(p.MarshalBinary().error().Text(), "lorawan: max value of RX1DROffset is 7");
  p.DLSettings.RX1DROffset = 7;
  // The first frequency is valid, so the error comes from the second, which is 50 Hz off a
  // multiple of 100.
  p.CFList = CFList{867100000, 867100050, 0, 0, 0};
  EXPECT_EQ(p.MarshalBinary().error().Text(), "lorawan: frequency must be a multiple of 100");
}

TEST(CFList, FrequencyLimits) {
  // 1677721500 Hz, whose hundredth is the largest 3-byte value. The next multiple of 100 is the
  // first one refused.
  CFList largest{100u * 0xFFFFFF, 0, 0, 0, 0};
  Result<Bytes> encoded = largest.MarshalBinary();
  ASSERT_TRUE(encoded.ok());
  EXPECT_EQ(Bytes(encoded->begin(), encoded->begin() + 3), Hex("FFFFFF"));
  CFList tooHigh{100u * 0x1000000, 0, 0, 0, 0};
  EXPECT_EQ(tooHigh.MarshalBinary().error().Text(), "lorawan: max value of frequency is 2^24-1");
  // Both faults at once: the multiple-of-100 check comes first.
  CFList both{100u * 0x1000000 + 1, 0, 0, 0, 0};
  EXPECT_EQ(both.MarshalBinary().error().Text(), "lorawan: frequency must be a multiple of 100");
  CFList decoded;
  EXPECT_EQ(decoded.UnmarshalBinary(Bytes(15)).Text(), "lorawan: 16 bytes of data are expected");
}

TEST(DLSettings, ByteLayout) {
  DLSettings s;
  // F5 is 1111 0101: bit 7 is dropped, the next three bits give 7 and the low four give 5.
  // Encoding therefore yields 75, not F5.
  ASSERT_OK(s.UnmarshalBinary(Hex("F5")));
  EXPECT_EQ(s.RX1DROffset, 7);
  EXPECT_EQ(s.RX2DataRate, 5);
  EXPECT_EQ(*s.MarshalBinary(), Hex("75"));
  EXPECT_EQ(s.UnmarshalBinary({}).Text(), "lorawan: 1 byte of data is expected");
}

}  // namespace
}  // namespace vyn::lorawan
