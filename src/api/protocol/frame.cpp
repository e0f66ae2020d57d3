/*
 * Converts between frame bytes and messages by way of the frame codec's PHYPayload record, passing
 * that codec's errors on unchanged.
 */
#include "api/protocol/frame.h"

#include "api/protocol/lorawan/conversion.h"
#include "lorawan/phy_payload.h"

namespace vyn::protocol {

Result<Message> MessageFromFrame(std::span<const uint8_t> frame, uint32_t full_fcnt) {
  ::vyn::lorawan::PHYPayload phy;
  if (errors::Error err = phy.UnmarshalBinary(frame)) return err;
  Message message;
  lorawan::Message& inner = message.InitLoRaWAN();
  inner = lorawan::MessageFromPHYPayload(phy);
  // Zero stands for no known full counter. Messages without a MAC payload have no counter to
  // replace.
  if (full_fcnt != 0) {
    if (lorawan::MACPayload* mac = inner.GetMACPayload()) mac->FHDR.FCnt = full_fcnt;
  }
  return message;
}

Result<std::vector<uint8_t>> FrameFromMessage(const Message* message) {
  const lorawan::Message* inner = GetLoRaWAN(message);
  if (!inner) return errors::New("No LoRaWAN message to marshal");
  return inner->PHYPayload().MarshalBinary();
}

}  // namespace vyn::protocol
