// Feeds arbitrary bytes to the LoRaWAN message decoders and the frame
// conversion: a message that decodes must encode to bytes that decode to an
// equal message; a frame that the frame codec reads must convert to a
// message and back without fault, and the conversion of the message must
// convert back to an equal message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "api/protocol/lorawan/conversion.h"
#include "api/protocol/lorawan/device.h"
#include "api/protocol/lorawan/device_address.h"

namespace {

using namespace vyn::protocol::lorawan;

void Check(bool ok) {
  if (!ok) std::abort();
}

template <class T>
void RoundTrip(std::span<const uint8_t> data) {
  T m;
  if (m.Unmarshal(data)) return;
  T back;
  Check(!back.Unmarshal(m.Marshal()));
  Check(back.Equal(m));
  (void)m.String();
}

void Frame(std::span<const uint8_t> data) {
  ::vyn::lorawan::PHYPayload phy;
  if (phy.UnmarshalBinary(data)) return;
  Message m = MessageFromPHYPayload(phy);
  (void)m.Validate();
  (void)m.PHYPayloadBytes();
  (void)m.ValidateMIC(vyn::types::NwkSKey());
  Message copy = m;
  (void)copy.DecryptFRMPayload(vyn::types::AppSKey());
  // Message -> frame -> message keeps every field the frame can carry.
  Check(MessageFromPHYPayload(m.PHYPayload()).Equal(m));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  RoundTrip<Message>(in);
  RoundTrip<ActivationMetadata>(in);
  RoundTrip<Metadata>(in);
  RoundTrip<Device>(in);
  RoundTrip<PrefixesResponse>(in);
  Frame(in);
  return 0;
}
