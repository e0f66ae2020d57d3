// The activation and status records of handler.proto: the Handler's answer
// to a join that the Broker forwards (`DeviceActivationResponse`: the join
// accept, how to send it and the session data) and the Handler's
// statistics (`StatusRequest`, `Status`) of the HandlerManager service.
// Records held by value (the downlink option, the activation metadata, the
// host and component figures) are always written, also when empty.
#pragma once

#include <cstdint>
#include <vector>

#include "api/broker/uplink.h"
#include "api/protocol/protocol.h"
#include "api/stats.h"
#include "api/trace/trace.h"
#include "api/validation.h"
#include "codec/fields.h"

namespace vyn::handler {

struct DeviceActivationResponse : codec::Record<DeviceActivationResponse>, api::Validator {
  std::vector<uint8_t> Payload;
  codec::Owned<protocol::Message> Message;
  broker::DownlinkOption DownlinkOption;
  protocol::ActivationMetadata ActivationMetadata;
  codec::Owned<trace::Trace> Trace;

  const std::vector<uint8_t>& GetPayload() const { return Payload; }
  protocol::Message* GetMessage() const { return Message.get(); }
  broker::DownlinkOption GetDownlinkOption() const { return DownlinkOption; }
  protocol::ActivationMetadata GetActivationMetadata() const { return ActivationMetadata; }
  trace::Trace* GetTrace() const { return Trace.get(); }
  // The downlink option, then the activation metadata, then the message
  // when present (its failure as ("Message", <text>)).
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

struct StatusRequest : codec::Record<StatusRequest> {
  static const codec::MessageType& Schema();
};

struct Status : codec::Record<Status> {
  api::SystemStats System;
  api::ComponentStats Component;
  codec::Owned<api::Rates> Uplink;
  codec::Owned<api::Rates> Downlink;
  codec::Owned<api::Rates> Activations;

  api::SystemStats GetSystem() const { return System; }
  api::ComponentStats GetComponent() const { return Component; }
  api::Rates* GetUplink() const { return Uplink.get(); }
  api::Rates* GetDownlink() const { return Downlink.get(); }
  api::Rates* GetActivations() const { return Activations.get(); }
  static const codec::MessageType& Schema();
};

}  // namespace vyn::handler
