// The skipper shared by every schema file: how decoding steps over a field
// it does not know.
#pragma once

#include <cstdint>
#include <span>

#include "codec/schema.h"

namespace vyn::codec {

// Measures the first complete field at the start of `data` (key included)
// and stores its length, which may reach past the data's end (the caller
// checks). Groups are skipped whole by depth. Fails with the file's
// overflow, invalid-length or end-of-group error, "proto: illegal wireType
// %d" for wire types 6 and 7, or "unexpected EOF".
errors::Error Skip(std::span<const uint8_t> data, const SchemaFile& file, int64_t* length);

}  // namespace vyn::codec
