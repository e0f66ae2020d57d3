// Costs of recording events on a trace and carrying it in a message: a new
// event that copies or takes over its receiver, and the encoding, decoding
// and event log of a trace of several events.
#include <benchmark/benchmark.h>

#include "api/protocol/protocol.h"
#include "api/trace/trace.h"

namespace {

using namespace vyn;

// A chain of `n` events with two metadata entries each.
trace::Trace Chain(int n) {
  trace::Trace t = *trace::WithEvent(nullptr, "receive", {"gateway", "eui-0102030405060708", "n", 0});
  for (int i = 1; i < n; ++i) t = *std::move(t).WithEvent("forward", {"router", "r1", "n", i});
  return t;
}

void BM_WithEventCopy(benchmark::State& state) {
  trace::Trace t = Chain(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(t.WithEvent("send", {"k", "v"}));
}
BENCHMARK(BM_WithEventCopy)->Arg(1)->Arg(10);

void BM_WithEventMove(benchmark::State& state) {
  trace::Trace t = Chain(1);
  for (auto _ : state) {
    trace::Trace next = *std::move(t).WithEvent("send", {"k", "v"});
    t = std::move(next.Parents[0]);  // keep the chain at one event
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_WithEventMove);

void BM_TraceMarshal(benchmark::State& state) {
  trace::Trace t = Chain(10);
  for (auto _ : state) benchmark::DoNotOptimize(t.Marshal());
}
BENCHMARK(BM_TraceMarshal);

void BM_TraceUnmarshal(benchmark::State& state) {
  std::vector<uint8_t> bytes = Chain(10).Marshal();
  for (auto _ : state) {
    trace::Trace t;
    benchmark::DoNotOptimize(t.Unmarshal(bytes));
  }
}
BENCHMARK(BM_TraceUnmarshal);

void BM_EventLog(benchmark::State& state) {
  trace::Trace t = Chain(10);
  for (auto _ : state) benchmark::DoNotOptimize(t.EventLog());
}
BENCHMARK(BM_EventLog);

void BM_WrapperRoundTrip(benchmark::State& state) {
  protocol::Message m;
  m.InitLoRaWAN().MHDR.MType = protocol::lorawan::MType::UNCONFIRMED_UP;
  m.GetLoRaWAN()->MIC = {1, 2, 3, 4};
  for (auto _ : state) {
    protocol::Message back;
    benchmark::DoNotOptimize(back.Unmarshal(m.Marshal()));
  }
}
BENCHMARK(BM_WrapperRoundTrip);

}  // namespace

BENCHMARK_MAIN();
