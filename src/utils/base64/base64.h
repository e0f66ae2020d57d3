// Base64 in the two alphabets the tool meets: the standard one ("+", "/")
// for frames, payload bytes and HTTP basic credentials, and the URL-safe one
// ("-", "_") for token segments and random identifiers, each with or without
// "=" padding.
//
//   base64::Encode(bytes)                         == "aGk="
//   base64::Encode(bytes, base64::kRawURL)        == "aGk"
//   base64::Decode("aG==k").error().Text() == "illegal base64 data at input byte 2"
//
// Decoding is strict: every character must belong to the alphabet, padding
// (when the encoding has it) stands only at the very end, and the first
// character that does not belong there is named by its offset.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/errors/result.h"

namespace vyn::base64 {

enum class Alphabet { kStandard, kURL };

struct Encoding {
  Alphabet alphabet = Alphabet::kStandard;
  bool padded = true;
};

inline constexpr Encoding kStandard{Alphabet::kStandard, true};
inline constexpr Encoding kRawURL{Alphabet::kURL, false};

// `data` in `encoding`.
std::string Encode(std::span<const uint8_t> data, Encoding encoding = kStandard);
std::string Encode(std::string_view data, Encoding encoding = kStandard);

// The bytes of `text`. Fails with "illegal base64 data at input byte N". A
// padded text whose last group is cut short is reported at its end (N is the
// text's length) once its characters were read; an unpadded text whose
// length leaves a single character is reported at that character before
// anything else is read.
Result<std::vector<uint8_t>> Decode(std::string_view text, Encoding encoding = kStandard);

// The same decoding for callers that word or place the error themselves:
// the bytes, or the offset the error above names.
struct Decoded {
  std::vector<uint8_t> bytes;
  std::optional<size_t> illegal_at;
};
Decoded DecodeBytes(std::string_view text, Encoding encoding = kStandard);
// "illegal base64 data at input byte <offset>".
Error IllegalAt(size_t offset);

}  // namespace vyn::base64
