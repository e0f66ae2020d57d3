// Lets the gRPC runtime carry our records: a `grpc::SerializationTraits`
// specialisation for every class derived from `codec::Message`, so that
// stubs written against `grpc::internal::BlockingUnaryCall<Req, Resp>` (and
// the stream classes) send and receive our own encoding.
//
// Serialising encodes the record once and puts it into one slice of exactly
// its size; deserialising resets the record and decodes the whole buffer, and a
// decode error becomes an INTERNAL status carrying the error's text.
#pragma once

#include <grpcpp/client_context.h>
#include <grpcpp/impl/codegen/rpc_method.h>
#include <grpcpp/impl/codegen/serialization_traits.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/slice.h>
#include <grpcpp/support/status.h>

#include <type_traits>
#include <vector>

#include "codec/message.h"

namespace vyn::codec {

// Encodes `m` into `out` as one slice.
grpc::Status SerializeToByteBuffer(const Message& m, grpc::ByteBuffer* out);
// Resets `m` and decodes the buffer into it.
grpc::Status DeserializeFromByteBuffer(grpc::ByteBuffer* in, Message* m);
// Moves the bytes of the buffer into `out` as one piece, letting go of the
// buffer's own slices as it goes; the buffer is left empty. Fails with
// INTERNAL "No payload" for an invalid buffer.
grpc::Status TakeBytes(grpc::ByteBuffer* in, std::vector<uint8_t>* out);

// A blocking unary call with our records. Unlike the runtime's own unary
// call, which reports a reply that fails to decode as UNIMPLEMENTED "No
// message returned for unary request", a decode failure comes back as an
// INTERNAL status carrying the decoder's exact text.
grpc::Status UnaryCall(grpc::ChannelInterface* channel, const grpc::internal::RpcMethod& method,
                       grpc::ClientContext* context, const Message& request, Message* reply);

}  // namespace vyn::codec

namespace grpc {

template <class T>
class SerializationTraits<T, std::enable_if_t<std::is_base_of_v<vyn::codec::Message, T>>> {
 public:
  static Status Serialize(const vyn::codec::Message& msg, ByteBuffer* bb, bool* own_buffer) {
    *own_buffer = true;
    return vyn::codec::SerializeToByteBuffer(msg, bb);
  }
  static Status Deserialize(ByteBuffer* bb, vyn::codec::Message* msg) {
    return vyn::codec::DeserializeFromByteBuffer(bb, msg);
  }
};

}  // namespace grpc
