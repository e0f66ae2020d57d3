// The one bounds-checked reader and the one writer through which the frame
// codec touches binary data.
//
// On air every multi-byte field of a LoRaWAN frame is least significant byte
// first, while the identifier forms keep their bytes most significant first;
// `Reader::Reversed` and `Writer::Reversed` do that turn in one place.
//
//   Reader r(data);
//   DevAddr addr;
//   uint16_t fcnt;
//   if (!r.Reversed(addr.bytes) || !r.Uint16LE(fcnt)) return tooShort;
//
// A read that would pass the end reads nothing and returns false, so a
// decoder can never look outside its input.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vyn::lorawan {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

class Reader {
 public:
  explicit Reader(ByteView data) : data_(data) {}

  // Bytes not yet read.
  size_t Remaining() const { return data_.size() - pos_; }

  // The next byte without reading it; false at the end.
  [[nodiscard]] bool Peek(uint8_t& out) const {
    if (Remaining() < 1) return false;
    out = data_[pos_];
    return true;
  }

  // Reads one byte; false (nothing read) at the end.
  [[nodiscard]] bool Byte(uint8_t& out) {
    if (Remaining() < 1) return false;
    out = data_[pos_++];
    return true;
  }

  // Reads the next `n` bytes as a view into the input; false when fewer remain.
  [[nodiscard]] bool Take(size_t n, ByteView& out) {
    if (Remaining() < n) return false;
    out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
  }

  // Reads N bytes and stores them in reverse order (air order to stored order).
  template <size_t N>
  [[nodiscard]] bool Reversed(std::array<uint8_t, N>& out) {
    ByteView in;
    if (!Take(N, in)) return false;
    for (size_t i = 0; i < N; i++) out[i] = in[N - 1 - i];
    return true;
  }

  // Little-endian unsigned integers of 2 and 3 bytes.
  [[nodiscard]] bool Uint16LE(uint16_t& out) {
    ByteView in;
    if (!Take(2, in)) return false;
    out = static_cast<uint16_t>(in[0] | in[1] << 8);
    return true;
  }
  [[nodiscard]] bool Uint24LE(uint32_t& out) {
    ByteView in;
    if (!Take(3, in)) return false;
    out = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
    return true;
  }

  // Everything not yet read; the reader is then at its end.
  ByteView Rest() {
    ByteView rest = data_.subspan(pos_);
    pos_ = data_.size();
    return rest;
  }

 private:
  ByteView data_;
  size_t pos_ = 0;
};

// Appends to a byte buffer owned by the caller.
class Writer {
 public:
  explicit Writer(Bytes& out) : out_(out) {}

  void Byte(uint8_t b) { out_.push_back(b); }
  void Append(ByteView data) { out_.insert(out_.end(), data.begin(), data.end()); }

  // Writes N stored bytes in reverse order (stored order to air order).
  template <size_t N>
  void Reversed(const std::array<uint8_t, N>& in) {
    std::array<uint8_t, N> turned;
    std::reverse_copy(in.begin(), in.end(), turned.begin());
    Append(turned);
  }

  // The low 16 or 24 bits of `v`, least significant byte first.
  void Uint16LE(uint32_t v) {
    Byte(uint8_t(v));
    Byte(uint8_t(v >> 8));
  }
  void Uint24LE(uint32_t v) {
    Uint16LE(v);
    Byte(uint8_t(v >> 16));
  }
  void Uint32LE(uint32_t v) {
    Uint16LE(v);
    Uint16LE(v >> 16);
  }

 private:
  Bytes& out_;
};

}  // namespace vyn::lorawan
