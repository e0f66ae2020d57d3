// Costs of the records the tool handles on every router and handler lookup
// and in every simulated uplink: decoding a listing of announcements,
// collecting a broker's prefixes, and encoding and decoding the gateway's
// receive metadata and status report.
#include <benchmark/benchmark.h>

#include "api/discovery/discovery.h"
#include "api/gateway/gateway.h"

namespace {

using namespace vyn;

// Builds n announcements that differ only in ID, so the size of the encoded listing grows almost
// linearly with n. The 1200-byte certificate is by far the longest field of each.
discovery::AnnouncementsResponse Listing(int n) {
  discovery::AnnouncementsResponse r;
  for (int i = 0; i < n; i++) {
    discovery::Announcement& a = r.Services.emplace_back();
    a.ID = "broker-" + std::to_string(i);
    a.ServiceName = "broker";
    a.ServiceVersion = "2.0.0-dev";
    a.NetAddress = "broker.example.net:1900";
    a.Certificate = std::string(1200, 'c');
    a.Public = true;
    for (int p = 0; p < 8; p++) {
      // Only the third byte varies, so the eight prefixes within one announcement are distinct: p
      // = 3 gives 24, 0x26, 3, 0, 0. Each announcement carries the same eight.
      a.Metadata.emplace_back().Metadata =
          discovery::Metadata_DevAddrPrefix{{24, 0x26, static_cast<uint8_t>(p), 0, 0}};
    }
  }
  return r;
}

void BM_DecodeAnnouncementListing(benchmark::State& state) {
  // Building and encoding happen once, before the loop, so that only decoding is timed.
  std::vector<uint8_t> bytes = Listing(static_cast<int>(state.range(0))).Marshal();
  for (auto _ : state) {
    // A fresh response in each pass keeps records of the previous decode out of this one; its
    // construction and destruction count towards the time.
    discovery::AnnouncementsResponse r;
    benchmark::DoNotOptimize(r.Unmarshal(bytes));
  }
  // The product of the signed iteration count and the unsigned size is unsigned, hence the cast
  // back to the signed type.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeAnnouncementListing)->Arg(1)->Arg(50);

void BM_DevAddrPrefixes(benchmark::State& state) {
  // Copies the announcement out, because the temporary listing is gone at the end of this
  // statement.
  discovery::Announcement a = Listing(1).Services[0];
  for (auto _ : state) benchmark::DoNotOptimize(a.DevAddrPrefixes());
}
BENCHMARK(BM_DevAddrPrefixes);

gateway::RxMetadata Uplink() {
  gateway::RxMetadata m;
  m.GatewayID = "my-gateway";
  m.Frequency = 868100000;
  m.RSSI = -25;
  m.SNR = 5;
  m.Antennas.resize(2);
  // emplace creates the location before the field is set, so the encoder has a nested record to
  // write.
  m.Location.emplace().Latitude = 52.37f;
  return m;
}

void BM_EncodeRxMetadata(benchmark::State& state) {
  gateway::RxMetadata m = Uplink();
  for (auto _ : state) benchmark::DoNotOptimize(m.Marshal());
}
BENCHMARK(BM_EncodeRxMetadata);

void BM_DecodeRxMetadata(benchmark::State& state) {
  std::vector<uint8_t> bytes = Uplink().Marshal();
  for (auto _ : state) {
    gateway::RxMetadata m;
    benchmark::DoNotOptimize(m.Unmarshal(bytes));
  }
}
BENCHMARK(BM_DecodeRxMetadata);

void BM_EncodeStatus(benchmark::State& state) {
  gateway::Status s;
  s.Time = 1700000000000000000;
  s.IP = {"10.0.0.1", "fe80::1"};
  s.Platform = "linux";
  s.Description = "roof";
  s.Location.emplace().Latitude = 52.37f;
  s.OS.emplace().Load_1 = 0.5f;
  s.RxIn = s.RxOk = 1000;
  for (auto _ : state) benchmark::DoNotOptimize(s.Marshal());
}
BENCHMARK(BM_EncodeStatus);

}  // namespace

BENCHMARK_MAIN();
