// One uplink on the network side in message form: the frame bytes decoded
// by the frame codec and converted to a message, the message's MIC checked
// and its payload deciphered (each of which converts back to a frame), and
// the message encoded on the wire; next to the same frame work done on the
// frame codec alone, which shows what the conversions cost.
#include <benchmark/benchmark.h>

#include "api/protocol/lorawan/conversion.h"

namespace {

using namespace vyn::protocol::lorawan;
namespace frame = ::vyn::lorawan;

const vyn::types::NwkSKey kNwkSKey = vyn::types::ParseNwkSKey("44024241ED4CE9A68C6A8BC055233FD3").value();
const vyn::types::AppSKey kAppSKey = vyn::types::ParseAppSKey("EC925802AE430CA77FD3DD73CB2CC588").value();
const frame::Bytes kUplink = {0x40, 0xF1, 0x7D, 0xBE, 0x49, 0x00, 0x02, 0x00, 0x01,
                              0x95, 0x43, 0x78, 0x76, 0x2B, 0x11, 0xFF, 0x0D};

frame::AES128Key FrameKey(const vyn::types::AES128Key& key) {
  frame::AES128Key k;
  std::copy(key.Array().begin(), key.Array().end(), k.bytes.begin());
  return k;
}

void BM_MessageUplink(benchmark::State& state) {
  for (auto _ : state) {
    frame::PHYPayload phy;
    if (phy.UnmarshalBinary(kUplink)) state.SkipWithError("decode");
    Message m = MessageFromPHYPayload(phy);
    if (m.ValidateMIC(kNwkSKey)) state.SkipWithError("mic");
    if (m.DecryptFRMPayload(kAppSKey)) state.SkipWithError("decrypt");
    benchmark::DoNotOptimize(m.Marshal());
  }
}
BENCHMARK(BM_MessageUplink);

void BM_FrameUplink(benchmark::State& state) {
  const frame::AES128Key nwk = FrameKey(vyn::types::AES128Key(kNwkSKey));
  const frame::AES128Key app = FrameKey(vyn::types::AES128Key(kAppSKey));
  for (auto _ : state) {
    frame::PHYPayload phy;
    if (phy.UnmarshalBinary(kUplink)) state.SkipWithError("decode");
    if (!phy.ValidateMIC(nwk).value_or(false)) state.SkipWithError("mic");
    if (phy.DecryptFRMPayload(app)) state.SkipWithError("decrypt");
    benchmark::DoNotOptimize(phy);
  }
}
BENCHMARK(BM_FrameUplink);

void BM_MessageToFrameBytes(benchmark::State& state) {
  frame::PHYPayload phy;
  (void)phy.UnmarshalBinary(kUplink);
  const Message m = MessageFromPHYPayload(phy);
  for (auto _ : state) benchmark::DoNotOptimize(m.PHYPayloadBytes());
}
BENCHMARK(BM_MessageToFrameBytes);

}  // namespace

BENCHMARK_MAIN();
