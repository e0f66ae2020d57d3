// The gRPC runtime's lifetime in the tool.
#include "common/grpc/rpc/runtime.h"

#include <grpc/event_engine/event_engine.h>
#include <grpc/grpc.h>

#include <atomic>

// The runtime's built-in factory, which `CreateEventEngine` uses when no
// other is set. The runtime exports it without declaring it in its public
// headers.
namespace grpc_event_engine::experimental {
std::unique_ptr<EventEngine> DefaultEventEngineFactory();
}  // namespace grpc_event_engine::experimental

namespace vyn::rpc::internal {
namespace {

// Forwards every operation to one event engine that lives as long as the
// process, made by the first operation that needs it. The runtime's own
// engine starts a thread per processor as soon as it is made, while a
// command's unary calls never hand it any work: made up front, it would
// cost a command those threads for nothing.
class SharedEventEngine final : public grpc_event_engine::experimental::EventEngine {
 public:
  absl::StatusOr<std::unique_ptr<Listener>> CreateListener(
      Listener::AcceptCallback on_accept, absl::AnyInvocable<void(absl::Status)> on_shutdown,
      const grpc_event_engine::experimental::EndpointConfig& config,
      std::unique_ptr<grpc_event_engine::experimental::MemoryAllocatorFactory> allocators) override {
    return Engine().CreateListener(std::move(on_accept), std::move(on_shutdown), config, std::move(allocators));
  }
  ConnectionHandle Connect(OnConnectCallback on_connect, const ResolvedAddress& addr,
                           const grpc_event_engine::experimental::EndpointConfig& args,
                           grpc_event_engine::experimental::MemoryAllocator allocator, Duration timeout) override {
    return Engine().Connect(std::move(on_connect), addr, args, std::move(allocator), timeout);
  }
  bool CancelConnect(ConnectionHandle handle) override { return Engine().CancelConnect(handle); }
  // No thread is the engine's before the engine is made.
  bool IsWorkerThread() override {
    EventEngine* engine = made_.load(std::memory_order_acquire);
    return engine != nullptr && engine->IsWorkerThread();
  }
  std::unique_ptr<DNSResolver> GetDNSResolver(const DNSResolver::ResolverOptions& options) override {
    return Engine().GetDNSResolver(options);
  }
  void Run(Closure* closure) override { Engine().Run(closure); }
  void Run(absl::AnyInvocable<void()> closure) override { Engine().Run(std::move(closure)); }
  TaskHandle RunAfter(Duration when, Closure* closure) override { return Engine().RunAfter(when, closure); }
  TaskHandle RunAfter(Duration when, absl::AnyInvocable<void()> closure) override {
    return Engine().RunAfter(when, std::move(closure));
  }
  bool Cancel(TaskHandle handle) override { return Engine().Cancel(handle); }

  static bool Made() { return made_.load(std::memory_order_acquire) != nullptr; }

 private:
  // The engine, made by the first caller, by the runtime's built-in
  // factory (the one set below hands out this forwarder).
  static EventEngine& Engine() {
    static EventEngine* const engine = [] {
      EventEngine* e = grpc_event_engine::experimental::DefaultEventEngineFactory().release();
      made_.store(e, std::memory_order_release);
      return e;
    }();
    return *engine;
  }

  static inline std::atomic<EventEngine*> made_{nullptr};
};
}  // namespace

// Left alone, the runtime shuts down when its last channel goes and starts
// afresh with the next one, and each channel that finds no other alive gets
// an event engine of its own, which starts a thread per processor: a command
// that closes one connection before it dials the next (the Discovery
// server, then the component it found) would pay all of that twice. The
// factory is set before the runtime starts, so that the runtime never makes
// an engine of its own. The engine is never destroyed: the process exit ends
// its threads.
void StartRuntime() {
  static const bool started = [] {
    grpc_event_engine::experimental::SetEventEngineFactory([] { return std::make_unique<SharedEventEngine>(); });
    grpc_init();
    return true;
  }();
  (void)started;
}

bool EventEngineMade() { return SharedEventEngine::Made(); }

}  // namespace vyn::rpc::internal
