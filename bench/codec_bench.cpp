// Our table-driven codec against protoc's generated classes on the same
// records: the statistics records (numbers and nested records) and a
// LoRaWAN uplink message (a oneof, byte strings, identifiers, enums):
// encoding (into one new buffer of the exact size) and decoding (into a
// reused record), each record both ways, in one run; the ratios close the
// output.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "api.pb.h"
#include "api/protocol/lorawan/conversion.h"
#include "api/stats.h"
#include "protocol/lorawan/lorawan.pb.h"
#include "ratio.h"

namespace {

namespace ours = vyn::api;

ours::ComponentStats OurComponent() {
  ours::ComponentStats c;
  c.Uptime = 86400 * 31;
  c.Cpu.emplace() = {};
  c.Cpu->User = 12.5f;
  c.Cpu->System = 3.25f;
  c.Cpu->Idle = 84.25f;
  c.Cpu->Percentage = 15.75f;
  c.Memory.emplace();
  c.Memory->Memory = 512ull << 20;
  c.Memory->Swap = 1 << 20;
  c.Memory->Heap = 96ull << 20;
  c.Memory->Stack = 2 << 20;
  c.Tasks = 1234;
  c.GcCpuFraction = 0.0125f;
  return c;
}

ours::SystemStats OurSystem() {
  ours::SystemStats s;
  s.Load.emplace();
  s.Load->Load1 = 0.5f;
  s.Load->Load5 = 0.75f;
  s.Load->Load15 = 1.25f;
  s.Cpu.emplace();
  s.Cpu->User = 10;
  s.Cpu->System = 5;
  s.Cpu->Idle = 85;
  s.Cpu->Percentage = 15;
  s.Memory.emplace();
  s.Memory->Total = 16ull << 30;
  s.Memory->Available = 9ull << 30;
  s.Memory->Used = 7ull << 30;
  return s;
}

// The uplink of a device as the network carries it.
vyn::protocol::lorawan::Message OurUplink() {
  const std::vector<uint8_t> frame = {0x40, 0xF1, 0x7D, 0xBE, 0x49, 0x00, 0x02, 0x00, 0x01,
                                      0x95, 0x43, 0x78, 0x76, 0x2B, 0x11, 0xFF, 0x0D};
  vyn::lorawan::PHYPayload phy;
  if (phy.UnmarshalBinary(frame)) std::abort();
  return vyn::protocol::lorawan::MessageFromPHYPayload(phy);
}

template <class Theirs>
Theirs TheirsOf(const vyn::codec::Message& ours) {
  std::vector<uint8_t> b = ours.Marshal();
  Theirs t;
  t.ParseFromArray(b.data(), static_cast<int>(b.size()));
  return t;
}

template <class Ours>
void OursEncode(benchmark::State& state, const Ours& m) {
  for (auto _ : state) {
    std::vector<uint8_t> b = m.Marshal();
    benchmark::DoNotOptimize(b.data());
  }
}

template <class Theirs>
void ProtocEncode(benchmark::State& state, const Theirs& m) {
  for (auto _ : state) {
    std::string b = m.SerializeAsString();
    benchmark::DoNotOptimize(b.data());
  }
}

template <class Ours>
void OursDecode(benchmark::State& state, const Ours& m) {
  std::vector<uint8_t> b = m.Marshal();
  Ours into;
  if (into.Unmarshal(b) || !into.Equal(m)) state.SkipWithError("our bytes do not decode");
  for (auto _ : state) {
    into.Reset();
    vyn::errors::Error err = into.Unmarshal(b);
    benchmark::DoNotOptimize(err);
  }
}

template <class Theirs>
void ProtocDecode(benchmark::State& state, const Theirs& m) {
  std::string b = m.SerializeAsString();
  Theirs into;
  if (b.size() < 30) state.SkipWithError("protoc's record lost its fields");
  for (auto _ : state) {
    bool ok = into.ParseFromArray(b.data(), static_cast<int>(b.size()));
    benchmark::DoNotOptimize(ok);
  }
}

// Both directions of one record, ours against protoc's class.
template <class Theirs, class Ours>
void PairsOf(const std::string& name, const Ours& ours) {
  const Theirs theirs = TheirsOf<Theirs>(ours);
  vyn::bench::Pair(
      "encode/" + name, [ours](benchmark::State& s) { OursEncode(s, ours); },
      [theirs](benchmark::State& s) { ProtocEncode(s, theirs); });
  vyn::bench::Pair(
      "decode/" + name, [ours](benchmark::State& s) { OursDecode(s, ours); },
      [theirs](benchmark::State& s) { ProtocDecode(s, theirs); });
}

}  // namespace

int main(int argc, char** argv) {
  PairsOf<::api::ComponentStats>("ComponentStats", OurComponent());
  PairsOf<::api::SystemStats>("SystemStats", OurSystem());
  PairsOf<::lorawan::Message>("lorawan.Message", OurUplink());
  return vyn::bench::Main(argc, argv);
}
