// The Protocol Buffers wire primitives that every message shares: varints,
// keys, the backward writer that encoding fills from the end of an exactly
// sized buffer, and the bounds-checked reader that decoding walks forward.
//
//   Writer w(buffer);                 // position at buffer end
//   w.Varint(300); w.Byte(0x08);      // now reads 08 AC 02
//   Reader r(bytes);
//   Result<uint64_t> v = r.Varint(file);  // "unexpected EOF" / overflow
//
// Nothing here allocates; both sides keep to the span they were given.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "utils/errors/errors.h"

namespace vyn::codec {

enum WireType : uint8_t {
  kVarint = 0,
  kFixed64 = 1,
  kLengthDelimited = 2,
  kStartGroup = 3,
  kEndGroup = 4,
  kFixed32 = 5,
};

// The platform's shared end-of-input value, text "unexpected EOF"; compare by
// identity.
const errors::Error& ErrUnexpectedEOF();

// Bytes of the varint of v, (bit length of (v | 1) + 6) / 7, computed as
// (9 × highest bit index + 73) / 64, which needs no division.
constexpr size_t VarintSize(uint64_t v) {
  unsigned highest = 63u ^ static_cast<unsigned>(__builtin_clzll(v | 1));
  return (highest * 9 + 73) / 64;
}

constexpr uint64_t MakeKey(int32_t number, WireType wire) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(number)) << 3) | wire;
}

// Writes backwards: every call puts its bytes directly in front of what was
// written before. Writing past the buffer's start writes nothing more and
// marks the writer as overflowed, so a wrong size can never corrupt memory.
class Writer {
 public:
  explicit Writer(std::span<uint8_t> buffer)
      : begin_(buffer.data()), pos_(buffer.data() + buffer.size()) {}

  void Byte(uint8_t b) {
    if (!Room(1)) return;
    *--pos_ = b;
  }
  void Varint(uint64_t v) {
    if (v < 0x80) return Byte(static_cast<uint8_t>(v));
    size_t n = VarintSize(v);
    if (!Room(n)) return;
    pos_ -= n;
    uint8_t* p = pos_;
    while (v >= 0x80) {
      *p++ = static_cast<uint8_t>(v) | 0x80;
      v >>= 7;
    }
    *p = static_cast<uint8_t>(v);
  }
  void Fixed32(uint32_t v) {
    if (!Room(4)) return;
    pos_ -= 4;
    for (int i = 0; i < 4; ++i) pos_[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void Raw(std::span<const uint8_t> bytes) {
    if (!Room(bytes.size())) return;
    pos_ -= bytes.size();
    if (!bytes.empty()) std::memcpy(pos_, bytes.data(), bytes.size());
  }
  // Reserves n bytes in front of the position for a caller that fills them
  // itself (a custom type's MarshalTo); null after an overflow.
  uint8_t* Reserve(size_t n) {
    if (!Room(n)) return nullptr;
    pos_ -= n;
    return pos_;
  }

  // The address of the first byte written so far.
  const uint8_t* position() const { return pos_; }
  // For a caller that writes in place between `begin()` and `position()`
  // and then hands back its new position (null: it ran out of room).
  uint8_t* begin() const { return begin_; }
  uint8_t* mutable_position() const { return pos_; }
  void MoveTo(uint8_t* pos) {
    if (pos == nullptr) {
      overflow_ = true;
      begin_ = pos_;
    } else {
      pos_ = pos;
    }
  }
  bool overflowed() const { return overflow_; }

 private:
  bool Room(size_t n) {
    if (static_cast<size_t>(pos_ - begin_) >= n) [[likely]]
      return true;
    // No later write fits either: the writer stays where it stopped.
    overflow_ = true;
    begin_ = pos_;
    return false;
  }

  uint8_t* begin_;
  uint8_t* pos_;
  bool overflow_ = false;
};

// Writes the varint of v so that it ends at `pos`; returns its first byte.
// The caller has made sure that 10 bytes are free in front of `pos`.
inline uint8_t* PutVarint(uint8_t* pos, uint64_t v) {
  if (v < 0x80) {
    *--pos = static_cast<uint8_t>(v);
    return pos;
  }
  size_t n = VarintSize(v);
  pos -= n;
  uint8_t* p = pos;
  while (v >= 0x80) {
    *p++ = static_cast<uint8_t>(v) | 0x80;
    v >>= 7;
  }
  *p = static_cast<uint8_t>(v);
  return pos;
}

// Reads forward over a byte span. Each read fails with the end-of-input value
// when the data ends inside it; varints longer than 10 bytes fail with the
// overflow error handed in (each schema file has its own value).
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data.data()), size_(data.size()) {}

  size_t position() const { return pos_; }
  size_t size() const { return size_; }
  bool done() const { return pos_ >= size_; }
  const uint8_t* at(size_t pos) const { return data_ + pos; }
  void Seek(size_t pos) { pos_ = pos; }

  errors::Error Varint(uint64_t* out, const errors::Error& overflow) {
    if (pos_ < size_ && data_[pos_] < 0x80) {
      *out = data_[pos_++];
      return {};
    }
    uint64_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
      if (shift >= 64) return overflow;
      if (pos_ >= size_) return ErrUnexpectedEOF();
      uint8_t b = data_[pos_++];
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (b < 0x80) break;
    }
    *out = v;
    return {};
  }

  errors::Error Fixed32(uint32_t* out) {
    if (size_ - pos_ < 4 || pos_ > size_) return ErrUnexpectedEOF();
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    *out = v;
    return {};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace vyn::codec
