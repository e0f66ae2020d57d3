/*
 * Gives the two header fields readable names, numbering those without one (Major 1 reads
 * "Major(1)"), and decodes the header byte.
 */
#include "lorawan/mhdr.h"

#include <array>
#include <string_view>

#include "common/format/format.h"
#include "lorawan/checks.h"

namespace vyn::lorawan {

std::string MType::String() const {
  static constexpr std::array<std::string_view, 8> kNames = {
      "JoinRequest",     "JoinAccept",        "UnconfirmedDataUp", "UnconfirmedDataDown",
      "ConfirmedDataUp", "ConfirmedDataDown", "RFU",               "Proprietary"};
  if (value_ < kNames.size()) return std::string(kNames[value_]);
  return format::Sprintf("MType(%d)", value_);
}

std::string Major::String() const {
  if (value_ == 0) return "LoRaWANR1";
  return format::Sprintf("Major(%d)", value_);
}

Error MHDR::UnmarshalBinary(ByteView data) {
  uint8_t b = 0;
  // The byte lands in a local first, so a failed read leaves both fields unchanged; 0x40 gives
  // MType 2, Major 0.
  if (Error err = ReadOneByte(data, b)) return err;
  SetByte(b);
  return Error();
}

}  // namespace vyn::lorawan
