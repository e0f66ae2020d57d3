// The abstract frame payload, the owning handle that gives frames value
// semantics, and the plain byte payload.
//
// A `PHYPayload` holds one payload object whose kind follows the message
// type (`JoinRequestPayload`, `DataPayload` for the still encrypted
// join-accept, `MACPayload` for every other type); a `MACPayload` holds a
// list of them in `FRMPayload` (one `DataPayload`, or `MACCommand`s after
// port-0 decoding). Code that needs one kind asks with `As<T>()`.
#pragma once

#include <concepts>
#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "lorawan/bytes.h"
#include "utils/errors/result.h"
#include "utils/owned/owned.h"

namespace vyn::lorawan {

using errors::Error;
using JSON = nlohmann::ordered_json;

// The binary form of anything with `Error AppendBinary(Bytes&) const`.
template <class T>
Result<Bytes> MarshalAppended(const T& value) {
  Bytes out;
  if (Error err = value.AppendBinary(out)) return err;
  return out;
}

class Payload {
 public:
  virtual ~Payload() = default;

  // Payload objects of up to 128 bytes come from a few blocks that each
  // thread keeps from the objects it freed (see payload.cpp).
  static void* operator new(size_t size);
  static void operator delete(void* object, size_t size) noexcept;

  // Appends the binary form to `out`. On failure `out` may hold a partial
  // encoding, which the caller drops.
  [[nodiscard]] virtual Error AppendBinary(Bytes& out) const = 0;
  // Decodes `data` into this object; `uplink` matters only where MAC
  // commands are decoded. A failed decoding may leave the object partly set.
  [[nodiscard]] virtual Error UnmarshalBinary(bool uplink, ByteView data) = 0;
  virtual std::unique_ptr<Payload> Clone() const = 0;
  // The type name that "%T" shows, such as "*lorawan.MACCommand".
  virtual std::string_view TypeName() const = 0;
  // The JSON object of the payload (member names of the frame's JSON form).
  virtual JSON ToJSON() const = 0;

  // The binary form, or the encoder's error.
  Result<Bytes> MarshalBinary() const { return MarshalAppended(*this); }
};

// Plain or encrypted payload bytes; also the still encrypted join-accept.
// A decoded `DataPayload` owns a copy of its bytes.
class DataPayload final : public Payload {
 public:
  DataPayload() = default;
  explicit DataPayload(lorawan::Bytes bytes) : Bytes(std::move(bytes)) {}

  Error AppendBinary(lorawan::Bytes& out) const override {
    out.insert(out.end(), Bytes.begin(), Bytes.end());
    return Error();
  }
  // Keeps a copy of `data`; never fails.
  Error UnmarshalBinary(bool, ByteView data) override {
    Bytes.assign(data.begin(), data.end());
    return Error();
  }
  std::unique_ptr<lorawan::Payload> Clone() const override { return std::make_unique<DataPayload>(*this); }
  std::string_view TypeName() const override { return "*lorawan.DataPayload"; }
  JSON ToJSON() const override;

  lorawan::Bytes Bytes;
};

}  // namespace vyn::lorawan
