// The protocol wrappers and traces on arbitrary bytes: nothing may crash,
// hang or read outside its input; a record that decodes must encode to a
// fixed point and decode back to an equal record; printing, validation and
// the trace walks must cope with whatever was decoded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "api/protocol/protocol.h"
#include "api/trace/trace.h"

namespace {

using namespace vyn;

// Decodes `data` as T; when that succeeds, checks the round trip.
template <class T>
const T* CheckRoundTrip(std::span<const uint8_t> data, T& decoded) {
  if (decoded.Unmarshal(data)) return nullptr;
  std::vector<uint8_t> encoded = decoded.Marshal();
  if (encoded.size() != decoded.Size()) __builtin_trap();
  T again;
  if (again.Unmarshal(encoded)) __builtin_trap();
  if (!again.Equal(decoded) || again.Marshal() != encoded) __builtin_trap();
  (void)decoded.String();
  return &decoded;
}

template <class W>
void CheckWrapper(std::span<const uint8_t> data) {
  W w;
  if (CheckRoundTrip(data, w)) (void)w.Validate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  CheckWrapper<protocol::Message>(in);
  CheckWrapper<protocol::RxMetadata>(in);
  CheckWrapper<protocol::TxConfiguration>(in);
  CheckWrapper<protocol::ActivationMetadata>(in);
  trace::Trace t;
  if (CheckRoundTrip(in, t)) {
    (void)t.GetIDs();
    (void)t.Flatten();
    (void)t.EventLog();
  }
  return 0;
}
