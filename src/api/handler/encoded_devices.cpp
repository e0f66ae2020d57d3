/*
 * Checks an encoded device list once and notes where each device lies, so that single devices can
 * be decoded later from the kept bytes. A gRPC reply enters through Deserialize, which hands its
 * bytes to Assign; Decode and DecodeAll then read through the spans that Assign stored. Bytes and
 * spans belong together and are replaced together. Serialize sends the kept bytes on unchanged.
 */
#include "api/handler/encoded_devices.h"

#include <grpcpp/support/slice.h>

#include <cstdlib>
#include <limits>

#include "codec/decode.h"
#include "codec/grpc.h"

namespace vyn::handler {

errors::Error EncodedDevices::Assign(std::vector<uint8_t> data) {
  // Cleared before any check, so a failed call leaves an empty list and not the previous one.
  bytes_.clear();
  devices_.clear();
  // A Span holds its offset and size in 32 bits.
  if (data.size() > std::numeric_limits<uint32_t>::max()) return errors::New("device list too large");
  std::vector<Span> found;
  DeviceList list;
  Device device;
  errors::Error err = codec::UnmarshalEach(
      list, data, 1, device, [&](std::span<const uint8_t> encoded, codec::Message&) -> errors::Error {
        // Offsets stay right when data is moved into bytes_. For 0A 03 12 01 64 the span is offset
        // 2, size 3.
        found.push_back({static_cast<uint32_t>(encoded.data() - data.data()), static_cast<uint32_t>(encoded.size())});
        return {};
      });
  if (err) return err;
  bytes_ = std::move(data);
  devices_ = std::move(found);
  devices_.shrink_to_fit();
  return {};
}

void EncodedDevices::Decode(size_t i, Device& out) const {
  out.Reset();
  // Throws std::out_of_range for an index past the end, with out already reset.
  const Span s = devices_.at(i);
  // Decoded once when the answer came, so it decodes again.
  if (out.Unmarshal(std::span<const uint8_t>(bytes_).subspan(s.offset, s.size))) std::abort();
}

std::vector<Device> EncodedDevices::DecodeAll() const {
  std::vector<Device> all(size());
  for (size_t i = 0; i < all.size(); ++i) Decode(i, all[i]);
  return all;
}

}  // namespace vyn::handler

namespace grpc {

Status SerializationTraits<vyn::handler::EncodedDevices, void>::Serialize(const vyn::handler::EncodedDevices& devices,
                                                                        ByteBuffer* out, bool* own_buffer) {
  *own_buffer = true;
  std::span<const uint8_t> bytes = devices.Bytes();
  // This constructor copies the bytes, so the buffer does not depend on devices staying alive.
  Slice slice(bytes.data(), bytes.size());
  ByteBuffer buffer(&slice, 1);
  out->Swap(&buffer);
  return Status::OK;
}

Status SerializationTraits<vyn::handler::EncodedDevices, void>::Deserialize(ByteBuffer* in,
                                                                          vyn::handler::EncodedDevices* devices) {
  std::vector<uint8_t> bytes;
  Status taken = vyn::codec::TakeBytes(in, &bytes);
  if (!taken.ok()) return taken;
  if (vyn::errors::Error err = devices->Assign(std::move(bytes))) return Status(StatusCode::INTERNAL, err.Text());
  return Status::OK;
}

}  // namespace grpc
