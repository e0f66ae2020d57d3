// The gRPC runtime's lifetime in the tool.
#include "common/grpc/rpc/runtime.h"

#include <grpc/event_engine/event_engine.h>
#include <grpc/grpc.h>

namespace vyn::rpc::internal {
namespace {

// Forwards every operation to one event engine that lives as long as the
// process.
class SharedEventEngine final : public grpc_event_engine::experimental::EventEngine {
 public:
  explicit SharedEventEngine(EventEngine* engine) : engine_(engine) {}

  absl::StatusOr<std::unique_ptr<Listener>> CreateListener(
      Listener::AcceptCallback on_accept, absl::AnyInvocable<void(absl::Status)> on_shutdown,
      const grpc_event_engine::experimental::EndpointConfig& config,
      std::unique_ptr<grpc_event_engine::experimental::MemoryAllocatorFactory> allocators) override {
    return engine_->CreateListener(std::move(on_accept), std::move(on_shutdown), config, std::move(allocators));
  }
  ConnectionHandle Connect(OnConnectCallback on_connect, const ResolvedAddress& addr,
                           const grpc_event_engine::experimental::EndpointConfig& args,
                           grpc_event_engine::experimental::MemoryAllocator allocator, Duration timeout) override {
    return engine_->Connect(std::move(on_connect), addr, args, std::move(allocator), timeout);
  }
  bool CancelConnect(ConnectionHandle handle) override { return engine_->CancelConnect(handle); }
  bool IsWorkerThread() override { return engine_->IsWorkerThread(); }
  std::unique_ptr<DNSResolver> GetDNSResolver(const DNSResolver::ResolverOptions& options) override {
    return engine_->GetDNSResolver(options);
  }
  void Run(Closure* closure) override { engine_->Run(closure); }
  void Run(absl::AnyInvocable<void()> closure) override { engine_->Run(std::move(closure)); }
  TaskHandle RunAfter(Duration when, Closure* closure) override { return engine_->RunAfter(when, closure); }
  TaskHandle RunAfter(Duration when, absl::AnyInvocable<void()> closure) override {
    return engine_->RunAfter(when, std::move(closure));
  }
  bool Cancel(TaskHandle handle) override { return engine_->Cancel(handle); }

 private:
  EventEngine* engine_;
};

}  // namespace

// Left alone, the runtime shuts down when its last channel goes and starts
// afresh with the next one, and each channel that finds no other alive gets
// an event engine of its own, which starts a thread per processor: a command
// that closes one connection before it dials the next (the Discovery
// server, then the component it found) would pay all of that twice. The
// engine is never destroyed: the process exit ends its threads.
void StartRuntime() {
  static const bool started = [] {
    grpc_init();
    static grpc_event_engine::experimental::EventEngine* const engine =
        grpc_event_engine::experimental::CreateEventEngine().release();
    grpc_event_engine::experimental::SetEventEngineFactory(
        [] { return std::make_unique<SharedEventEngine>(engine); });
    return true;
  }();
  (void)started;
}

}  // namespace vyn::rpc::internal
