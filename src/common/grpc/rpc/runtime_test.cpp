// The runtime's shared event engine: made only once work is handed to it,
// and then running that work.
#include <grpc/event_engine/event_engine.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "common/grpc/grpctest/certs.h"
#include "common/grpc/grpctest/server.h"
#include "common/grpc/rpc/call.h"
#include "common/grpc/rpc/proto.h"
#include "common/grpc/rpc/runtime.h"

namespace vyn::rpc {
namespace {

using grpctest::Echo;
using grpc_event_engine::experimental::CreateEventEngine;
using grpc_event_engine::experimental::EventEngine;
using namespace std::chrono_literals;

// Work handed to an engine, and whether it ran.
class Ran {
 public:
  void Done() {
    std::lock_guard lock(mu_);
    done_ = true;
    cv_.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, 30s, [&] { return done_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
};

// The fault found, or nullptr. Needs a process in which nothing has used
// the engine yet.
const char* CheckEngine() {
  grpctest::KeyPair pair = grpctest::MakeServerCertificate();
  grpctest::TesterService service;
  grpctest::TestServer server({&service}, &pair);
  auto trusted = std::make_shared<roots::CertPool>();
  if (!trusted->AppendCertsFromPEM(pair.cert_pem)) return "the test certificate does not parse";
  Result<std::shared_ptr<Conn>> conn =
      Dial(vynctx::Background(), server.Address(), {WithTransportCredentials({"", trusted})});
  if (!conn.ok()) return "the dial failed";
  Echo req, resp;
  req.set_text("secure");
  if (!Invoke(**conn, vynctx::Background(), "/vyntest.Tester/Unary", req, &resp).ok() || resp.text() != "secure") {
    return "the call failed";
  }
  if (internal::EventEngineMade()) return "a dial and a unary call over TLS made the engine";

  // Every engine the runtime asks for forwards to the one shared engine.
  std::unique_ptr<EventEngine> first = CreateEventEngine();
  std::unique_ptr<EventEngine> second = CreateEventEngine();
  if (first->IsWorkerThread()) return "a thread is the engine's before the engine is made";
  if (internal::EventEngineMade()) return "asking for an engine made it";
  Ran now, later;
  first->Run([&] { now.Done(); });
  if (!internal::EventEngineMade()) return "work was handed over, but no engine was made";
  second->RunAfter(1ms, [&] { later.Done(); });
  if (!now.Wait()) return "the work handed to the engine never ran";
  if (!later.Wait()) return "the work handed to the engine for later never ran";
  return nullptr;
}

// In a process of its own: other tests may have handed the engine work.
TEST(Runtime, EventEngineIsMadeByItsFirstWorkAndRunsIt) {
  EXPECT_EXIT(
      {
        const char* fault = CheckEngine();
        if (fault) std::fprintf(stderr, "%s\n", fault);
        std::fflush(stderr);
        std::_Exit(fault ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace vyn::rpc
