// The one-walk encoder for callers that own the output buffer (the gRPC
// plug): the record is written into the calling thread's scratch area and
// then copied into memory of exactly its size, which the caller provides.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/message.h"

namespace vyn::codec::internal {

// Encodes `m` and copies the encoding into `place(context, n)`, which must
// return n writable bytes (or null to give up). Returns false only when
// `place` returned null. A record larger than the scratch area costs a
// sizing walk first.
bool EncodeInto(const Message& m, uint8_t* (*place)(void* context, size_t size), void* context);

}  // namespace vyn::codec::internal
