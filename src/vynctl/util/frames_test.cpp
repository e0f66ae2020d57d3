/*
 * Checks how Message builds uplinks and reads frames back. The fixture gives m a session; a test
 * stores settings with SetMessage, encodes them with Bytes and often hands the result to Unmarshal
 * on a second Message with the same session. SetMessage leaves FPort alone and Bytes may change it
 * from 0 to 1, so the port carries over between frames within a test. Frames that Bytes does not
 * produce, such as downlinks, frames without a port and join requests, are built directly with the
 * codec.
 */
#include "vynctl/util/frames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/types/hex.h"
#include "lorawan/phy_payload.h"
#include "utils/errors/gtest.h"

namespace vyn::util {
namespace {

// Two digits make a byte, so the text needs an even length; the parse result is dereferenced
// unchecked.
std::vector<uint8_t> Hex(std::string_view text) { return *types::ParseHEX(text, text.size() / 2); }

types::NwkSKey Nwk(std::string_view text) { return *types::ParseNwkSKey(text); }

class FramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m.SetDevice(*types::ParseDevAddr("49BE7DF1"), Nwk("44024241ED4CE9A68C6A8BC055233FD3"),
                *types::ParseAppSKey("EC925802AE430CA77FD3DD73CB2CC588"));
  }
  Message m;
};

TEST_F(FramesTest, BuildsTheKnownUplink) {
  m.SetMessage(false, false, 2, {'t', 'e', 's', 't'});
  // Multi-byte fields go out low byte first: address 49BE7DF1 is sent as F17DBE49 and counter 2 as
  // 0200.
  EXPECT_EQ(m.Bytes().value(), Hex("40F17DBE4900020001954378762B11FF0D"));
  EXPECT_EQ(m.FPort, 1);  // a payload without a port goes on port 1
}

TEST_F(FramesTest, FrameLayoutOfTheSettings) {
  m.SetMessage(false, false, 0, {});
  std::vector<uint8_t> empty = m.Bytes().value();
  // 1 byte MHDR, 4 address, 1 FCtrl, 2 counter, 1 port and 4 MIC make 13.
  ASSERT_EQ(empty.size(), 13u);
  EXPECT_EQ(empty[0], 0x40);
  EXPECT_EQ(empty[5], 0x00);
  EXPECT_EQ(empty[8], 0x00);  // the port byte is always there
  EXPECT_EQ(m.FPort, 0);

  m.SetMessage(true, true, 70000, {1, 2});
  std::vector<uint8_t> frame = m.Bytes().value();
  ASSERT_EQ(frame.size(), 15u);
  EXPECT_EQ(frame[0], 0x80);
  // 0x20 is the ACK bit of FCtrl.
  EXPECT_EQ(frame[5], 0x20);
  // 70000 is 0x11170; its low 16 bits, 0x1170, are sent as 70 11.
  EXPECT_EQ(frame[6], 0x70);
  EXPECT_EQ(frame[7], 0x11);
  EXPECT_EQ(frame[8], 0x01);
  EXPECT_EQ(m.FPort, 1);

  // A counter of 70000 feeds the cipher and MIC with all 32 bits: the same
  // frame with 4464 (the same 16 bits) differs.
  m.SetMessage(true, true, 70000 - 65536, {1, 2});
  std::vector<uint8_t> low = m.Bytes().value();
  // The first 9 bytes are the same in both frames, so the comparison starts at the encrypted
  // payload.
  EXPECT_NE(std::vector<uint8_t>(low.begin() + 9, low.end()), std::vector<uint8_t>(frame.begin() + 9, frame.end()));
}

TEST_F(FramesTest, APayloadTooLongForTheMICIsRefusedNotSentUnsigned) {
  // The MIC covers 9 header bytes plus the payload; the codec signs at most
  // 255 bytes, so 246 payload bytes is the longest frame there is.
  m.SetMessage(false, false, 1, std::vector<uint8_t>(246, 0xAB));
  Result<std::vector<uint8_t>> longest = m.Bytes();
  ASSERT_TRUE(longest.ok()) << longest.error().Text();
  EXPECT_EQ(longest->size(), 13u + 246u);

  // 247 is the first size over the limit: 9 + 247 = 256.
  for (size_t size : {247u, 5000u}) {
    SCOPED_TRACE(size);
    m.SetMessage(false, false, 1, std::vector<uint8_t>(size, 0xAB));
    Result<std::vector<uint8_t>> frame = m.Bytes();
    ASSERT_FALSE(frame.ok());
    EXPECT_THAT(frame.error().Text(), ::testing::HasSubstr("too long"));
  }
}

TEST_F(FramesTest, ReadsItsOwnFrames) {
  // Survives SetMessage, and because it is not 0, Bytes does not replace it with port 1.
  m.FPort = 7;
  m.SetMessage(false, false, 300, {'h', 'i'});
  std::vector<uint8_t> frame = m.Bytes().value();

  // A separate reader, so the values checked below can only come from the frame and not from the
  // sender's settings.
  Message r;
  r.SetDevice(*types::ParseDevAddr("49BE7DF1"), Nwk("44024241ED4CE9A68C6A8BC055233FD3"),
              *types::ParseAppSKey("EC925802AE430CA77FD3DD73CB2CC588"));
  ASSERT_OK(r.Unmarshal(frame));
  EXPECT_EQ(r.FCnt, 300);
  EXPECT_EQ(r.FPort, 7);
  EXPECT_EQ(r.Payload, (std::vector<uint8_t>{'h', 'i'}));

  // A second frame read into the same record must replace all three values.
  ASSERT_OK(r.Unmarshal(Hex("40F17DBE4900020001954378762B11FF0D")));
  EXPECT_EQ(r.FCnt, 2);
  EXPECT_EQ(r.FPort, 1);
  EXPECT_EQ(r.Payload, (std::vector<uint8_t>{'t', 'e', 's', 't'}));
}

// The fixture's NwkSKey in the codec's type, so frames signed with it pass the MIC check of m.
lorawan::AES128Key CodecNwk() {
  lorawan::AES128Key k;
  k.bytes = Nwk("44024241ED4CE9A68C6A8BC055233FD3").Array();
  return k;
}

TEST_F(FramesTest, FrameWithoutPortGivesMinusOne) {
  auto mac = std::make_unique<lorawan::MACPayload>();
  mac->FHDR.DevAddr.bytes = {0x49, 0xBE, 0x7D, 0xF1};
  mac->FHDR.FCnt = 5;
  mac->FHDR.FCtrl.ACK = true;
  lorawan::PHYPayload phy;
  phy.MHDR = {lorawan::UnconfirmedDataDown, lorawan::LoRaWANR1};
  phy.MACPayload = std::move(mac);
  ASSERT_FALSE(phy.SetMIC(CodecNwk()));
  std::vector<uint8_t> frame = *phy.MarshalBinary();

  // Preset so that the test shows a frame without a payload clears the old one.
  m.Payload = {1};
  ASSERT_OK(m.Unmarshal(frame));
  EXPECT_EQ(m.FCnt, 5);
  EXPECT_EQ(m.FPort, -1);
  EXPECT_TRUE(m.Payload.empty());
}

TEST_F(FramesTest, SignedJoinRequestIsNoMACPayload) {
  lorawan::PHYPayload phy;
  phy.MHDR = {lorawan::JoinRequest, lorawan::LoRaWANR1};
  phy.MACPayload = std::make_unique<lorawan::JoinRequestPayload>();
  // Signed with the NwkSKey and not an AppKey, so the frame passes the MIC check and reaches the
  // check of its payload type.
  ASSERT_FALSE(phy.SetMIC(CodecNwk()));
  // A value other than the default, to show that the failed read leaves the port alone.
  m.FPort = 4;
  EXPECT_EQ(m.Unmarshal(*phy.MarshalBinary()).Text(), "No MACPayload");
  EXPECT_EQ(m.FPort, 4);
}

TEST_F(FramesTest, Port0KeepsTheMACCommandBytes) {
  // Bytes moves a payload without a port to port 1, so port 0 is reached
  // through 256, whose low 8 bits are 0.
  Message sender = m;
  sender.SetMessage(false, false, 9, {0x02});  // LinkCheckReq
  sender.FPort = 256;
  std::vector<uint8_t> frame = sender.Bytes().value();
  ASSERT_EQ(frame[8], 0x00);

  Message r = m;
  ASSERT_OK(r.Unmarshal(frame));
  EXPECT_EQ(r.FPort, 0);
  EXPECT_EQ(r.Payload, (std::vector<uint8_t>{0x02}));
}

TEST_F(FramesTest, Port0IsEncryptedWithTheNwkSKeyBothWays) {
  // MAC commands on port 0 use the network session key: the frame carries
  // the command encrypted as the codec's cipher does with the NwkSKey, and
  // a downlink so encrypted reads back as the plain command.
  Message sender = m;
  sender.SetMessage(false, false, 9, {0x02});
  sender.FPort = 256;
  std::vector<uint8_t> frame = sender.Bytes().value();
  lorawan::DevAddr addr;
  addr.bytes = {0x49, 0xBE, 0x7D, 0xF1};
  // The arguments after the key are the uplink direction, the address and the frame counter; all
  // of them feed the cipher, so they must match the sender's.
  Result<lorawan::Bytes> expected = lorawan::EncryptFRMPayload(CodecNwk(), true, addr, 9, std::vector<uint8_t>{0x02});
  ASSERT_TRUE(expected.ok());
  // Cuts off the 9 bytes before the payload and the 4 MIC bytes.
  EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 9, frame.end() - 4), *expected);

  auto mac = std::make_unique<lorawan::MACPayload>();
  mac->FHDR.DevAddr = addr;
  mac->FHDR.FCnt = 4;
  mac->FPort = 0;
  mac->FRMPayload.emplace_back(std::make_unique<lorawan::DataPayload>(std::vector<uint8_t>{0x02, 0x05, 0x01}));
  lorawan::PHYPayload phy;
  phy.MHDR = {lorawan::UnconfirmedDataDown, lorawan::LoRaWANR1};
  phy.MACPayload = std::move(mac);
  // Encryption has to come before signing, because the MIC covers the encrypted payload.
  ASSERT_FALSE(phy.EncryptFRMPayload(CodecNwk()));
  ASSERT_FALSE(phy.SetMIC(CodecNwk()));
  Message r = m;
  ASSERT_OK(r.Unmarshal(*phy.MarshalBinary()));
  EXPECT_EQ(r.FPort, 0);
  EXPECT_EQ(r.Payload, (std::vector<uint8_t>{0x02, 0x05, 0x01}));  // LinkCheckAns
}

TEST_F(FramesTest, RejectsFramesAndKeepsTheRecord) {
  m.SetMessage(false, false, 2, {'t', 'e', 's', 't'});
  std::vector<uint8_t> known = m.Bytes().value();
  Message other;
  other.SetDevice(*types::ParseDevAddr("49BE7DF1"), Nwk("00000000000000000000000000000001"), types::AppSKey());
  // The comma operator stores the settings first and then builds the frame, signed with a key that
  // m does not have.
  std::vector<uint8_t> foreign = (other.SetMessage(false, false, 3, {9}), other.Bytes().value());

  // These values differ from those in the rejected frames, so even a partial update of the record
  // would be noticed.
  m.SetMessage(false, false, 42, {5});
  m.FPort = 3;
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    const char* error;
  } cases[] = {
      {"short", {0x40, 1, 2, 3}, "Invalid MIC"},
      {"empty", {}, "Invalid MIC"},
      {"other key", foreign, "Invalid MIC"},
      {"flipped MIC", [&] { auto d = known; d.back() ^= 1; return d; }(), "Invalid MIC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m.Unmarshal(c.data).Text(), c.error);
    EXPECT_EQ(m.FCnt, 42);
    EXPECT_EQ(m.FPort, 3);
    EXPECT_EQ(m.Payload, std::vector<uint8_t>{5});
  }
}

TEST_F(FramesTest, DownlinkPastTheSixteenBitsFailsTheMIC) {
  // Signed with counter 65538, read back as 2.
  m.SetMessage(false, false, 65538, {'x'});
  // Only 65538 - 65536 = 2 goes on air while the MIC is computed over the full counter. The reader
  // has just the 2 to check with, so its MIC differs.
  std::vector<uint8_t> frame = m.Bytes().value();
  Message r = m;
  EXPECT_EQ(r.Unmarshal(frame).Text(), "Invalid MIC");
}

}  // namespace
}  // namespace vyn::util
