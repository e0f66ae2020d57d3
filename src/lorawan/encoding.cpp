/*
 * Converts bytes to hexadecimal text and back, turning decoder failures into error texts.
 */
#include "lorawan/encoding.h"

#include "common/format/format.h"
#include "utils/hex/hex.h"

namespace vyn::lorawan {

std::string HexString(ByteView data) { return hex::Encode(data); }

Result<Bytes> DecodeHex(std::string_view text) {
  hex::Decoded decoded = hex::Decode(text);
  if (decoded.invalid_at) {
    const char c = text[*decoded.invalid_at];
    // The unsigned cast keeps bytes from 0x80 up from turning negative. Printable ASCII is also
    // shown as a character; a line feed gives just U+000A.
    auto u = static_cast<unsigned char>(c);
    std::string shown = (u >= 0x20 && u < 0x7F) ? format::Sprintf(" '%c'", c) : "";
    return errors::New(format::Sprintf("encoding/hex: invalid byte: U+%04X%s", u, shown));
  }
  if (decoded.odd_length) return errors::New("encoding/hex: odd length hex string");
  return std::move(decoded.bytes);
}

}  // namespace vyn::lorawan
