// The traffic records: goldens, decoding particulars and errors, equality of
// the optional EUIs, text forms, registration, and the differential check
// against protoc's classes of the same broker.proto.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "api/broker/activation.h"
#include "api/broker/status.h"
#include "broker/broker.pb.h"
#include "codec/prototest/differential.h"
#include "codec/prototest/golden.h"
#include "codec/registry.h"
#include "utils/errors/gtest.h"

namespace vyn::broker {
namespace {

using prototest::Golden;
using prototest::Hex;
using prototest::Make;
using prototest::ToHex;

// Fields 11 and 12, each holding eight zero bytes: 5A is 11 * 8 + 2, 62 is 12 * 8 + 2, and 08 is
// the length.
const std::string kZeroEUIs = "5A080000000000000000" "62080000000000000000";

// Pins exact bytes, mainly to fix which fields are written at their default value. Directly
// embedded records and plain EUIs are written even when empty, while empty strings and lists, zero
// integers and absent owned records leave no bytes. A negative integer takes ten varint bytes,
// nine of them with the continuation bit set.
TEST(BrokerMessages, Goldens) {
  const std::vector<Golden> goldens = {
      {"empty DownlinkOption", Make<DownlinkOption>(), "2A003200"},
      {"empty UplinkMessage", Make<UplinkMessage>(), "AA0100B20100"},
      {"empty DownlinkMessage", Make<DownlinkMessage>(), kZeroEUIs},
      {"SubscribeRequest", Make<SubscribeRequest>(), ""},
      {"negative deadline", Make<DownlinkOption>([](auto& o) { o.Deadline = -1; }),
       "20FFFFFFFFFFFFFFFFFF012A003200"},
      {"uplink with a zero DevEUI", Make<UplinkMessage>([](auto& u) { u.DevEUI.emplace(); }),
       "5A080000000000000000AA0100B20100"},
      {"empty DeviceActivationResponse", Make<DeviceActivationResponse>(), ""},
      {"empty DeduplicatedUplinkMessage", Make<DeduplicatedUplinkMessage>(), "AA0100"},
      {"empty DeviceActivationRequest", Make<DeviceActivationRequest>(), kZeroEUIs + "AA0100B20100"},
      {"empty DeduplicatedDeviceActivationRequest", Make<DeduplicatedDeviceActivationRequest>(),
       kZeroEUIs + "AA0100"},
      {"deduplicated uplink", Make<DeduplicatedUplinkMessage>([](auto& u) {
         u.DevEUI = types::DevEUI({0x00, 0x04, 0xA3, 0x0B, 0x00, 0x1C, 0x05, 0x30});
         u.AppID = "app";
         // Each empty element still gets its own B2 01 00 in the output, so two elements give two
         // such entries.
         u.GatewayMetadata.resize(2);
         // Field 23 as a varint has the tag 23 * 8 = 184, written B8 01, and the value 05 follows.
         u.ServerTime = 5;
       }),
       "5A080004A30B001C05306A03617070AA0100B20100B20100B80105"},
      {"negative server time", Make<DeduplicatedUplinkMessage>([](auto& u) { u.ServerTime = -1; }),
       "AA0100B801FFFFFFFFFFFFFFFFFF01"},
      {"activation server time", Make<DeduplicatedDeviceActivationRequest>([](auto& r) { r.ServerTime = 1; }),
       kZeroEUIs + "AA0100C00101"},
      {"empty ActivationChallengeRequest", Make<ActivationChallengeRequest>(), kZeroEUIs},
      {"empty ActivationChallengeResponse", Make<ActivationChallengeResponse>(), ""},
      {"present empty message", Make<ActivationChallengeResponse>([](auto& r) { r.Message.emplace(); }), "1200"},
      {"empty ApplicationHandlerRegistration", Make<ApplicationHandlerRegistration>(), ""},
  };
  prototest::ExpectGoldens(goldens);
}

// An optional EUI is absent, present and zero, or present with a value. Equal tells the first two
// apart in both directions, while the getters return zero for both.
TEST(BrokerMessages, OptionalEUIsHaveThreeStates) {
  UplinkMessage absent, zero;
  zero.DevEUI.emplace();
  EXPECT_FALSE(absent.Equal(zero));
  EXPECT_FALSE(zero.Equal(absent));
  UplinkMessage decoded;
  // Presence survives the wire: the zero EUI is written as eight zero bytes, and reading them
  // attaches an EUI again.
  ASSERT_OK(decoded.Unmarshal(zero.Marshal()));
  EXPECT_TRUE(decoded.DevEUI.has_value());
  EXPECT_EQ(decoded.GetDevEUI(), types::DevEUI());
  EXPECT_EQ(absent.GetAppEUI(), types::AppEUI());

  DeduplicatedUplinkMessage a, b;
  b.DevEUI.emplace();
  EXPECT_FALSE(a.Equal(b));
  EXPECT_FALSE(b.Equal(a));
}

TEST(BrokerMessages, Decoding) {
  DownlinkMessage down;
  // Empty input is valid and leaves both plain EUIs at zero, so they are still written back.
  ASSERT_OK(down.Unmarshal({}));
  EXPECT_EQ(ToHex(down.Marshal()), kZeroEUIs);

  // An empty list element still becomes one record, written again in full.
  UplinkMessage up;
  // FA 01 is the tag of field 31 and 00 its length. Written again, the element takes four bytes,
  // because an empty DownlinkOption writes its two configurations as 2A 00 32 00.
  ASSERT_OK(up.Unmarshal(Hex("FA 01 00")));
  ASSERT_EQ(up.DownlinkOptions.size(), 1u);
  EXPECT_EQ(ToHex(up.Marshal()), "AA0100B20100FA01042A003200");

  // A held record decodes onto the one there: a zero-length second
  // occurrence keeps the first one's LoRaWAN member.
  DownlinkOption option;
  ASSERT_OK(option.Unmarshal(Hex("2A 02 0A 00 2A 00")));
  EXPECT_NE(option.ProtocolConfiguration.GetLoRaWAN(), nullptr);

  // Response templates merge, EUIs are replaced.
  DeduplicatedUplinkMessage dedup;
  // The first template carries only the AppID (6A) and the second only the DevID (72), so finding
  // both afterwards proves the merge. Of the two DevEUIs, the later one wins.
  ASSERT_OK(dedup.Unmarshal(Hex("FA 01 05 6A 03 61 70 70 FA 01 05 72 03 64 65 76"
                                   "5A 08 01 00 00 00 00 00 00 00 5A 08 02 00 00 00 00 00 00 00")));
  ASSERT_TRUE(dedup.ResponseTemplate);
  EXPECT_EQ(dedup.ResponseTemplate->AppID, "app");
  EXPECT_EQ(dedup.ResponseTemplate->DevID, "dev");
  EXPECT_EQ(dedup.DevEUI->String(), "0200000000000000");

  // Field 21 of a response is its trace.
  DeviceActivationResponse response;
  // In the uplink and the request records the same number 21 is the protocol metadata, so the tag
  // AA 01 means something else there.
  ASSERT_OK(response.Unmarshal(Hex("AA 01 00")));
  EXPECT_TRUE(response.Trace);

  // Unknown fields, also the numbers of a sibling class, are dropped.
  DeviceActivationRequest request;
  // The input is field 13 as a string, field 24 as a varint, and a group: 2B opens group 5, 08 01
  // is a field inside it, and 2C closes it. The first two are AppID and ServerTime in the
  // deduplicated request.
  ASSERT_OK(request.Unmarshal(Hex("6A 01 61 C0 01 05 2B 08 01 2C")));
  EXPECT_TRUE(request.Equal(DeviceActivationRequest()));
}

// One failing input: `make` gives the record to decode into, `hex` the input, `text` the complete
// error text expected, and `name` the label shown when the row fails.
struct DecodeError {
  std::string name;
  std::function<std::unique_ptr<codec::Message>()> make;
  std::string hex;
  std::string text;
};

// The low three bits of a tag are the wire type, so 1A is field 3 with type 2, which does not fit
// the integer Score. Wire type errors name the field, while illegal tags and stray group ends name
// the message. In a nested failure that is the inner record, RxMetadata, not the uplink around it.
TEST(BrokerMessages, DecodeErrors) {
  const std::string eui = "vyn/core: Invalid length for EUI64";
  const std::vector<DecodeError> cases = {
      {"short DevEUI", Make<UplinkMessage>(), "5A 07 00 00 00 00 00 00 00", eui},
      {"long AppEUI", Make<DeviceActivationRequest>(), "62 09 00 00 00 00 00 00 00 00 00", eui},
      {"short challenge EUI", Make<ActivationChallengeRequest>(), "5A 07 00 00 00 00 00 00 00", eui},
      {"gateway metadata as varint", Make<UplinkMessage>(), "B0 01 00",
       "proto: wrong wireType = 0 for field GatewayMetadata"},
      {"downlink tag zero", Make<DownlinkMessage>(), "00", "proto: DownlinkMessage: illegal tag 0 (wire type 0)"},
      {"subscribe tag zero", Make<SubscribeRequest>(), "00", "proto: SubscribeRequest: illegal tag 0 (wire type 0)"},
      {"subscribe end group", Make<SubscribeRequest>(), "04",
       "proto: SubscribeRequest: wiretype end group for non-group"},
      {"score as bytes", Make<DownlinkOption>(), "1A 00", "proto: wrong wireType = 2 for field Score"},
      {"activation metadata as varint", Make<DeduplicatedDeviceActivationRequest>(), "B8 01 00",
       "proto: wrong wireType = 0 for field ActivationMetadata"},
      {"server time as bytes", Make<DeduplicatedUplinkMessage>(), "BA 01 00",
       "proto: wrong wireType = 2 for field ServerTime"},
      {"response end group", Make<DeviceActivationResponse>(), "0C",
       "proto: DeviceActivationResponse: wiretype end group for non-group"},
      {"nested failure", Make<UplinkMessage>(), "AA 01 01 00", "proto: RxMetadata: illegal tag 0 (wire type 0)"},
      {"length past the end", Make<UplinkMessage>(), "0A 05 01", "unexpected EOF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors::Error err = c.make()->Unmarshal(Hex(c.hex));
    // Stops the test here, because the error text below means nothing when decoding succeeded.
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.text);
  }
  // The length FF FF FF FF 0F is the varint 4294967295. It gives the invalid-length error, unlike
  // the merely too long 0A 05 01 above, which reads as an unexpected EOF.
  EXPECT_EQ(UplinkMessage().Unmarshal(Hex("0A FF FF FF FF 0F")), ErrInvalidLengthBroker());

  // After an EUI length error the EUI is zero; an optional one stays
  // attached.
  DeviceActivationRequest request;
  // Starting from a nonzero EUI shows that the zero found afterwards comes from the failed decode
  // and not from the initial state.
  request.DevEUI = types::DevEUI({1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_TRUE(request.Unmarshal(Hex("5A 07 01 01 01 01 01 01 01")));
  EXPECT_EQ(request.DevEUI, types::DevEUI());
  DeduplicatedUplinkMessage dedup;
  EXPECT_TRUE(dedup.Unmarshal(Hex("5A 09 01 01 01 01 01 01 01 01 01")));
  ASSERT_TRUE(dedup.DevEUI.has_value());
  EXPECT_EQ(*dedup.DevEUI, types::DevEUI());
}

// Missing values print in different ways: an absent owned record as nil, an absent optional EUI as
// <nil>, and a plain zero EUI as nothing after its colon.
TEST(BrokerMessages, TextForms) {
  EXPECT_EQ(DeduplicatedUplinkMessage().String(),
            "&DeduplicatedUplinkMessage{Payload:[],Message:nil,DevEUI:<nil>,AppEUI:<nil>,AppID:,DevID:,"
            "ProtocolMetadata:protocol.RxMetadata{Protocol:<nil>,},GatewayMetadata:[]*RxMetadata{},"
            "ServerTime:0,ResponseTemplate:nil,Trace:nil,}");
  DownlinkMessage down;
  down.Payload = {1, 2, 255};
  down.DevEUI = types::DevEUI({0x00, 0x04, 0xA3, 0x0B, 0x00, 0x1C, 0x05, 0x30});
  down.Message.emplace();
  down.Trace.emplace().Event = "send";
  down.DownlinkOption.emplace().Score = 3;
  std::string text = down.String();
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix check.
  // It stops inside the gateway configuration, whose fields are left unchecked.
  EXPECT_EQ(text.rfind("&DownlinkMessage{Payload:[1 2 255],Message:&protocol.Message{Protocol:<nil>,},"
                       "DevEUI:0004A30B001C0530,AppEUI:,AppID:,DevID:,DownlinkOption:&DownlinkOption{Identifier:,"
                       "GatewayID:,Score:3,Deadline:0,ProtocolConfiguration:protocol.TxConfiguration{Protocol:<nil>,},"
                       "GatewayConfiguration:gateway.TxConfiguration{",
                       0),
            0u)
      << text;
  // The first brace closes the gateway configuration and the second the DownlinkOption, so the
  // trace follows as a field of the message itself.
  EXPECT_NE(text.find("},},Trace:&trace.Trace{"), std::string::npos) << text;

  UplinkMessage up;
  up.DownlinkOptions.resize(1);
  up.GatewayMetadata.GatewayID = "gw";
  text = up.String();
  EXPECT_NE(text.find("DevEUI:<nil>,AppEUI:<nil>,"), std::string::npos) << text;
  EXPECT_NE(text.find("GatewayMetadata:gateway.RxMetadata{GatewayID:gw,"), std::string::npos) << text;
  EXPECT_NE(text.find("DownlinkOptions:[]*DownlinkOption{&DownlinkOption{Identifier:,"), std::string::npos) << text;

  DeviceActivationRequest request;
  request.ActivationMetadata.emplace();
  text = request.String();
  EXPECT_NE(text.find("ActivationMetadata:&protocol.ActivationMetadata{Protocol:<nil>,},"), std::string::npos)
      << text;
  DeduplicatedUplinkMessage dedup;
  dedup.GatewayMetadata.resize(1);
  // The elements are stored by value but print with a leading &, as the field's pointer_elements
  // option asks.
  EXPECT_NE(dedup.String().find("GatewayMetadata:[]*RxMetadata{&gateway.RxMetadata{GatewayID:,"), std::string::npos)
      << dedup.String();
  EXPECT_EQ(ActivationChallengeResponse().String(), "&ActivationChallengeResponse{Payload:[],Message:nil,}");
}

// The order of `names` matters: a name's place in the list is the index expected both in our
// descriptor and in protoc's file. A new message belongs at the place it has in the proto file.
TEST(BrokerMessages, Registered) {
  const auto& registry = codec::Registry::Global();
  const std::vector<std::string> names = {
      "broker.DownlinkOption", "broker.UplinkMessage", "broker.DownlinkMessage",
      "broker.DeviceActivationResponse", "broker.DeduplicatedUplinkMessage", "broker.DeviceActivationRequest",
      "broker.DeduplicatedDeviceActivationRequest", "broker.ActivationChallengeRequest",
      "broker.ActivationChallengeResponse", "broker.SubscribeRequest", "broker.StatusRequest", "broker.Status",
      "broker.ApplicationHandlerRegistration"};
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const codec::MessageType* t = registry.FindMessage(names[i]);
    ASSERT_NE(t, nullptr);
    // The descriptor's second part is a path of indices, which for these messages holds a single
    // number.
    EXPECT_EQ(t->make()->Descriptor().second, std::vector<int>{static_cast<int>(i)});
    // Our index is protoc's position of the message in the file.
    const auto* d = ::broker::DownlinkOption::descriptor()->file()->message_type(static_cast<int>(i));
    EXPECT_EQ(d->full_name(), names[i]);
  }
  EXPECT_FALSE(Status().Descriptor().first.empty());
  const auto* file = ::broker::Status::descriptor()->file();
  // Must hold before the services are fetched by index below.
  ASSERT_EQ(file->service_count(), 2);
  EXPECT_EQ(file->service(0)->full_name(), "broker.Broker");
  EXPECT_EQ(file->service(1)->method(1)->full_name(), "broker.BrokerManager.GetStatus");
}

}  // namespace
}  // namespace vyn::broker
