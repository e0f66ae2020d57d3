// An uplink and a join request on their way through the Broker: the
// deduplicated uplink that a Handler receives (`DeduplicatedUplinkMessage`),
// a join request as one gateway heard it (`DeviceActivationRequest`), the
// same after deduplication (`DeduplicatedDeviceActivationRequest`) and the
// answer to an activation (`DeviceActivationResponse`). The records have the
// codec's operations from `codec::Message`; payload.cpp adds the payload
// conversion, validation.cpp the rules.
//
//   broker::DeduplicatedUplinkMessage up;
//   up.Marshal() == {0xAA, 0x01, 0x00}     // only the protocol metadata
//   broker::DownlinkMessage& reply = up.InitResponseTemplate();
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/broker/uplink.h"

namespace vyn::broker {

struct DeviceActivationResponse : codec::Record<DeviceActivationResponse> {
  std::vector<uint8_t> Payload;
  codec::Owned<protocol::Message> Message;
  codec::Owned<broker::DownlinkOption> DownlinkOption;
  codec::Owned<trace::Trace> Trace;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  protocol::Message* GetMessage() const { return Message.get(); }
  broker::DownlinkOption* GetDownlinkOption() const { return DownlinkOption.get(); }
  trace::Trace* GetTrace() const { return Trace.get(); }

  // payload.cpp: the conversion of the join-accept frame, decoded when the
  // option's protocol configuration holds LoRaWAN data.
  errors::Error UnmarshalPayload();
  errors::Error MarshalPayload();
  static const codec::MessageType& Schema();
};

struct DeduplicatedUplinkMessage : codec::Record<DeduplicatedUplinkMessage>, api::Validator {
  std::vector<uint8_t> Payload;
  codec::Owned<protocol::Message> Message;
  std::optional<types::DevEUI> DevEUI;
  std::optional<types::AppEUI> AppEUI;
  std::string AppID;
  std::string DevID;
  protocol::RxMetadata ProtocolMetadata;
  std::vector<gateway::RxMetadata> GatewayMetadata;  // one per receiving gateway
  int64_t ServerTime = 0;
  codec::Owned<DownlinkMessage> ResponseTemplate;
  codec::Owned<trace::Trace> Trace;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  protocol::Message* GetMessage() const { return Message.get(); }
  const std::string& GetAppID() const { return AppID; }
  const std::string& GetDevID() const { return DevID; }
  protocol::RxMetadata GetProtocolMetadata() const { return ProtocolMetadata; }
  const std::vector<gateway::RxMetadata>& GetGatewayMetadata() const { return GatewayMetadata; }
  int64_t GetServerTime() const { return ServerTime; }
  DownlinkMessage* GetResponseTemplate() const { return ResponseTemplate.get(); }
  trace::Trace* GetTrace() const { return Trace.get(); }
  // The EUI, all zero when absent.
  types::DevEUI GetDevEUI() const { return DevEUI.value_or(types::DevEUI()); }
  types::AppEUI GetAppEUI() const { return AppEUI.value_or(types::AppEUI()); }

  // Valid AppID and DevID, valid protocol metadata, then the template and
  // the message when present.
  errors::Error Validate() const override;
  // payload.cpp: decodes when the protocol metadata holds LoRaWAN data and
  // restores the full frame counter of that metadata.
  errors::Error UnmarshalPayload();
  errors::Error MarshalPayload();
  // The response template, made when absent, with a new empty Message, the
  // uplink's EUIs (where present) and its AppID and DevID; the returned
  // record is the one ResponseTemplate holds.
  DownlinkMessage& InitResponseTemplate();
  static const codec::MessageType& Schema();
};

struct DeviceActivationRequest : codec::Record<DeviceActivationRequest>, api::Validator {
  std::vector<uint8_t> Payload;
  codec::Owned<protocol::Message> Message;
  types::DevEUI DevEUI;
  types::AppEUI AppEUI;
  protocol::RxMetadata ProtocolMetadata;
  gateway::RxMetadata GatewayMetadata;
  codec::Owned<protocol::ActivationMetadata> ActivationMetadata;
  std::vector<DownlinkOption> DownlinkOptions;
  codec::Owned<trace::Trace> Trace;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  protocol::Message* GetMessage() const { return Message.get(); }
  protocol::RxMetadata GetProtocolMetadata() const { return ProtocolMetadata; }
  gateway::RxMetadata GetGatewayMetadata() const { return GatewayMetadata; }
  protocol::ActivationMetadata* GetActivationMetadata() const { return ActivationMetadata.get(); }
  const std::vector<broker::DownlinkOption>& GetDownlinkOptions() const { return DownlinkOptions; }
  trace::Trace* GetTrace() const { return Trace.get(); }
  types::DevEUI GetDevEUI() const { return DevEUI; }
  types::AppEUI GetAppEUI() const { return AppEUI; }

  // Both metadata records valid, activation metadata present and valid,
  // then the message when present.
  errors::Error Validate() const override;
  errors::Error UnmarshalPayload();
  errors::Error MarshalPayload();
  static const codec::MessageType& Schema();
};

struct DeduplicatedDeviceActivationRequest : codec::Record<DeduplicatedDeviceActivationRequest>, api::Validator {
  std::vector<uint8_t> Payload;
  codec::Owned<protocol::Message> Message;
  types::DevEUI DevEUI;
  types::AppEUI AppEUI;
  std::string AppID;
  std::string DevID;
  protocol::RxMetadata ProtocolMetadata;
  std::vector<gateway::RxMetadata> GatewayMetadata;
  codec::Owned<protocol::ActivationMetadata> ActivationMetadata;
  int64_t ServerTime = 0;
  codec::Owned<DeviceActivationResponse> ResponseTemplate;
  codec::Owned<trace::Trace> Trace;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  protocol::Message* GetMessage() const { return Message.get(); }
  const std::string& GetAppID() const { return AppID; }
  const std::string& GetDevID() const { return DevID; }
  protocol::RxMetadata GetProtocolMetadata() const { return ProtocolMetadata; }
  const std::vector<gateway::RxMetadata>& GetGatewayMetadata() const { return GatewayMetadata; }
  protocol::ActivationMetadata* GetActivationMetadata() const { return ActivationMetadata.get(); }
  int64_t GetServerTime() const { return ServerTime; }
  DeviceActivationResponse* GetResponseTemplate() const { return ResponseTemplate.get(); }
  trace::Trace* GetTrace() const { return Trace.get(); }
  types::DevEUI GetDevEUI() const { return DevEUI; }
  types::AppEUI GetAppEUI() const { return AppEUI; }

  // Valid protocol metadata, then the message when present.
  errors::Error Validate() const override;
  errors::Error UnmarshalPayload();
  errors::Error MarshalPayload();
  static const codec::MessageType& Schema();
};

// The frame of an activation challenge, raw and decoded, with the device's
// identifiers; the request of the Handler's ActivationChallenge.
struct ActivationChallengeRequest : codec::Record<ActivationChallengeRequest>, api::Validator {
  std::vector<uint8_t> Payload;
  codec::Owned<protocol::Message> Message;
  types::DevEUI DevEUI;
  types::AppEUI AppEUI;
  std::string AppID;
  std::string DevID;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  protocol::Message* GetMessage() const { return Message.get(); }
  const std::string& GetAppID() const { return AppID; }
  const std::string& GetDevID() const { return DevID; }
  types::DevEUI GetDevEUI() const { return DevEUI; }
  types::AppEUI GetAppEUI() const { return AppEUI; }

  // Every request passes.
  errors::Error Validate() const override { return {}; }
  // payload.cpp: always decodes the payload when Message is absent.
  errors::Error UnmarshalPayload();
  errors::Error MarshalPayload();
  static const codec::MessageType& Schema();
};

struct ActivationChallengeResponse : codec::Record<ActivationChallengeResponse> {
  std::vector<uint8_t> Payload;
  codec::Owned<protocol::Message> Message;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  protocol::Message* GetMessage() const { return Message.get(); }

  errors::Error UnmarshalPayload();
  errors::Error MarshalPayload();
  static const codec::MessageType& Schema();
};

}  // namespace vyn::broker
