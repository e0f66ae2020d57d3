// Costs of the account client's own work around each request: writing a
// request body, reading a listing of applications, reading token claims and
// the scoped-token file. The network exchange itself is not measured here.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "accountlib/account/account.h"
#include "accountlib/claims/claims.h"
#include "accountlib/tokens/file_store.h"
#include "accountlib/util/engine.h"
#include "listing.h"

namespace {

using namespace vyn;

using bench::Listing;

void BM_EncodeGatewayEdits(benchmark::State& state) {
  account::GatewayEdits edits;
  edits.Owner = "jo";
  edits.LocationPublic = true;
  edits.AntennaLocation = account::Location{4.8951, 52.3702, 12};
  edits.Attributes = account::GatewayAttributes{"Brand <x>", "Model", "indoor", {}, {}, "Roof & mast"};
  edits.FallbackRouters = std::vector<std::string>{"r1", "r2"};
  // The record is built once before the loop, so an iteration pays for the encoding alone;
  // DoNotOptimize keeps the unused result from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(accountutil::EncodeBody(edits));
}
BENCHMARK(BM_EncodeGatewayEdits);

void BM_DecodeApplications(benchmark::State& state) {
  const std::string body = Listing(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new vector each time makes every decode start without elements or capacity left from the
    // last one; its allocation and release are therefore timed too.
    std::vector<account::Application> apps;
    benchmark::DoNotOptimize(accountutil::DecodeText(body, apps));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeApplications)->Arg(1)->Arg(100);

void BM_StreamApplications(benchmark::State& state) {
  const std::string body = Listing(100);
  for (auto _ : state) {
    // Reading uses up a stream, so each iteration opens its own over the same body of 100
    // applications, the larger size of BM_DecodeApplications.
    account::ApplicationStream stream(body);
    (void)stream.Start();
    while (stream.Next().ok()) {
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_StreamApplications);

void BM_Claims(benchmark::State& state) {
  const std::string token =
      "eyJhbGciOiJub25lIn0."
      "eyJpc3MiOiJ2eW4iLCJleHAiOjE4MDAwMDAwMDAsInNjb3BlIjpbImFwcHM6ZGVtbyJdLCJhcHBzIjp7ImRlbW8iOlsic2V0dGluZ3MiXX19"
      ".sig";
  for (auto _ : state) benchmark::DoNotOptimize(claims::FromTokenWithoutValidation(token));
}
BENCHMARK(BM_Claims);

void BM_ScopedTokenFileRead(benchmark::State& state) {
  char tmpl[] = "/tmp/vyn-bench-tokens-XXXXXX";
  // mkdtemp replaces the X's in place, which is why tmpl is a writable array and not a pointer to
  // a literal.
  const std::string dir = mkdtemp(tmpl);
  const std::string file = dir + "/server.derived-tokens";
  auto store = tokens::FileStore(file);
  // Each i gives a different scope: with an argument of 10, apps:app-0 to apps:app-9 are set, all
  // before timing starts.
  for (int i = 0; i < state.range(0); i++) {
    (void)store->Set("parent", {"apps:app-" + std::to_string(i)}, "token", std::chrono::hours(1));
  }
  // No scope set above equals apps:missing, so this times a lookup that finds no match.
  for (auto _ : state) benchmark::DoNotOptimize(store->Get("parent", "apps:missing"));
  // The file goes first because rmdir removes only an empty directory.
  unlink(file.c_str());
  rmdir(dir.c_str());
}
BENCHMARK(BM_ScopedTokenFileRead)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
