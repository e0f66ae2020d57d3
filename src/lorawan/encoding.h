// Hexadecimal text forms used by the frame codec: lower-case hex for the
// identifier forms. Whole frames and plain payload bytes in JSON are
// standard padded Base64 (utils/base64).
#pragma once

#include <string>
#include <string_view>

#include "lorawan/bytes.h"
#include "utils/errors/result.h"

namespace vyn::lorawan {

// Two lower-case hexadecimal digits per byte, no separators.
std::string HexString(ByteView data);

// Decodes hexadecimal of either case. Fails with "encoding/hex: invalid byte:
// U+0067 'g'" for a character that is no hex digit, or "encoding/hex: odd
// length hex string".
Result<Bytes> DecodeHex(std::string_view text);

}  // namespace vyn::lorawan
