// The answer of GetDevicesForApplication kept as it came: one copy of its
// bytes and where each device lies in them. An application's devices can
// number in the hundred thousands, and a decoded device record takes several
// times the bytes it was sent in; a device here is decoded when it is read.
//
//   EncodedDevices devices;
//   if (errors::Error err = devices.Assign(std::move(bytes))) ...   // checked whole
//   handler::Device d;
//   for (size_t i = 0; i < devices.size(); ++i) { devices.Decode(i, d); ... }
//
// The client of ApplicationManager receives into it directly (the
// SerializationTraits below), so the runtime's buffer is the only other
// copy, and only while the answer arrives.
#pragma once

#include <grpcpp/impl/codegen/serialization_traits.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/status.h>

#include <cstdint>
#include <span>
#include <vector>

#include "api/handler/handler.h"
#include "utils/errors/errors.h"

namespace vyn::handler {

class EncodedDevices {
 public:
  // Takes `data`, the encoding of a DeviceList. Every device is decoded
  // once to check it, so that reading one later cannot fail. Fails with the
  // very errors DeviceList's Unmarshal gives for the data (keeping nothing),
  // or "device list too large" past 4 GiB.
  errors::Error Assign(std::vector<uint8_t> data);

  size_t size() const { return devices_.size(); }
  bool empty() const { return devices_.empty(); }
  // Device i (of size()) decoded into `out`, which is reset first.
  void Decode(size_t i, Device& out) const;
  // Every device, decoded.
  std::vector<Device> DecodeAll() const;
  // The encoding as received.
  std::span<const uint8_t> Bytes() const { return bytes_; }

 private:
  struct Span {
    uint32_t offset;
    uint32_t size;
  };
  std::vector<uint8_t> bytes_;
  std::vector<Span> devices_;
};

}  // namespace vyn::handler

namespace grpc {

template <>
class SerializationTraits<vyn::handler::EncodedDevices, void> {
 public:
  static Status Serialize(const vyn::handler::EncodedDevices& devices, ByteBuffer* out, bool* own_buffer);
  static Status Deserialize(ByteBuffer* in, vyn::handler::EncodedDevices* devices);
};

}  // namespace grpc
