/*
 * Maps an event name to an empty record of the type that the event carries. Data looks the name up
 * in a constant table and switches on the kind found there; a name that is not in the table gives
 * nothing.
 */
#include "core/types/events.h"

#include <array>
#include <string_view>

namespace vyn::types {
namespace {

enum class Kind { Error, Downlink, Activation };
struct Event {
  std::string_view name;
  Kind kind;
};
constexpr std::array<Event, 7> kEvents{{
    {"up/errors", Kind::Error},
    {"down/scheduled", Kind::Downlink},
    {"down/sent", Kind::Downlink},
    {"down/errors", Kind::Downlink},
    {"down/acks", Kind::Downlink},
    {"activations", Kind::Activation},
    {"activations/errors", Kind::Activation},
}};

}  // namespace

std::optional<EventData> EventType::Data() const {
  for (const Event& event : kEvents) {
    // Names must match whole, so "activations" does not also catch "activations/errors".
    if (event.name != name_) continue;
    switch (event.kind) {
      case Kind::Error: return ErrorEventData{};
      case Kind::Downlink: return DownlinkEventData{};
      case Kind::Activation: return ActivationEventData{};
    }
  }
  return std::nullopt;
}

}  // namespace vyn::types
