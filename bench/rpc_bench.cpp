// What the call layer costs on top of the gRPC runtime: one unary call to an
// in-process server on 127.0.0.1 through the bare transport and through the
// pool's default chain (error conversion, call logging), and one message
// received on a server stream through the restarting stream.
#include <benchmark/benchmark.h>

#include "api/pool/pool.h"
#include "common/grpc/grpctest/server.h"
#include "common/grpc/rpc/proto.h"

namespace {

using vyn::grpctest::Echo;
namespace rpc = vyn::rpc;
namespace vynctx = vyn::vynctx;

vyn::grpctest::TesterService& Service() {
  static auto* service = new vyn::grpctest::TesterService;
  return *service;
}

vyn::grpctest::TestServer& Server() {
  static auto* server = new vyn::grpctest::TestServer({&Service()});
  return *server;
}

void UnaryCall(benchmark::State& state, std::vector<rpc::DialOption> options) {
  options.push_back(rpc::WithInsecure());
  auto conn = rpc::Dial(vynctx::Background(), Server().Address(), options);
  Echo req, resp;
  req.set_text("ping");
  for (auto _ : state) {
    if (rpc::Invoke(**conn, vynctx::Background(), "/vyntest.Tester/Unary", req, &resp)) state.SkipWithError("call failed");
  }
}

void BM_UnaryBareTransport(benchmark::State& state) { UnaryCall(state, {}); }
BENCHMARK(BM_UnaryBareTransport)->UseRealTime();

void BM_UnaryDefaultChain(benchmark::State& state) { UnaryCall(state, vyn::pool::DefaultDialOptions()); }
BENCHMARK(BM_UnaryDefaultChain)->UseRealTime();

void BM_ServerStreamMessage(benchmark::State& state) {
  std::vector<rpc::DialOption> options = vyn::pool::DefaultDialOptions();
  options.push_back(rpc::WithInsecure());
  auto conn = rpc::Dial(vynctx::Background(), Server().Address(), options);
  Echo req, got;
  req.set_text("m");
  req.set_count(1 << 30);
  auto stream = rpc::OpenServerStream<Echo, Echo>(**conn, vynctx::Background(), "/vyntest.Tester/ServerStream", req);
  for (auto _ : state) {
    if (stream->Recv(&got)) state.SkipWithError("receive failed");
  }
  stream->Close();
}
BENCHMARK(BM_ServerStreamMessage)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
