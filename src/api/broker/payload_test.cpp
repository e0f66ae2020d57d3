// The payload conversion, the EUI getters, the response template and the
// validation rules of the broker records.
#include <gtest/gtest.h>

#include "api/broker/activation.h"
#include "api/broker/status.h"
#include "utils/errors/gtest.h"

namespace vyn::broker {
namespace {

namespace lw = protocol::lorawan;

// A data frame whose header carries the counter's low 16 bits.
std::vector<uint8_t> DataFrame(uint32_t counter) {
  lw::Message m;
  // For 70000 (0x11170) the encoded frame holds 0x1170, that is 4464; the tests below rely on this
  // loss.
  m.InitDownlink().FHDR.FCnt = counter;
  return m.PHYPayloadBytes();
}

std::vector<uint8_t> JoinRequestFrame() {
  lw::Message m;
  // The type in the header and the payload alternative are set separately here, and they have to
  // agree for the frame to decode as a join request.
  m.MHDR.MType = lw::MType::JOIN_REQUEST;
  m.MIC = {0, 0, 0, 0};
  m.Payload = lw::Message_JoinRequestPayload{};
  // std::get throws unless the alternative assigned on the line before is the active one, so the
  // order matters.
  std::get<lw::Message_JoinRequestPayload>(m.Payload).JoinRequestPayload.emplace();
  return m.PHYPayloadBytes();
}

lw::TxConfiguration& LoRaWANConfiguration(DownlinkOption& option) {
  // Assigning a new alternative drops earlier settings, so each call starts again from a default
  // configuration with FCnt 0 and valid rates. Tests use this to repair a configuration they broke
  // on purpose.
  option.ProtocolConfiguration.Protocol = protocol::TxConfiguration_LoRaWAN{};
  lw::TxConfiguration& config =
      std::get<protocol::TxConfiguration_LoRaWAN>(option.ProtocolConfiguration.Protocol).LoRaWAN.emplace();
  config.DataRate = "SF7BW125";
  config.CodingRate = "4/5";
  return config;
}

lw::Metadata& LoRaWANMetadata(protocol::RxMetadata& md) {
  // As with the transmit settings, a repeated call discards the old metadata, including its FCnt.
  // The assignment must come before std::get, which throws on another alternative.
  md.Protocol = protocol::RxMetadata_LoRaWAN{};
  lw::Metadata& metadata = std::get<protocol::RxMetadata_LoRaWAN>(md.Protocol).LoRaWAN.emplace();
  metadata.DataRate = "SF7BW125";
  metadata.CodingRate = "4/5";
  return metadata;
}

// Walks one record through the outcomes of decoding in order: skipped, failed, decoded, and
// skipped again because a Message exists. Each stage depends on the state the previous one left.
TEST(BrokerPayload, UnmarshalNeedsLoRaWANMetadata) {
  UplinkMessage up;
  up.Payload = DataFrame(1);
  ASSERT_OK(up.UnmarshalPayload());
  EXPECT_FALSE(up.Message);  // no LoRaWAN metadata: nothing to do

  LoRaWANMetadata(up.ProtocolMetadata);
  // Four bytes are one short of the minimum, which is a one-byte header plus a four-byte MIC.
  up.Payload = {1, 2, 3, 4};
  errors::Error err = up.UnmarshalPayload();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "lorawan: at least 5 bytes needed to decode PHYPayload");
  // A failed decode must not leave a half-built Message, since a present Message would make the
  // next call skip the new payload.
  EXPECT_FALSE(up.Message);

  up.Payload = DataFrame(7);
  ASSERT_OK(up.UnmarshalPayload());
  ASSERT_TRUE(up.Message);
  ASSERT_NE(up.Message->GetLoRaWAN()->GetMACPayload(), nullptr);
  EXPECT_EQ(up.Message->GetLoRaWAN()->GetMACPayload()->FHDR.FCnt, 7u);

  // A decoded message stays, whatever the payload holds later.
  up.Payload = {1};
  // One byte could not be decoded, so success here proves that the payload was not looked at.
  EXPECT_OK(up.UnmarshalPayload());

  ActivationChallengeRequest challenge;
  // No metadata was set and the payload is empty, yet this fails: challenges are decoded
  // unconditionally, unlike the uplink at the start of this test.
  err = challenge.UnmarshalPayload();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "lorawan: at least 5 bytes needed to decode PHYPayload");
}

TEST(BrokerPayload, FullFrameCounterFromTheSettings) {
  DownlinkMessage down;
  down.Payload = DataFrame(70000);  // the frame keeps 0x1170
  ASSERT_OK(down.UnmarshalPayload());
  EXPECT_FALSE(down.Message);  // no option: nothing to do

  // 70000 is 0x11170. The frame gives 0x1170 and the settings give the missing 0x10000, so the
  // decoded counter is whole again.
  LoRaWANConfiguration(down.DownlinkOption.emplace()).FCnt = 70000;
  ASSERT_OK(down.UnmarshalPayload());
  EXPECT_EQ(down.Message->GetLoRaWAN()->GetMACPayload()->FHDR.FCnt, 70000u);

  DownlinkMessage zero;
  zero.Payload = DataFrame(70000);
  // FCnt stays at its default 0, which adds no upper bits, so the counter remains 0x1170 (4464).
  LoRaWANConfiguration(zero.DownlinkOption.emplace());
  ASSERT_OK(zero.UnmarshalPayload());
  EXPECT_EQ(zero.Message->GetLoRaWAN()->GetMACPayload()->FHDR.FCnt, 0x1170u);

  DeduplicatedUplinkMessage join;
  join.Payload = JoinRequestFrame();
  // A counter is available, but a join request has no MACPayload to put it in. Decoding must still
  // succeed and leave the counter unused.
  LoRaWANMetadata(join.ProtocolMetadata).FCnt = 5;
  ASSERT_OK(join.UnmarshalPayload());
  EXPECT_NE(join.Message->GetLoRaWAN()->GetJoinRequestPayload(), nullptr);
  EXPECT_EQ(join.Message->GetLoRaWAN()->GetMACPayload(), nullptr);
}

TEST(BrokerPayload, Marshal) {
  DownlinkMessage down;
  down.Message.emplace().InitLoRaWAN().InitDownlink().FHDR.FCnt = 3;
  ASSERT_FALSE(down.MarshalPayload());
  // Payload started empty, so it was filled from the Message and matches the frame built directly
  // from the same counter.
  EXPECT_EQ(down.Payload, DataFrame(3));

  DownlinkMessage kept;
  kept.Payload = {9, 9};
  kept.Message.emplace().InitLoRaWAN().InitDownlink();
  // A payload that already has bytes wins over the Message: 9, 9 is kept although a valid downlink
  // could be encoded.
  ASSERT_FALSE(kept.MarshalPayload());
  EXPECT_EQ(kept.Payload, (std::vector<uint8_t>{9, 9}));

  ActivationChallengeResponse unset;
  // A Message with no protocol chosen is an error, in contrast to an absent Message, which is
  // simply skipped at the end of this test.
  unset.Message.emplace();
  errors::Error err = unset.MarshalPayload();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "No LoRaWAN message to marshal");
  EXPECT_TRUE(unset.Payload.empty());

  DeviceActivationResponse bare;
  // The protocol is chosen but the frame has no content, so this error comes from the LoRaWAN
  // encoder and not from the check for a missing LoRaWAN message.
  bare.Message.emplace().InitLoRaWAN();
  err = bare.MarshalPayload();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "lorawan: MACPayload should not be nil");

  UplinkMessage none;  // no message: nothing to do
  EXPECT_FALSE(none.MarshalPayload());
}

TEST(BrokerPayload, ResponseTemplate) {
  DeduplicatedUplinkMessage up;
  up.AppID = "";
  // The first call creates the template; the values set on it next are there to show which of them
  // survive a second call.
  DownlinkMessage& first = up.InitResponseTemplate();
  first.AppEUI = types::AppEUI({1, 1, 1, 1, 1, 1, 1, 1});
  first.DevEUI = types::DevEUI({2, 2, 2, 2, 2, 2, 2, 2});
  first.AppID = "old";
  first.Message->InitLoRaWAN();
  first.Payload = {5};
  DownlinkMessage& second = up.InitResponseTemplate();
  // The same address both times shows that the template is reused and not rebuilt.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(&second, up.ResponseTemplate.get());
  EXPECT_EQ(second.AppEUI, types::AppEUI({1, 1, 1, 1, 1, 1, 1, 1}));  // the uplink has none
  // The uplink's empty AppID replaced "old", because IDs are copied without a presence check.
  EXPECT_EQ(second.AppID, "");
  ASSERT_TRUE(second.Message);
  // The LoRaWAN message set after the first call is gone: the second call put a fresh Message in
  // its place.
  EXPECT_EQ(second.Message->GetLoRaWAN(), nullptr);
  EXPECT_EQ(second.Payload, (std::vector<uint8_t>{5}));

  up.DevEUI = types::DevEUI({3, 3, 3, 3, 3, 3, 3, 3});
  up.DevID = "dev";
  // Now that the uplink has a DevEUI, it overwrites the one set by hand on the template.
  up.InitResponseTemplate();
  EXPECT_EQ(up.ResponseTemplate->DevEUI, *up.DevEUI);
  EXPECT_EQ(up.ResponseTemplate->DevID, "dev");
}

// Maps success to an empty string, so a single comparison can check both the outcome and the text.
std::string TextOf(const errors::Error& err) { return err ? err.Text() : ""; }

// Repairs one field at a time, which pins the order of the checks: Identifier, GatewayID, then
// ProtocolConfiguration.
TEST(BrokerValidation, DownlinkOption) {
  DownlinkOption option;
  EXPECT_EQ(TextOf(option.Validate()), "Identifier not valid: can not be empty");
  option.Identifier = "x";
  EXPECT_EQ(TextOf(option.Validate()), "GatewayID not valid: can not be empty");
  option.GatewayID = "gw";
  errors::Error err = option.Validate();
  ASSERT_TRUE(err);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the text open.
  EXPECT_EQ(err.Text().rfind("Invalid ProtocolConfiguration: ", 0), 0u) << err.Text();
  // The helper first fills in valid rates, then CodingRate is blanked through the returned
  // reference, leaving it as the one bad value.
  LoRaWANConfiguration(option).CodingRate = "";
  EXPECT_EQ(TextOf(option.Validate()), "Invalid ProtocolConfiguration: CodingRate not valid: can not be empty");
  LoRaWANConfiguration(option);
  EXPECT_EQ(TextOf(option.Validate()), "");
}

TEST(BrokerValidation, Uplinks) {
  UplinkMessage up;
  errors::Error err = up.Validate();
  EXPECT_EQ(TextOf(err), "Invalid ProtocolMetadata: Protocol not valid: can not be empty");
  EXPECT_EQ(errors::GetErrType(err), "invalid argument");
  // The outer error adds the field name to the text; the cause still gives the inner text without
  // that prefix.
  ASSERT_TRUE(err.Cause());
  EXPECT_EQ(err.Cause().Text(), "Protocol not valid: can not be empty");

  up.ProtocolMetadata = protocol::RxMetadata();
  LoRaWANMetadata(up.ProtocolMetadata);
  EXPECT_EQ(TextOf(up.Validate()), "Invalid GatewayMetadata: GatewayID not valid: can not be empty");
  up.GatewayMetadata.GatewayID = "gw";
  EXPECT_EQ(TextOf(up.Validate()), "");
  // Message is optional, as the success just above shows, but once present it must itself be
  // valid.
  up.Message.emplace();
  EXPECT_EQ(TextOf(up.Validate()), "Message not valid: Protocol not valid: can not be empty");

  DeduplicatedUplinkMessage dedup;
  // Both IDs are wrong, and AppID is reported first. DownlinkMessage checks them the other way
  // round, as the Downlinks test shows.
  dedup.AppID = "App";
  dedup.DevID = "Dev";
  EXPECT_EQ(TextOf(dedup.Validate()).rfind("AppID not valid: has wrong format.", 0), 0u);
  dedup.AppID = "app";
  EXPECT_EQ(TextOf(dedup.Validate()).rfind("DevID not valid: has wrong format.", 0), 0u);
  dedup.DevID = "dev";
  LoRaWANMetadata(dedup.ProtocolMetadata);
  EXPECT_EQ(TextOf(dedup.Validate()), "");
  // An absent template passed just above; an empty one is validated as a downlink, whose first
  // complaint is DevID.
  dedup.ResponseTemplate.emplace();
  EXPECT_EQ(TextOf(dedup.Validate()), "ResponseTemplate not valid: DevID not valid: can not be empty");
}

TEST(BrokerValidation, Downlinks) {
  DownlinkMessage down;
  // With both IDs bad, DevID is the one reported.
  down.DevID = "Bad";
  down.AppID = "Bad";
  EXPECT_EQ(TextOf(down.Validate()).rfind("DevID not valid: has wrong format.", 0), 0u);
  down.DevID = "dev";
  down.AppID = "app";
  // A downlink must have its option, so absence is an error here, unlike the optional Message and
  // ResponseTemplate of uplinks.
  EXPECT_EQ(TextOf(down.Validate()), "DownlinkOption not valid: can not be empty");
  down.DownlinkOption.emplace().Identifier = "x";
  EXPECT_EQ(TextOf(down.Validate()), "Invalid DownlinkOption: GatewayID not valid: can not be empty");
}

TEST(BrokerValidation, Activations) {
  DeviceActivationRequest request;
  LoRaWANMetadata(request.ProtocolMetadata);
  request.GatewayMetadata.GatewayID = "gw";
  EXPECT_EQ(TextOf(request.Validate()), "ActivationMetadata not valid: can not be empty");
  // Being present is not enough: the wording changes from "not valid" for a missing record to
  // "Invalid" with the nested reason.
  request.ActivationMetadata.emplace();
  EXPECT_EQ(TextOf(request.Validate()), "Invalid ActivationMetadata: Protocol not valid: can not be empty");

  DeduplicatedDeviceActivationRequest dedup;
  EXPECT_EQ(TextOf(dedup.Validate()), "Invalid ProtocolMetadata: Protocol not valid: can not be empty");
  // An entirely empty challenge passes validation, although decoding its empty payload fails.
  EXPECT_EQ(TextOf(ActivationChallengeRequest().Validate()), "");
}

}  // namespace
}  // namespace vyn::broker
