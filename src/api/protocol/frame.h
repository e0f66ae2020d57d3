// The two forms of a carried frame: the bytes as sent on air (a record's
// `Payload`) and the same frame decoded into a LoRaWAN protocol `Message`
// (its `Message`). The traffic records of the Router and the Broker convert
// between them on demand through these functions; a failing conversion
// leaves the record as it was.
//
//   errors::Error UplinkMessage::UnmarshalPayload() {
//     const auto* lorawan = ProtocolMetadata.GetLoRaWAN();
//     return protocol::UnmarshalFrame(*this, lorawan != nullptr, lorawan ? lorawan->FCnt : 0);
//   }
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "api/protocol/protocol.h"
#include "utils/errors/result.h"

namespace vyn::protocol {

// The frame decoded and wrapped as a LoRaWAN message, or the frame codec's
// error unchanged. A data frame carries only the low 16 bits of its
// counter, so a non-zero `full_fcnt` (the full one from the metadata)
// replaces the decoded one.
Result<Message> MessageFromFrame(std::span<const uint8_t> frame, uint32_t full_fcnt = 0);

// The frame bytes of a message holding LoRaWAN, or "No LoRaWAN message to
// marshal".
Result<std::vector<uint8_t>> FrameFromMessage(const Message* message);

// Fills the record's absent `Message` from its `Payload` when `decode`
// holds (the record's protocol part names LoRaWAN).
template <class Record>
errors::Error UnmarshalFrame(Record& r, bool decode, uint32_t full_fcnt = 0) {
  if (r.Message || !decode) return {};
  Result<Message> message = MessageFromFrame(r.Payload, full_fcnt);
  if (!message.ok()) return message.error();
  r.Message = *std::move(message);
  return {};
}

// Fills the record's empty `Payload` from its present `Message`.
template <class Record>
errors::Error MarshalFrame(Record& r) {
  if (!r.Payload.empty() || !r.Message) return {};
  Result<std::vector<uint8_t>> frame = FrameFromMessage(r.Message.get());
  if (!frame.ok()) return frame.error();
  r.Payload = *std::move(frame);
  return {};
}

}  // namespace vyn::protocol
