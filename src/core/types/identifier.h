// The shared shape of the fixed-size identifier and key types: a value of N
// bytes kept most significant byte first, with the text form of upper-case
// hexadecimal (the empty text for all zero) and the binary form of the stored
// bytes.
//
// The binary operations are the ones the message codec calls generically on
// a custom-typed bytes field:
//
//   size_t n = eui.Size();                 // the fixed width
//   eui.MarshalTo(buffer);                 // writes Size() bytes
//   errors::Error err = eui.Unmarshal(b);  // wrong length: the length error
//
// `Self` names the concrete type; `Self::kLengthName` is the name that its
// length error carries ("vyn/core: Invalid length for EUI64"), which
// AppEUI and DevEUI share with EUI64, and the keys with AES128Key.
#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/hex.h"
#include "utils/errors/errors.h"

namespace vyn::types {

// "vyn/core: Invalid length for <name>".
errors::Error LengthError(std::string_view name);

namespace internal {

template <class Self, size_t N>
class FixedBytes {
 public:
  static constexpr size_t kWidth = N;

  constexpr FixedBytes() = default;
  constexpr explicit FixedBytes(const std::array<uint8_t, N>& bytes) : bytes_(bytes) {}

  // The stored bytes.
  const std::array<uint8_t, N>& Array() const { return bytes_; }
  std::array<uint8_t, N>& Array() { return bytes_; }
  uint8_t operator[](size_t i) const { return bytes_[i]; }
  uint8_t& operator[](size_t i) { return bytes_[i]; }

  // A copy of the stored bytes, N long.
  std::vector<uint8_t> Bytes() const { return {bytes_.begin(), bytes_.end()}; }
  // The same as Bytes; the binary form never fails.
  std::vector<uint8_t> Marshal() const { return Bytes(); }
  std::vector<uint8_t> MarshalBinary() const { return Bytes(); }
  // Copies the stored bytes to the start of `buffer` (as many as fit) and
  // returns N.
  size_t MarshalTo(std::span<uint8_t> buffer) const {
    std::copy_n(bytes_.begin(), std::min(N, buffer.size()), buffer.begin());
    return N;
  }
  static constexpr size_t Size() { return N; }

  // Takes exactly N bytes; any other length fails with the length error and
  // leaves the value unchanged.
  errors::Error UnmarshalBinary(std::span<const uint8_t> data) {
    if (data.size() != N) return LengthError(Self::kLengthName);
    std::copy_n(data.begin(), N, bytes_.begin());
    return {};
  }
  // Resets the value to all zero, then decodes as UnmarshalBinary; after a
  // failure the value stays all zero.
  errors::Error Unmarshal(std::span<const uint8_t> data) {
    bytes_ = {};
    return UnmarshalBinary(data);
  }

  // Upper-case hexadecimal, or the empty text when all bytes are zero.
  std::string String() const { return IdentifierText(bytes_); }
  std::string MarshalText() const { return String(); }
  // ParseHEX of the text; on failure its error, the value unchanged. The
  // empty text resets the value to all zero.
  errors::Error UnmarshalText(std::string_view text) {
    Result<std::vector<uint8_t>> parsed = ParseHEX(text, N);
    if (!parsed.ok()) return parsed.error();
    std::copy_n(parsed->begin(), N, bytes_.begin());
    return {};
  }

  bool Equal(const Self& other) const { return bytes_ == other.bytes_; }
  bool IsEmpty() const {
    return std::all_of(bytes_.begin(), bytes_.end(), [](uint8_t b) { return b == 0; });
  }

  friend bool operator==(const FixedBytes&, const FixedBytes&) = default;
  friend auto operator<=>(const FixedBytes&, const FixedBytes&) = default;

 private:
  std::array<uint8_t, N> bytes_{};
};

// Parses `text` into a new value of T; on failure the all-zero value is
// dropped and the error returned.
template <class T>
Result<T> ParseFixed(std::string_view text) {
  T value;
  if (errors::Error err = value.UnmarshalText(text)) return err;
  return value;
}

}  // namespace internal
}  // namespace vyn::types
