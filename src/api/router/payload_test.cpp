// The two forms of a traffic message's frame and the checks of the traffic
// messages.
#include <gtest/gtest.h>

#include "api/router/router.h"
#include "codec/prototest/differential.h"
#include "utils/errors/gtest.h"

namespace vyn::router {
namespace {

namespace pl = ::vyn::protocol::lorawan;
using prototest::Hex;

// Receive metadata naming LoRaWAN, with that frame counter.
protocol::RxMetadata LoRaWANMetadata(uint32_t fcnt) {
  protocol::RxMetadata md;
  // The alternative is assigned first because std::get throws when the variant holds a different
  // one.
  md.Protocol = protocol::RxMetadata_LoRaWAN{};
  std::get<protocol::RxMetadata_LoRaWAN>(md.Protocol).LoRaWAN.emplace().FCnt = fcnt;
  return md;
}

// The bytes of an uplink data frame with that counter.
Bytes DataFrame(uint32_t fcnt) {
  protocol::Message m;
  pl::MACPayload& mac = m.InitLoRaWAN().InitUplink();
  mac.FHDR.FCnt = fcnt;
  mac.FPort = 1;
  // FPort and a non-empty FRMPayload make this an ordinary data frame. Only the low 16 bits of the
  // counter reach the bytes, so DataFrame(65541) would give the same frame as DataFrame(5).
  mac.FRMPayload = {0xAA};
  return m.GetLoRaWAN()->PHYPayloadBytes();
}

// Checks no pointer on the way, so the message must already hold a decoded data frame. For a join
// request GetMACPayload returns null and this would crash.
uint32_t FCntOf(const UplinkMessage& up) { return up.GetMessage()->GetLoRaWAN()->GetMACPayload()->FHDR.FCnt; }

TEST(UnmarshalPayload, RestoresTheFullFrameCounter) {
  Bytes frame = DataFrame(5);
  ASSERT_FALSE(frame.empty());
  // The frame carries counter 5 in each case. 65541 is 65536 + 5 and agrees with it, 0 means the
  // metadata has no counter and the 5 from the frame stays. 131079 is 2 * 65536 + 7, whose low
  // bits are not 5: the metadata value replaces the frame's counter whole and is not merged with
  // it.
  struct Case {
    uint32_t metadata;
    uint32_t want;
  } cases[] = {{65541, 65541}, {0, 5}, {131079, 131079}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metadata);
    UplinkMessage up;
    up.Payload = frame;
    up.ProtocolMetadata = LoRaWANMetadata(c.metadata);
    ASSERT_OK(up.UnmarshalPayload());
    ASSERT_TRUE(up.Message);
    EXPECT_EQ(FCntOf(up), c.want);
  }
}

TEST(UnmarshalPayload, LeavesTheMessageAloneWhenItCannot) {
  UplinkMessage up;
  up.ProtocolMetadata = LoRaWANMetadata(1);
  // One message serves both rounds. That works because a failed decode leaves Message absent; a
  // present one would make the second call return without an error.
  for (Bytes payload : {Bytes{1, 2, 3}, Bytes{}}) {
    up.Payload = payload;
    errors::Error err = up.UnmarshalPayload();
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), "lorawan: at least 5 bytes needed to decode PHYPayload");
    EXPECT_FALSE(up.Message);
  }
  // Without LoRaWAN metadata nothing is decoded, valid frame or not.
  UplinkMessage bare;
  bare.Payload = DataFrame(5);
  EXPECT_OK(bare.UnmarshalPayload());
  EXPECT_FALSE(bare.Message);
  DownlinkMessage down;
  down.Payload = DataFrame(5);
  EXPECT_OK(down.UnmarshalPayload());
  EXPECT_FALSE(down.Message);
}

// The metadata counter is 0, so the counter of the decoded message can only come from the payload
// bytes. Decoding the second payload would give 9 instead of 5, and equality with the first result
// shows that a present Message stops the call before it looks at Payload.
TEST(UnmarshalPayload, RunsOnce) {
  UplinkMessage up;
  up.Payload = DataFrame(5);
  up.ProtocolMetadata = LoRaWANMetadata(0);
  ASSERT_OK(up.UnmarshalPayload());
  UplinkMessage first = up;
  up.Payload = DataFrame(9);
  ASSERT_OK(up.UnmarshalPayload());
  EXPECT_TRUE(up.Message->Equal(first.Message.get()));
}

TEST(UnmarshalPayload, JoinRequestsKeepTheirFields) {
  protocol::Message m;
  m.InitLoRaWAN().MHDR.MType = pl::MType::JOIN_REQUEST;
  m.GetLoRaWAN()->Payload = pl::Message_JoinRequestPayload{};
  std::get<pl::Message_JoinRequestPayload>(m.GetLoRaWAN()->Payload).JoinRequestPayload.emplace();
  UplinkMessage up;
  up.Payload = m.GetLoRaWAN()->PHYPayloadBytes();
  // A join request has a fixed length: 1 byte MHDR, 8 AppEUI, 8 DevEUI, 2 DevNonce and 4 MIC.
  ASSERT_EQ(up.Payload.size(), 23u);
  // The counter is non-zero on purpose. A join request has no MAC payload to put it in, so the
  // decoder must skip the counter step and not fail.
  up.ProtocolMetadata = LoRaWANMetadata(77);
  ASSERT_OK(up.UnmarshalPayload());
  ASSERT_NE(up.Message->GetLoRaWAN()->GetJoinRequestPayload(), nullptr);
  EXPECT_EQ(up.Message->GetLoRaWAN()->GetMACPayload(), nullptr);

  // The activation request decodes the same bytes without passing a counter on, so equal messages
  // show that the 77 left no trace in the uplink.
  DeviceActivationRequest req;
  req.Payload = up.Payload;
  req.ProtocolMetadata = up.ProtocolMetadata;
  ASSERT_OK(req.UnmarshalPayload());
  EXPECT_TRUE(req.Message->Equal(up.Message.get()));
}

TEST(MarshalPayload, WritesOnlyTheLow16Bits) {
  UplinkMessage up;
  up.Message.emplace();
  pl::MACPayload& mac = up.Message->InitLoRaWAN().InitUplink();
  mac.FHDR.FCnt = 65541;
  ASSERT_FALSE(up.MarshalPayload());
  // The counter follows MHDR (1 byte), DevAddr (4) and FCtrl (1), so it sits at offsets 6 and 7,
  // low byte first. 65541 is 0x10005, which leaves 05 00 on air. The size check keeps the indexing
  // in range.
  ASSERT_GE(up.Payload.size(), 8u);
  EXPECT_EQ(up.Payload[6], 0x05);
  EXPECT_EQ(up.Payload[7], 0x00);

  // The round trip loses the upper bits unless the metadata supplies them: 0 gives back 5, 65541
  // gives back the original counter.
  for (uint32_t metadata : {0u, 65541u}) {
    UplinkMessage back;
    back.Payload = up.Payload;
    back.ProtocolMetadata = LoRaWANMetadata(metadata);
    ASSERT_OK(back.UnmarshalPayload());
    EXPECT_EQ(FCntOf(back), metadata ? 65541u : 5u);
  }
}

TEST(MarshalPayload, NeedsALoRaWANMessage) {
  DownlinkMessage down;
  down.Message.emplace();
  errors::Error err = down.MarshalPayload();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "No LoRaWAN message to marshal");
  EXPECT_TRUE(down.Payload.empty());

  // A set payload, and an absent message, change nothing.
  down.Payload = {1};
  // The message still has no LoRaWAN part, the very state that failed above. Success here shows
  // that a non-empty Payload ends the call before Message is examined.
  EXPECT_FALSE(down.MarshalPayload());
  EXPECT_EQ(down.Payload, Bytes{1});
  DeviceActivationRequest req;
  EXPECT_FALSE(req.MarshalPayload());
  EXPECT_TRUE(req.Payload.empty());
}

TEST(Validate, ChecksPartsInOrder) {
  UplinkMessage up;
  // Both metadata parts are invalid at this point, so the text shows which one is checked first.
  // Each later step repairs one part to reach the next check.
  errors::Error err = up.Validate();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "Invalid GatewayMetadata: GatewayID not valid: can not be empty");
  // The wrapping adds a prefix to the text but keeps the typed error as its cause; the arguments
  // "a" and "b" serve only to build an error of that type.
  EXPECT_EQ(errors::GetErrType(err.Cause()), errors::GetErrType(errors::NewErrInvalidArgument("a", "b")));

  up.GatewayMetadata.GatewayID = "gw";
  err = up.Validate();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "Invalid ProtocolMetadata: Protocol not valid: can not be empty");

  up.ProtocolMetadata = LoRaWANMetadata(0);
  up.ProtocolMetadata.GetLoRaWAN()->DataRate = "SF7BW125";
  up.ProtocolMetadata.GetLoRaWAN()->CodingRate = "4/5";
  EXPECT_FALSE(up.Validate()) << up.Validate().Text();

  up.Message.emplace();
  err = up.Validate();
  ASSERT_TRUE(err);
  // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
  // An absent Message passed above, while a present but empty one fails.
  EXPECT_EQ(err.Text().rfind("Message not valid: ", 0), 0u) << err.Text();

  DownlinkMessage down;
  err = down.Validate();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "Invalid ProtocolConfiguration: Protocol not valid: can not be empty");

  DeviceActivationRequest req;
  err = req.Validate();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "Invalid GatewayMetadata: GatewayID not valid: can not be empty");
}

}  // namespace
}  // namespace vyn::router
