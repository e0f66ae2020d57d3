// The base of every network message record, and `Owned<T>`, the holder of a
// nullable nested record.
//
// A record is a plain struct of public fields named as the schema's record
// fields, deriving from `Message` and returning its field table from
// `Type()` (see fields.h for how a table is written). Every codec operation
// is the engine's, driven by that table:
//
//   api::Rates r;  r.Rate1 = 0.5;
//   std::vector<uint8_t> b = r.Marshal();      // 0D 00 00 00 3F
//   api::Rates back;
//   if (errors::Error err = back.Unmarshal(b)) ...   // exact texts
//   back.Equal(&r);  r.String() == "&Rates{Rate1:0.5,Rate5:0,Rate15:0,}"
//
// Operations that accept an absent record are free functions taking a
// pointer (`codec::Size`, `codec::String`, `codec::Equal`).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codec/schema.h"
#include "utils/owned/owned.h"
#include "utils/errors/result.h"

namespace vyn::codec {

// Decoding refuses records nested deeper than this, with `ErrTooDeep()`,
// instead of running out of stack on hostile input.
inline constexpr int kMaxDepth = 100;
// "proto: message nested too deeply"
const errors::Error& ErrTooDeep();

class Message {
 public:
  virtual ~Message() = default;
  // The record's field table.
  virtual const MessageType& Type() const = 0;

  // The number of bytes Marshal produces.
  size_t Size() const;
  // The encoding, in a buffer of exactly Size() bytes, made with one walk
  // over the record (two for one larger than a thread's scratch area, 1 MiB).
  // Never fails.
  std::vector<uint8_t> Marshal() const;
  // Encodes into the first Size() bytes of `buffer`; returns the count, or an
  // error when the buffer is too small (nothing past it is touched).
  Result<size_t> MarshalTo(std::span<uint8_t> buffer) const;
  // Encodes so that the encoding ends at the buffer's end; returns the count
  // or, for a too small buffer, an error.
  Result<size_t> MarshalToSizedBuffer(std::span<uint8_t> buffer) const;
  // Decodes into this record without clearing it first (fields merge). The
  // first fault ends decoding with its error; the record then holds what was
  // decoded before it.
  errors::Error Unmarshal(std::span<const uint8_t> data);
  // True when `other` is a record of the same class with equal fields.
  bool Equal(const Message* other) const;
  bool Equal(const Message& other) const { return Equal(&other); }
  // The one-line text form "&Class{Field:value,...}".
  std::string String() const;
  // Every field back to its zero state.
  void Reset();
  // The compressed descriptor of the schema file and the record's index path.
  std::pair<std::vector<uint8_t>, std::vector<int>> Descriptor() const;

 protected:
  Message() = default;
  Message(const Message&) = default;
  Message& operator=(const Message&) = default;
};

// Size of an absent record is 0.
inline size_t Size(const Message* m) { return m ? m->Size() : 0; }
// "nil" for an absent record.
inline std::string String(const Message* m) { return m ? m->String() : "nil"; }
// Two absent records are equal; an absent and a present one are not.
inline bool Equal(const Message* a, const Message* b) { return a ? a->Equal(b) : b == nullptr; }

// A nullable nested record: absent, or one owned record. Copies are deep, so
// records stay plain values. The engine reaches the record through
// `owned::Holder<Message>` without knowing its class.
template <class T>
using Owned = owned::Owned<T, Message>;

}  // namespace vyn::codec
