// Hexadecimal and base64 text forms used by the frame codec: lower-case hex
// for the identifier forms and standard padded base64 for whole frames and
// plain payload bytes in JSON.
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

// Standard base64 with "=" padding.
std::string Base64String(ByteView data);

// Decodes standard padded base64; fails with "illegal base64 data at input
// byte N" at the first byte that does not belong there.
Result<Bytes> DecodeBase64(std::string_view text);

}  // namespace vyn::lorawan
