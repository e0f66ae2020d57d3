// The shared frame glue, on a record of its own with the two members every
// traffic record has.
#include "api/protocol/frame.h"
#include "utils/errors/gtest.h"

#include <gtest/gtest.h>

namespace vyn::protocol {
namespace {

// The templates reach these members by name, so renaming either one stops UnmarshalFrame and
// MarshalFrame from compiling.
struct Carrier {
  std::vector<uint8_t> Payload;
  codec::Owned<protocol::Message> Message;
};

// Neither ciphers nor computes a MIC, so the frame carries the four zero bytes that InitUplink
// sets.
std::vector<uint8_t> DataFrame(uint32_t fcnt) {
  protocol::Message m;
  lorawan::MACPayload& mac = m.InitLoRaWAN().InitUplink();
  mac.FHDR.FCnt = fcnt;
  mac.FPort = 1;
  mac.FRMPayload = {0xAA};
  return m.GetLoRaWAN()->PHYPayloadBytes();
}

TEST(Frame, BothDirectionsAndTheFullCounter) {
  Carrier c;
  c.Payload = DataFrame(7);
  ASSERT_OK(UnmarshalFrame(c, false));
  EXPECT_FALSE(c.Message);
  // 65543 is 65536 + 7, so its low 16 bits match the 7 that the frame carries.
  ASSERT_OK(UnmarshalFrame(c, true, 65543));
  ASSERT_TRUE(c.Message);
  EXPECT_EQ(c.Message->GetLoRaWAN()->GetMACPayload()->FHDR.FCnt, 65543u);

  // A present message is not decoded again, a present payload not encoded.
  c.Message->GetLoRaWAN()->GetMACPayload()->FPort = 9;
  ASSERT_OK(UnmarshalFrame(c, true));
  EXPECT_EQ(c.Message->GetLoRaWAN()->GetMACPayload()->FPort, 9u);
  // An empty error converts to false, so ASSERT_FALSE here means success. The payload still
  // encodes the old port 1, since it was not rebuilt.
  ASSERT_FALSE(MarshalFrame(c));
  EXPECT_EQ(c.Payload, DataFrame(7));

  // Starts with an empty payload, so this time the message is encoded and the changed port 9
  // reaches the bytes.
  Carrier back;
  back.Message = *c.Message;
  ASSERT_FALSE(MarshalFrame(back));
  Result<protocol::Message> again = MessageFromFrame(back.Payload);
  ASSERT_TRUE(again.ok()) << again.error().Text();
  EXPECT_EQ(again->GetLoRaWAN()->GetMACPayload()->FPort, 9u);
}

TEST(Frame, FailuresLeaveTheRecordAsItWas) {
  Carrier c;
  c.Payload = {1, 2, 3};
  errors::Error err = UnmarshalFrame(c, true);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "lorawan: at least 5 bytes needed to decode PHYPayload");
  EXPECT_FALSE(c.Message);

  Carrier empty;
  // The message is present but holds no LoRaWAN part, so the call gets past the early return and
  // fails in FrameFromMessage.
  empty.Message.emplace();
  err = MarshalFrame(empty);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "No LoRaWAN message to marshal");
  EXPECT_TRUE(empty.Payload.empty());
  EXPECT_EQ(FrameFromMessage(nullptr).error().Text(), "No LoRaWAN message to marshal");
}

}  // namespace
}  // namespace vyn::protocol
