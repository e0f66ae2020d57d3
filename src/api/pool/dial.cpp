#include "api/pool/dial.h"

#include <grpcpp/channel.h>
#include <grpcpp/support/byte_buffer.h>

#include "api/pool/pool.h"
#include "common/grpc/rpc/status.h"
#include "common/grpc/rpc/transport.h"
#include "common/log/log.h"

namespace vyn::api {

std::atomic<bool> AllowInsecureFallback{false};

namespace {

constexpr std::chrono::seconds kHandshakeTimeout{20};

// An empty message both ways: the probe needs no answer, only its status.
class Empty final : public rpc::OutMessage, public rpc::InMessage {
 public:
  errors::Error Encode(grpc::ByteBuffer* out) const override {
    out->Clear();
    return errors::Error();
  }
  errors::Error Decode(grpc::ByteBuffer*) override { return errors::Error(); }
};

// Waits until the connection is up or down and tells whether TLS failed
// because the peer's first bytes were no TLS record (OpenSSL: "wrong version
// number"), as a plaintext server answers.
bool TLSRecordHeaderFailure(rpc::Conn& conn) {
  std::shared_ptr<grpc::Channel> channel = conn.Channel();
  if (!channel) return false;
  auto deadline = std::chrono::system_clock::now() + kHandshakeTimeout;
  grpc_connectivity_state state = channel->GetState(true);
  while (state == GRPC_CHANNEL_IDLE || state == GRPC_CHANNEL_CONNECTING) {
    if (!channel->WaitForStateChange(state, deadline)) return false;
    state = channel->GetState(true);
  }
  if (state != GRPC_CHANNEL_TRANSIENT_FAILURE) return false;
  // The runtime tells why a connection failed only through a call, which
  // fails at once while the connection is down. It never reaches a server.
  auto [ctx, cancel] = vynctx::WithDeadline(vynctx::Background(), deadline);
  Empty message;
  rpc::UnaryCall probe{"/grpc.health.v1.Health/Check", &message, &message, {}, conn.shared_from_this()};
  errors::Error err = rpc::internal::TransportInvoke(ctx, probe);
  cancel();
  return rpc::CodeOf(err) == rpc::kUnavailable &&
         rpc::DescriptionOf(err).find("wrong version number") != std::string::npos;
}

}  // namespace

Result<std::shared_ptr<rpc::Conn>> Dial(const std::string& target) {
  Result<std::shared_ptr<rpc::Conn>> conn = pool::Global().DialSecure(target);
  if (!conn.ok() || !AllowInsecureFallback || !TLSRecordHeaderFailure(**conn)) return conn;
  pool::Global().Close({target});
  log::Logger log = log::Get();
  log->Warn("Could not connect to gRPC server with TLS, will reconnect without TLS");
  log->Warnf("This is a security risk, you should enable TLS on %s", target);
  return pool::Global().DialInsecure(target);
}

}  // namespace vyn::api
