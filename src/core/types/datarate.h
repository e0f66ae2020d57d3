// A LoRa data rate: spreading factor and bandwidth in kHz, text form
// "SF7BW125".
//
//   Result<DataRate> dr = ParseDataRate("SF7BW125");   // {7, 125}
//   DataRate{12, 500}.Size() == 9                      // length of the text
//
// The binary form is the bytes of the text form.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/errors/result.h"

namespace vyn::types {

struct DataRate {
  uint32_t SpreadingFactor = 0;
  uint32_t Bandwidth = 0;

  // "SF%dBW%d"; the zero value prints SF0BW0, which does not parse.
  std::string String() const;
  std::string MarshalText() const { return String(); }
  // ParseDataRate of the text; on failure the value is unchanged.
  errors::Error UnmarshalText(std::string_view text);

  std::vector<uint8_t> Bytes() const;
  std::vector<uint8_t> Marshal() const { return Bytes(); }
  std::vector<uint8_t> MarshalBinary() const { return Bytes(); }
  // Copies the text to the start of `buffer` (as much as fits) and returns
  // the text's length.
  size_t MarshalTo(std::span<uint8_t> buffer) const;
  size_t Size() const { return String().size(); }
  // ParseDataRate of the bytes; on failure the value is unchanged.
  errors::Error UnmarshalBinary(std::span<const uint8_t> data);
  // Resets both fields to zero, then decodes as UnmarshalBinary.
  errors::Error Unmarshal(std::span<const uint8_t> data);

  friend bool operator==(const DataRate&, const DataRate&) = default;
};

// The first "SF(7|8|9|10|11|12)BW(125|250|500)" anywhere in the text; text
// around it is ignored. Without one: "vyn/core: Invalid DataRate".
Result<DataRate> ParseDataRate(std::string_view text);

}  // namespace vyn::types
