// Length and range checks shared by the frame and MAC command encoders and
// decoders, so that every record reports them with the same texts.
#pragma once

#include <cstdint>
#include <string_view>

#include "lorawan/bytes.h"
#include "utils/errors/errors.h"

namespace vyn::lorawan {

using errors::Error;

// No error when `data` holds exactly `n` bytes; else "lorawan: 1 byte of
// data is expected" or "lorawan: %d bytes of data are expected".
Error ExpectLength(ByteView data, size_t n);

// Reads the one byte of `data`; "lorawan: 1 byte of data is expected" for
// any other length.
Error ReadOneByte(ByteView data, uint8_t& out);

// The two checks of a frequency that travels as its hundredth in 3 bytes,
// with the texts of the record that carries it. `multiple_first` says which
// check comes first.
struct FrequencyChecks {
  std::string_view too_high;
  std::string_view not_multiple;
  bool multiple_first;
};
Error CheckFrequency(uint32_t hz, const FrequencyChecks& checks);

}  // namespace vyn::lorawan
