// Feeds arbitrary bytes to the discovery and gateway decoders: a record that
// decodes must encode to bytes that decode and encode again to the same
// bytes (byte equality, since a NaN metric is unequal to itself), and an
// announcement's collectors and TLS settings must cope with whatever
// metadata and certificate text it carries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "api/discovery/discovery.h"
#include "api/gateway/gateway.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

template <class T>
bool RoundTrip(std::span<const uint8_t> data, T* out) {
  if (out->Unmarshal(data)) return false;
  std::vector<uint8_t> once = out->Marshal();
  Check(once.size() == out->Size());
  T back;
  Check(!back.Unmarshal(once));
  Check(back.Marshal() == once);
  (void)out->String();
  return true;
}

template <class T>
void RoundTrip(std::span<const uint8_t> data) {
  T m;
  RoundTrip(data, &m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  vyn::discovery::Announcement a;
  if (RoundTrip(in, &a)) {
    (void)a.AppIDs();
    (void)a.GatewayIDs();
    (void)a.DevAddrPrefixes();
    (void)a.AppEUIs();
    (void)a.GetTLSConfig();
  }
  RoundTrip<vyn::discovery::AnnouncementsResponse>(in);
  RoundTrip<vyn::discovery::MetadataRequest>(in);
  RoundTrip<vyn::discovery::GetByAppEUIRequest>(in);
  RoundTrip<vyn::gateway::RxMetadata>(in);
  RoundTrip<vyn::gateway::TxConfiguration>(in);
  RoundTrip<vyn::gateway::Status>(in);
  vyn::gateway::LocationMetadata l;
  if (RoundTrip(in, &l)) {
    (void)l.IsZero();
    (void)l.Validate();
  }
  return 0;
}
