// The traffic between Routers, the Broker and Handlers: one received frame
// (`UplinkMessage`), one frame to send (`DownlinkMessage`) and one way of
// sending a downlink (`DownlinkOption`). Each frame travels as raw bytes
// (`Payload`) and, where known, decoded (`Message`); payload.h converts one
// form into the other. The records have the codec's operations (Size,
// Marshal, Unmarshal, Equal, String, Reset, Descriptor) from
// `codec::Message`, and `Validate` (validation.cpp).
//
//   broker::DownlinkMessage d;   // EUIs always present, all zero
//   d.Marshal().size() == 20
//   broker::UplinkMessage u;     // EUIs absent until set
//   u.DevEUI.emplace();          // now written: 5A 08 00 ... 00
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/broker/schema.h"
#include "api/gateway/gateway.h"
#include "api/protocol/protocol.h"
#include "api/trace/trace.h"
#include "api/validation.h"
#include "codec/fields.h"
#include "core/types/identifiers.h"

namespace vyn::broker {

struct DownlinkOption : codec::Record<DownlinkOption>, api::Validator {
  std::string Identifier;
  std::string GatewayID;
  uint32_t Score = 0;
  int64_t Deadline = 0;
  protocol::TxConfiguration ProtocolConfiguration;
  gateway::TxConfiguration GatewayConfiguration;

  const std::string& GetIdentifier() const { return Identifier; }
  const std::string& GetGatewayID() const { return GatewayID; }
  uint32_t GetScore() const { return Score; }
  int64_t GetDeadline() const { return Deadline; }
  protocol::TxConfiguration GetProtocolConfiguration() const { return ProtocolConfiguration; }
  gateway::TxConfiguration GetGatewayConfiguration() const { return GatewayConfiguration; }

  // Identifier and GatewayID non-empty, then both transmit settings valid.
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

struct UplinkMessage : codec::Record<UplinkMessage>, api::Validator {
  std::vector<uint8_t> Payload;
  codec::Owned<protocol::Message> Message;
  std::optional<types::DevEUI> DevEUI;
  std::optional<types::AppEUI> AppEUI;
  std::string AppID;
  std::string DevID;
  protocol::RxMetadata ProtocolMetadata;
  gateway::RxMetadata GatewayMetadata;
  std::vector<DownlinkOption> DownlinkOptions;
  codec::Owned<trace::Trace> Trace;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  protocol::Message* GetMessage() const { return Message.get(); }
  const std::string& GetAppID() const { return AppID; }
  const std::string& GetDevID() const { return DevID; }
  protocol::RxMetadata GetProtocolMetadata() const { return ProtocolMetadata; }
  gateway::RxMetadata GetGatewayMetadata() const { return GatewayMetadata; }
  const std::vector<DownlinkOption>& GetDownlinkOptions() const { return DownlinkOptions; }
  trace::Trace* GetTrace() const { return Trace.get(); }
  // The EUI, all zero when absent.
  types::DevEUI GetDevEUI() const { return DevEUI.value_or(types::DevEUI()); }
  types::AppEUI GetAppEUI() const { return AppEUI.value_or(types::AppEUI()); }

  // Both metadata records valid, then the message when present.
  errors::Error Validate() const override;
  // payload.cpp: fills Message from Payload when the protocol metadata
  // holds LoRaWAN data; the frame codec's error otherwise.
  errors::Error UnmarshalPayload();
  // Fills Payload from Message when Payload is empty; "No LoRaWAN message
  // to marshal" or the frame codec's error.
  errors::Error MarshalPayload();
  static const codec::MessageType& Schema();
};

struct DownlinkMessage : codec::Record<DownlinkMessage>, api::Validator {
  std::vector<uint8_t> Payload;
  codec::Owned<protocol::Message> Message;
  types::DevEUI DevEUI;
  types::AppEUI AppEUI;
  std::string AppID;
  std::string DevID;
  codec::Owned<broker::DownlinkOption> DownlinkOption;
  codec::Owned<trace::Trace> Trace;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  protocol::Message* GetMessage() const { return Message.get(); }
  const std::string& GetAppID() const { return AppID; }
  const std::string& GetDevID() const { return DevID; }
  broker::DownlinkOption* GetDownlinkOption() const { return DownlinkOption.get(); }
  trace::Trace* GetTrace() const { return Trace.get(); }
  types::DevEUI GetDevEUI() const { return DevEUI; }
  types::AppEUI GetAppEUI() const { return AppEUI; }

  // Valid DevID and AppID, a valid DownlinkOption, then the message when
  // present.
  errors::Error Validate() const override;
  // payload.cpp: fills Message from Payload when the option's protocol
  // configuration holds LoRaWAN data, and restores the full frame counter
  // of that configuration.
  errors::Error UnmarshalPayload();
  errors::Error MarshalPayload();
  static const codec::MessageType& Schema();
};

}  // namespace vyn::broker
