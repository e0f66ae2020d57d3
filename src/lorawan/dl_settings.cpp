/*
 * Packs the two downlink settings into one byte, unpacks them again and gives their JSON form.
 */
#include "lorawan/dl_settings.h"

#include <nlohmann/json.hpp>

#include "lorawan/checks.h"

namespace vyn::lorawan {

Error DLSettings::AppendBinary(Bytes& out) const {
  if (RX2DataRate > 15) return errors::New("lorawan: max value of RX2DataRate is 15");
  if (RX1DROffset > 7) return errors::New("lorawan: max value of RX1DROffset is 7");
  // Offset 2 and data rate 3 give 0x23. Both limits are checked first, so a failure leaves out
  // unchanged and the fields cannot overlap.
  Writer(out).Byte(static_cast<uint8_t>(RX1DROffset << 4 | RX2DataRate));
  return Error();
}

Result<Bytes> DLSettings::MarshalBinary() const { return MarshalAppended(*this); }

Error DLSettings::UnmarshalBinary(ByteView data) {
  uint8_t b = 0;
  if (Error err = ReadOneByte(data, b)) return err;
  SetByte(b);
  return Error();
}

JSON DLSettings::ToJSON() const { return JSON{{"rx2DataRate", RX2DataRate}, {"rx1DROffset", RX1DROffset}}; }

}  // namespace vyn::lorawan
