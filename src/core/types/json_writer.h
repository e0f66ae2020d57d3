// How the application message records are written: `json::Writer` of
// utils/json with `kRecordEscapes`, backspace and form feed written \b and
// \f, as the network's other writers of these records do. Keys come in
// field order, 32-bit floats print as the short decimal a person wrote
// (868.1, not 868.0999755859375) and integral floats without a fraction
// (-110).
//
//   json::Writer w(kRecordEscapes);
//   w.BeginObject();
//   w.Key("frequency");
//   w.Float32(868.1f);
//   w.EndObject();
//   w.Text() == R"({"frequency":868.1})"
//
// NaN and infinities cannot be written; the first one sets `error()`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "utils/errors/result.h"
#include "utils/json/writer.h"

namespace vyn::types {

// The escaping of control characters in every record text.
inline constexpr json::ControlEscapes kRecordEscapes = json::ControlEscapes::kShort;

// The reverse of standard padded Base64 (`base64::Encode`) for the records'
// byte fields; fails with "illegal base64 data at input byte N", a cut-off
// last group named by where it starts (base64::Decode names its end).
Result<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace vyn::types
