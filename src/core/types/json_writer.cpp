#include "core/types/json_writer.h"

#include <algorithm>

#include "utils/base64/base64.h"

namespace vyn::types {

Result<std::vector<uint8_t>> Base64Decode(std::string_view text) {
  base64::Decoded decoded = base64::DecodeBytes(text);
  if (!decoded.illegal_at) return std::move(decoded.bytes);
  // The records name a cut-off last group by where it starts.
  const size_t last_group = text.size() - text.size() % 4;
  return base64::IllegalAt(std::min(*decoded.illegal_at, last_group));
}

}  // namespace vyn::types
