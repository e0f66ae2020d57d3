// `Empty`, the Protocol Buffers runtime's standard empty message
// "google.protobuf.Empty" on our codec: the reply of the Router's client
// streams and of other calls that answer nothing. It has no fields and
// encodes to zero bytes; decoding skips whatever well-formed fields arrive.
#pragma once

#include "codec/fields.h"

namespace vyn::api {

// The schema file google/protobuf/empty.proto (its descriptor belongs to the
// runtime, so none is embedded) and its error values.
const codec::SchemaFile& EmptyFile();

struct Empty : codec::Record<Empty> {
  static const codec::MessageType& Schema();
};

}  // namespace vyn::api
