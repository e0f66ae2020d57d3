// Hexadecimal digits of bytes, the one printer and scanner under every hex
// text of the tool: identifiers and keys (core/types), the frame codec's
// identifier forms (lorawan), checksums, temporary file names, console
// values. Each caller words its own errors; this file only finds where a
// text is no hexadecimal.
//
//   hex::Encode({0x26, 0x0a})                   == "260a"
//   hex::Encode({0x26, 0x0a}, hex::Case::kUpper) == "260A"
//   hex::Decode("260A").bytes                   == {0x26, 0x0A}
//   hex::Decode("26g").invalid_at               == 2
//
// The scan is linear: hostile input of any length costs linear time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::hex {

enum class Case { kLower, kUpper };

// Two digits a byte, no separators.
std::string Encode(std::span<const uint8_t> data, Case letters = Case::kLower);
std::string Encode(std::string_view data, Case letters = Case::kLower);
// The same digits appended to `out`.
void AppendEncoded(std::string& out, std::span<const uint8_t> data, Case letters = Case::kLower);
// The same digits written over `out`, which holds exactly two characters a
// byte of `data`.
void EncodeInto(std::span<char> out, std::span<const uint8_t> data, Case letters = Case::kLower);

// The value of one hexadecimal digit of either case, or -1 when `c` is none.
int Digit(char c);

// What a scan of `text` found: the bytes when every character is a digit
// and their number is even; otherwise the offset of the first character
// that is no digit, or, when all are digits, that the length is odd.
struct Decoded {
  std::vector<uint8_t> bytes;
  std::optional<size_t> invalid_at;
  bool odd_length = false;

  bool ok() const { return !invalid_at && !odd_length; }
};
Decoded Decode(std::string_view text);

}  // namespace vyn::hex
