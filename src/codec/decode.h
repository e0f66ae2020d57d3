// The skipper shared by every schema file: how decoding steps over a field
// it does not know; and decoding a record whose list of records is read
// one element at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "codec/schema.h"

namespace vyn::codec {

class Message;

// Receives one decoded element and the bytes it was decoded from; an error
// ends decoding with it.
using ElementSink = std::function<errors::Error(std::span<const uint8_t> encoded, Message& element)>;

// Decodes `data` into `m` as `m.Unmarshal` does, except for the repeated
// record field `number` of `m` itself: each of its elements is decoded on
// its own into `element` (reset first; a record of the field's type) and
// handed to `take`, in the order of the data, instead of being kept in the
// list. Fails with the very errors Unmarshal would report for the data, or
// with the first error of `take`. For lists too large to hold decoded.
errors::Error UnmarshalEach(Message& m, std::span<const uint8_t> data, int32_t number, Message& element,
                            const ElementSink& take);

// Measures the first complete field at the start of `data` (key included)
// and stores its length, which may reach past the data's end (the caller
// checks). Groups are skipped whole by depth. Fails with the file's
// overflow, invalid-length or end-of-group error, "proto: illegal wireType
// %d" for wire types 6 and 7, or "unexpected EOF".
errors::Error Skip(std::span<const uint8_t> data, const SchemaFile& file, int64_t* length);

}  // namespace vyn::codec
