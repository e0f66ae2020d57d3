// The skipper shared by every schema file: how decoding steps over a field
// it does not know; and checking that bytes decode, building nothing, with
// the elements of a record's list of records handed over one at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "codec/schema.h"

namespace vyn::codec {

// Receives the bytes of one element that checked; an error ends the check
// with it.
using EncodedSink = std::function<errors::Error(std::span<const uint8_t> encoded)>;

// Whether `data` decodes as a record of type `t`: the very error that
// Unmarshal into a fresh record would give, or none, with every step of
// decoding but nothing built or stored.
errors::Error Check(const MessageType& t, std::span<const uint8_t> data);
// Check, handing the bytes of each element of the repeated record field
// `number` of the top record to `take` once that element checked, in the
// order of the data. Fails as Check, or with the first error of `take`.
errors::Error CheckEach(const MessageType& t, std::span<const uint8_t> data, int32_t number,
                        const EncodedSink& take);

// Measures the first complete field at the start of `data` (key included)
// and stores its length, which may reach past the data's end (the caller
// checks). Groups are skipped whole by depth. Fails with the file's
// overflow, invalid-length or end-of-group error, "proto: illegal wireType
// %d" for wire types 6 and 7, or "unexpected EOF".
errors::Error Skip(std::span<const uint8_t> data, const SchemaFile& file, int64_t* length);

}  // namespace vyn::codec
