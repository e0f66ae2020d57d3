// Costs of the foundation that every command pays: parsing identifiers,
// the ID check on long input, record JSON both ways, and one console line.
#include <benchmark/benchmark.h>

#include <sstream>

#include "api/validation.h"
#include "common/handlers/cli/handler.h"
#include "core/types/devaddr.h"
#include "core/types/identifiers.h"
#include "core/types/records_json.h"

namespace {

using namespace vyn;

void BM_ParseDevEUI(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(types::ParseDevEUI("70b3d57ef0000024"));
}
BENCHMARK(BM_ParseDevEUI);

void BM_ParseDevAddrPrefix(benchmark::State& state) {
  // With a length of 24 the last byte, DA, lies outside the prefix, so the input is an address not
  // yet cut to its prefix.
  for (auto _ : state) benchmark::DoNotOptimize(types::ParseDevAddrPrefix("26001ADA/24"));
}
BENCHMARK(BM_ParseDevAddrPrefix);

// The check stays linear however long or hostile the input.
void BM_ValidID(benchmark::State& state) {
  std::string id;
  // Yields 2n + 1 characters, alternating a letter and a hyphen and ending in a letter: 35 gives
  // 71, 1 << 20 gives 2097153.
  for (int64_t i = 0; i < state.range(0); i++) id += "a-";
  id += "a";
  for (auto _ : state) benchmark::DoNotOptimize(api::ValidID(id));
}
BENCHMARK(BM_ValidID)->Arg(35)->Arg(1 << 10)->Arg(1 << 20);

types::UplinkMessage Uplink() {
  types::UplinkMessage up;
  up.AppID = "my-app";
  up.DevID = "my-dev";
  up.FPort = 1;
  up.FCnt = 42;
  up.PayloadRaw = {1, 2, 3, 4, 5, 6, 7, 8};
  up.PayloadFields = nlohmann::json::parse(R"({"temperature":21.5,"humidity":40})");
  up.Metadata.Frequency = 868.1f;
  up.Metadata.DataRate = "SF7BW125";
  // Seconds and nanoseconds since the epoch: 2017-05-11T08:32:12.52Z, so the JSON time has a
  // fractional part.
  up.Metadata.Time = types::JSONTime::FromUnix(1494491532, 520000000);
  for (int i = 0; i < 3; i++) {
    types::GatewayMetadata gw;
    gw.GtwID = "gateway-" + std::to_string(i);
    gw.RSSI = -110;
    gw.SNR = 7.5f;
    up.Metadata.Gateways.push_back(gw);
  }
  return up;
}

void BM_MarshalUplink(benchmark::State& state) {
  types::UplinkMessage up = Uplink();
  for (auto _ : state) benchmark::DoNotOptimize(types::MarshalJSON(up));
}
BENCHMARK(BM_MarshalUplink);

void BM_UnmarshalUplink(benchmark::State& state) {
  // The text is encoded once, outside the loop, and its length also serves as the byte count per
  // iteration below.
  std::string text = *types::MarshalJSON(Uplink());
  for (auto _ : state) {
    types::UplinkMessage up;
    benchmark::DoNotOptimize(types::UnmarshalJSON(text, up));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_UnmarshalUplink);

void BM_ConsoleLine(benchmark::State& state) {
  // Declared before the handler that writes to it, so it is destroyed after it.
  std::ostringstream out;
  cli::Handler handler(out, true);
  // Two text fields and one 16-byte binary field, so that the line covers both kinds of value.
  log::Entry entry{log::Level::Info,
                   "Registered device",
                   {{"AppID", "my-app"}, {"DevID", "my-dev"}, {"AppKey", std::vector<uint8_t>(16, 0xAB)}}};
  for (auto _ : state) {
    handler.HandleLog(entry);
    // Empties the stream after each line; otherwise the text would grow with the iteration count
    // and buffer growth would distort the time. The reset itself is part of what is measured.
    out.str("");
  }
}
BENCHMARK(BM_ConsoleLine);

}  // namespace

BENCHMARK_MAIN();
