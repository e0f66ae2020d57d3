#include "codec/grpc.h"

#include <grpc/slice.h>
#include <malloc.h>
#include <grpcpp/impl/codegen/client_unary_call.h>

#include "codec/encode.h"

namespace vyn::codec {

grpc::Status SerializeToByteBuffer(const Message& m, grpc::ByteBuffer* out) {
  grpc_slice raw = grpc_empty_slice();
  auto place = [](void* context, size_t size) -> uint8_t* {
    grpc_slice& slice = *static_cast<grpc_slice*>(context);
    slice = grpc_slice_malloc(size);
    return GRPC_SLICE_START_PTR(slice);
  };
  if (!internal::EncodeInto(m, place, &raw)) return grpc::Status(grpc::StatusCode::INTERNAL, "proto: no buffer");
  grpc::Slice slice(raw, grpc::Slice::STEAL_REF);
  grpc::ByteBuffer buffer(&slice, 1);
  out->Swap(&buffer);
  return grpc::Status::OK;
}

namespace {

// The bytes of `slices` in one buffer; each slice is let go once copied.
std::vector<uint8_t> Join(std::vector<grpc::Slice>& slices, size_t length) {
  std::vector<uint8_t> joined;
  joined.reserve(length);
  for (grpc::Slice& s : slices) {
    joined.insert(joined.end(), s.begin(), s.end());
    s = grpc::Slice();
  }
  return joined;
}

// As Join, for an answer that may be large: the memory of the copied
// slices goes back to the system as the copy grows, so that the answer is
// not held twice over. (Freed memory would otherwise stay with the
// allocator, which returns little of it by itself.)
std::vector<uint8_t> JoinReleasing(std::vector<grpc::Slice>& slices, size_t length) {
  constexpr size_t kStep = 1 << 20;
  std::vector<uint8_t> joined;
  joined.reserve(length);
  size_t released = 0;
  for (grpc::Slice& s : slices) {
    joined.insert(joined.end(), s.begin(), s.end());
    s = grpc::Slice();
    if (joined.size() - released >= kStep) {
      malloc_trim(0);
      released = joined.size();
    }
  }
  return joined;
}

}  // namespace

grpc::Status TakeBytes(grpc::ByteBuffer* in, std::vector<uint8_t>* out) {
  if (in == nullptr || !in->Valid()) return grpc::Status(grpc::StatusCode::INTERNAL, "No payload");
  std::vector<grpc::Slice> slices;
  grpc::Status dumped = in->Dump(&slices);
  if (!dumped.ok()) return dumped;
  const size_t length = in->Length();
  in->Clear();
  *out = JoinReleasing(slices, length);
  return grpc::Status::OK;
}

grpc::Status DeserializeFromByteBuffer(grpc::ByteBuffer* in, Message* m) {
  if (in == nullptr || !in->Valid()) return grpc::Status(grpc::StatusCode::INTERNAL, "No payload");
  m->Reset();
  errors::Error err;
  std::vector<grpc::Slice> slices;
  grpc::Status dumped = in->Dump(&slices);
  if (!dumped.ok()) return dumped;
  if (slices.size() == 1) {
    err = m->Unmarshal({slices[0].begin(), slices[0].size()});
  } else {
    err = m->Unmarshal(Join(slices, in->Length()));
  }
  in->Clear();
  if (err) return grpc::Status(grpc::StatusCode::INTERNAL, err.Text());
  return grpc::Status::OK;
}

grpc::Status UnaryCall(grpc::ChannelInterface* channel, const grpc::internal::RpcMethod& method,
                       grpc::ClientContext* context, const Message& request, Message* reply) {
  grpc::ByteBuffer raw;
  grpc::Status status =
      grpc::internal::BlockingUnaryCall<Message, grpc::ByteBuffer>(channel, method, context, request, &raw);
  if (!status.ok()) return status;
  return DeserializeFromByteBuffer(&raw, reply);
}

}  // namespace vyn::codec
