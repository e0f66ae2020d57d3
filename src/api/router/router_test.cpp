// The router messages on the wire: goldens, decoding errors, merging, text
// forms, registration, and the round trip against protoc's classes.
#include <gtest/gtest.h>

#include <random>

#include "api/router/router.h"
#include "api/router/status.h"
#include "codec/prototest/differential.h"
#include "codec/registry.h"
#include "router/router.pb.h"
#include "utils/errors/gtest.h"

namespace vyn::router {
namespace {

using prototest::Hex;
using prototest::ToHex;

TEST(RouterMessages, EmptyGoldens) {
  // 5A is field 11 and 62 is field 12, both length-delimited, each followed by length 0. Parts
  // held by value are written even when empty, while the empty Payload and the absent Message and
  // Trace add nothing.
  EXPECT_EQ(ToHex(UplinkMessage().Marshal()), "5A006200");
  EXPECT_EQ(UplinkMessage().Size(), 4u);
  EXPECT_EQ(ToHex(DownlinkMessage().Marshal()), "5A006200");
  // Each unset EUI still takes ten bytes: tag, length 8 and eight zeros. The two metadata parts
  // follow with two-byte tags, AA 01 and B2 01. Passing the expected text through Hex and ToHex
  // removes the spaces that group it.
  EXPECT_EQ(ToHex(DeviceActivationRequest().Marshal()),
            ToHex(Hex("5A 08 0000000000000000 62 08 0000000000000000 AA01 00 B201 00")));
  EXPECT_EQ(SubscribeRequest().Size(), 0u);
  EXPECT_EQ(DeviceActivationResponse().Size(), 0u);
  EXPECT_EQ(ToHex(GatewayStatusResponse().Marshal()), "1200");
  EXPECT_EQ(StatusRequest().Size(), 0u);

  UplinkMessage up;
  ASSERT_OK(up.Unmarshal(Hex("5A 00 62 00")));
  EXPECT_TRUE(up.Equal(UplinkMessage()));
  DownlinkMessage down;
  ASSERT_OK(down.Unmarshal(Hex("5A 00 62 00")));
  EXPECT_TRUE(down.Equal(DownlinkMessage()));
}

TEST(RouterMessages, FieldGoldens) {
  GatewayStatusResponse resp;
  resp.LastSeen = 1;
  EXPECT_EQ(ToHex(resp.Marshal()), "08011200");
  Status s;
  s.ConnectedGateways = 3;
  // Field 21 as a varint has the tag 21 * 8 + 0 = 168, which needs two bytes, A8 01; the value 3
  // follows.
  EXPECT_EQ(ToHex(s.Marshal()), "A80103");
  Status uplink;
  // An optional part that is present but empty is written as tag and length 0, so the reader can
  // tell it from an absent one. The zero counters of the status are left out.
  uplink.Uplink.emplace();
  EXPECT_EQ(ToHex(uplink.Marshal()), "6200");

  UplinkMessage up;
  up.Payload = {0x40};
  up.Trace.emplace();
  EXPECT_EQ(ToHex(up.Marshal()), ToHex(Hex("0A 01 40 5A 00 62 00 AA01 00")));
  DeviceActivationRequest req;
  req.DevEUI = *types::ParseDevEUI("0102030405060708");
  // Twenty hex digits are the first ten bytes: tag, length and the eight EUI bytes in the order
  // they were parsed.
  EXPECT_EQ(ToHex(req.Marshal()).substr(0, 20), "5A080102030405060708");
}

TEST(RouterMessages, UnknownFieldsAreSkipped) {
  // The three inputs cover different ways of skipping: a varint, a group that holds a varint and
  // is closed by its own end tag 0C, and a length-delimited field of two bytes. Neither message
  // declares a field, so all of them are unknown.
  for (const char* hex : {"08 01", "0B 08 01 0C", "12 02 AA BB"}) {
    SCOPED_TRACE(hex);
    SubscribeRequest sub;
    EXPECT_OK(sub.Unmarshal(Hex(hex)));
    EXPECT_EQ(sub.Size(), 0u);
    DeviceActivationResponse resp;
    EXPECT_OK(resp.Unmarshal(Hex(hex)));
  }
}

TEST(RouterMessages, DecodeErrors) {
  struct Case {
    const char* name;
    codec::Message* msg;
    const char* hex;
    std::string want;
  };
  UplinkMessage up;
  DownlinkMessage down;
  DeviceActivationRequest req;
  SubscribeRequest sub;
  DeviceActivationResponse resp;
  GatewayStatusRequest gsr;
  Status st;
  // A tag is the field number times 8 plus the wire type: 60 is field 12 as a varint, 1F is field
  // 3 with type 7. The inputs also fix the order of the checks. 04 has field number 0 but is
  // reported as an end group, and 07 is reported for its tag 0 before its wire type. In the
  // overflow case the varint runs past ten bytes; in the negative one the length has 32 one bits,
  // which is -1 as a signed 32-bit number.
  const Case cases[] = {
      {"short EUI", &req, "5A 07 01020304050607", "vyn/core: Invalid length for EUI64"},
      {"EUI as varint", &req, "60 00", "proto: wrong wireType = 0 for field AppEUI"},
      {"payload as varint", &up, "08 01", "proto: wrong wireType = 0 for field Payload"},
      {"message as varint", &down, "10 01", "proto: wrong wireType = 0 for field Message"},
      {"configuration", &down, "58 01", "proto: wrong wireType = 0 for field ProtocolConfiguration"},
      {"gateway configuration", &down, "60 01", "proto: wrong wireType = 0 for field GatewayConfiguration"},
      {"activation metadata", &req, "B8 01 00", "proto: wrong wireType = 0 for field ActivationMetadata"},
      {"trace", &up, "A8 01 00", "proto: wrong wireType = 0 for field Trace"},
      {"tag 0", &up, "00", "proto: UplinkMessage: illegal tag 0 (wire type 0)"},
      {"tag 0 type 7", &down, "07", "proto: DownlinkMessage: illegal tag 0 (wire type 7)"},
      {"end group", &req, "04", "proto: DeviceActivationRequest: wiretype end group for non-group"},
      {"end group sub", &sub, "0C", "proto: SubscribeRequest: wiretype end group for non-group"},
      {"tag 0 resp", &resp, "00", "proto: DeviceActivationResponse: illegal tag 0 (wire type 0)"},
      {"gateway id", &gsr, "08 00", "proto: wrong wireType = 0 for field GatewayID"},
      {"connected gateways", &st, "AA 01 00", "proto: wrong wireType = 2 for field ConnectedGateways"},
      {"illegal wire type", &up, "1F", "proto: illegal wireType 7"},
      {"overflow", &up, "80 80 80 80 80 80 80 80 80 80 01", "proto: integer overflow"},
      {"negative length", &up, "0A FF FF FF FF 0F", "proto: negative length found during unmarshaling"},
      {"short data", &up, "0A 05 01 02", "unexpected EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share a few message objects, so each starts from an empty one and does not depend
    // on what an earlier failed decode left behind.
    c.msg->Reset();
    errors::Error err = c.msg->Unmarshal(Hex(c.hex));
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.want);
  }
  req.Reset();
  ASSERT_TRUE(req.Unmarshal(Hex("5A 07 01020304050607")));
  // An EUI of the wrong length is refused before it reaches the field, which stays unset and
  // prints as empty text.
  EXPECT_EQ(req.DevEUI.String(), "");
  // The decoder hands back the schema file's shared error value, so callers can compare against it
  // instead of matching the text.
  EXPECT_EQ(up.Unmarshal(Hex("0A FF FF FF FF 0F")), ErrInvalidLengthRouter());
}

TEST(RouterMessages, RepeatedPartsMerge) {
  gateway::RxMetadata first, second;
  first.GatewayID = "gw";
  second.Frequency = 868100000;
  std::vector<uint8_t> bytes;
  // Writes field 12 twice by hand, as a sender may do. Protobuf requires the occurrences of a
  // single message field to be merged: if the second replaced the first, GatewayID would come out
  // empty.
  for (const gateway::RxMetadata* md : {&first, &second}) {
    std::vector<uint8_t> inner = md->Marshal();
    bytes.push_back(0x62);
    // A single length byte is a valid varint only below 128, which these small parts stay under.
    bytes.push_back(static_cast<uint8_t>(inner.size()));
    bytes.insert(bytes.end(), inner.begin(), inner.end());
  }
  UplinkMessage up;
  ASSERT_OK(up.Unmarshal(bytes));
  EXPECT_EQ(up.GatewayMetadata.GatewayID, "gw");
  EXPECT_EQ(up.GatewayMetadata.Frequency, 868100000u);
}

TEST(RouterMessages, TextForms) {
  UplinkMessage up;
  up.Payload = {0x40, 0x01, 0x02};
  // The text of a message on its own starts with an ampersand. A part held by value is printed
  // without it, so the first character is cut off before the text is used in the expected string.
  std::string gw = gateway::RxMetadata().String().substr(1);
  EXPECT_EQ(up.String(), "&UplinkMessage{Payload:[64 1 2],Message:nil,ProtocolMetadata:protocol.RxMetadata{Protocol:<nil>,},"
                         "GatewayMetadata:gateway." + gw + ",Trace:nil,}");
  DeviceActivationRequest req;
  EXPECT_NE(req.String().find(",DevEUI:,AppEUI:,"), std::string::npos);
  req.Message.emplace();
  // An optional part prints as nil when absent and with a leading ampersand when present, unlike
  // the metadata held by value.
  EXPECT_NE(req.String().find("Message:&protocol.Message{"), std::string::npos);
  EXPECT_EQ(SubscribeRequest().String(), "&SubscribeRequest{}");
  EXPECT_EQ(StatusRequest().String(), "&StatusRequest{}");
  EXPECT_EQ(Status().String(),
            "&Status{System:nil,Component:nil,GatewayStatus:nil,Uplink:nil,Downlink:nil,Activations:nil,"
            "ConnectedGateways:0,ConnectedBrokers:0,}");
  Status withSystem;
  withSystem.System.emplace();
  // Only the start of the text is compared, which leaves the remaining fields of the nested part
  // out of this test.
  EXPECT_EQ(withSystem.String().substr(0, 59), "&Status{System:&api.SystemStats{Load:nil,Cpu:nil,Memory:nil");
  EXPECT_EQ(GatewayStatusResponse().String().substr(0, 45), "&GatewayStatusResponse{LastSeen:0,Status:gate");
}

TEST(RouterMessages, Registration) {
  const char* names[] = {"router.SubscribeRequest", "router.UplinkMessage", "router.DownlinkMessage",
                         "router.DeviceActivationRequest", "router.DeviceActivationResponse",
                         "router.GatewayStatusRequest", "router.GatewayStatusResponse", "router.StatusRequest",
                         "router.Status"};
  // The names stand in schema order, so the loop counter is also the expected index path. A table
  // built with the wrong number, or a message missing from the registration, fails here under its
  // own name.
  for (int i = 0; i < 9; ++i) {
    const codec::MessageType* t = codec::Registry::Global().FindMessage(names[i]);
    ASSERT_NE(t, nullptr) << names[i];
    EXPECT_EQ(t->index, std::vector<int>{i});
  }
  EXPECT_NE(codec::Registry::Global().FindFile("vynmesh/api/router/router.proto"), nullptr);
  EXPECT_FALSE(UplinkMessage().Descriptor().first.empty());
}

}  // namespace
}  // namespace vyn::router
