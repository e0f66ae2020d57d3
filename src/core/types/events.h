// Event names of applications and devices, and the record each event
// carries:
//
//   EventType("down/acks").Data()  -> an empty DownlinkEventData
//   EventType("create").Data()     -> nothing
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/types/records.h"

namespace vyn::types {

using EventData = std::variant<ErrorEventData, ActivationEventData, DownlinkEventData>;

class EventType {
 public:
  EventType() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): event names are written as texts.
  EventType(std::string name) : name_(std::move(name)) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  EventType(const char* name) : name_(name) {}

  const std::string& String() const { return name_; }
  // A new, empty record of the kind this event carries, or nothing for the
  // events that carry none ("create", "update", "delete" and unknown names).
  std::optional<EventData> Data() const;

  friend bool operator==(const EventType&, const EventType&) = default;

 private:
  std::string name_;
};

}  // namespace vyn::types
