/*
 * Turns hex text or air-order bytes into fixed-size identifiers, the latter by reversing them.
 * Both decoders compare lengths before writing, so a failed call leaves the destination as it was.
 */
#include "lorawan/identifiers.h"

#include <algorithm>

#include "common/format/format.h"
#include "lorawan/encoding.h"

namespace vyn::lorawan {

template <size_t N>
std::string FixedBytes<N>::String() const {
  return HexString(bytes);
}
// String is defined in this source, so a size used elsewhere needs its own instantiation here or
// linking fails.
template struct FixedBytes<2>;
template struct FixedBytes<3>;
template struct FixedBytes<4>;
template struct FixedBytes<8>;
template struct FixedBytes<16>;

Error UnmarshalHexText(std::string_view text, std::span<uint8_t> out) {
  Result<Bytes> decoded = DecodeHex(text);
  if (!decoded.ok()) return decoded.error();
  if (decoded->size() != out.size()) {
    return errors::New(format::Sprintf("lorawan: exactly %d bytes are expected", out.size()));
  }
  std::copy(decoded->begin(), decoded->end(), out.begin());
  return Error();
}

Error UnmarshalReversed(ByteView data, std::span<uint8_t> out) {
  if (data.size() != out.size()) {
    return errors::New(format::Sprintf("lorawan: %d bytes of data are expected", out.size()));
  }
  std::reverse_copy(data.begin(), data.end(), out.begin());
  return Error();
}

}  // namespace vyn::lorawan
