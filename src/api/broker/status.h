// The Broker's management messages: the status report a Broker gives
// (`Status`, asked with the empty `StatusRequest`), the pairing of an
// application with the Handler that serves it, and the empty request with
// which a Handler subscribes to its uplinks. The records have the codec's
// operations (Size, Marshal, Unmarshal, Equal, String, Reset, Descriptor)
// from `codec::Message`.
//
//   broker::Status s;
//   s.Marshal() == {0x0A, 0x00, 0x12, 0x00}   // System and Component always
//   s.Uplink.emplace();                        // + 0x5A 0x00
#pragma once

#include <cstdint>
#include <string>

#include "api/broker/schema.h"
#include "api/stats.h"
#include "api/validation.h"
#include "codec/fields.h"

namespace vyn::broker {

// The request of Subscribe; carries nothing.
struct SubscribeRequest : codec::Record<SubscribeRequest> {
  static const codec::MessageType& Schema();
};

// The request of GetStatus; carries nothing.
struct StatusRequest : codec::Record<StatusRequest> {
  static const codec::MessageType& Schema();
};

struct Status : codec::Record<Status> {
  api::SystemStats System;
  api::ComponentStats Component;
  codec::Owned<api::Rates> Uplink;
  codec::Owned<api::Rates> UplinkUnique;
  codec::Owned<api::Rates> Downlink;
  codec::Owned<api::Rates> Activations;
  codec::Owned<api::Rates> ActivationsUnique;
  codec::Owned<api::Percentiles> Deduplication;
  uint32_t ConnectedRouters = 0;
  uint32_t ConnectedHandlers = 0;

  // Copies of the held records.
  api::SystemStats GetSystem() const { return System; }
  api::ComponentStats GetComponent() const { return Component; }
  // The statistics records, or null when absent.
  const api::Rates* GetUplink() const { return Uplink.get(); }
  const api::Rates* GetUplinkUnique() const { return UplinkUnique.get(); }
  const api::Rates* GetDownlink() const { return Downlink.get(); }
  const api::Rates* GetActivations() const { return Activations.get(); }
  const api::Rates* GetActivationsUnique() const { return ActivationsUnique.get(); }
  const api::Percentiles* GetDeduplication() const { return Deduplication.get(); }
  uint32_t GetConnectedRouters() const { return ConnectedRouters; }
  uint32_t GetConnectedHandlers() const { return ConnectedHandlers; }
  static const codec::MessageType& Schema();
};

struct ApplicationHandlerRegistration : codec::Record<ApplicationHandlerRegistration>, api::Validator {
  std::string AppID;
  std::string HandlerID;

  const std::string& GetAppID() const { return AppID; }
  const std::string& GetHandlerID() const { return HandlerID; }
  // AppID must be a valid ID ("AppID"); HandlerID only non-empty
  // ("HandlerID"), as Handler IDs predate the ID format. The first failure
  // as an invalid-argument error, or no error.
  errors::Error Validate() const override;
  static const codec::MessageType& Schema();
};

}  // namespace vyn::broker
