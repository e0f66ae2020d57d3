// A dialled gRPC connection with the interceptor chains of its dial options.
//
//   Result<std::shared_ptr<rpc::Conn>> conn =
//       rpc::Dial(ctx, "localhost:1902", {rpc::WithInsecure(), rpc::WithChainUnaryInterceptor({...})});
//
// A dial returns as soon as the connection object exists; an unreachable
// target shows up as the error of the first call. Calls are made through
// rpc/call.h; `Close` ends the connection for good.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/grpc/rpc/interceptor.h"
#include "common/roots/cert_pool.h"
#include "utils/errors/result.h"

namespace grpc {
class Channel;
}

namespace vyn::rpc {

// TLS transport security: the name the server's certificate must carry (empty:
// the host of the target) and the trusted roots, read at dial time.
struct TLSConfig {
  std::string server_name;
  std::shared_ptr<roots::CertPool> root_cas;
};

// Keep-alive pings: after `time` without activity, a ping; no answer within
// `timeout` counts the connection as broken.
struct KeepaliveParams {
  std::chrono::milliseconds time{0};
  std::chrono::milliseconds timeout{0};
  bool permit_without_stream = false;
};

struct DialSettings {
  std::vector<UnaryInterceptor> unary;    // outermost first
  std::vector<StreamInterceptor> stream;  // outermost first
  std::optional<KeepaliveParams> keepalive;
  std::optional<int> max_receive_message_size;  // bytes; the runtime's 4 MiB without
  std::optional<TLSConfig> tls;
  bool insecure = false;
};

using DialOption = std::function<void(DialSettings&)>;

// Appends interceptors to the chains (later options go inside earlier ones).
DialOption WithChainUnaryInterceptor(std::vector<UnaryInterceptor> interceptors);
DialOption WithChainStreamInterceptor(std::vector<StreamInterceptor> interceptors);
DialOption WithKeepaliveParams(KeepaliveParams params);
// The largest message a call may receive, in bytes; a larger one fails the
// call with RESOURCE_EXHAUSTED.
DialOption WithMaxReceiveMessageSize(int bytes);
DialOption WithTransportCredentials(TLSConfig tls);
// Plaintext transport.
DialOption WithInsecure();

class Conn : public std::enable_shared_from_this<Conn> {
 public:
  // Made by `Dial`.
  Conn(std::string target, std::shared_ptr<grpc::Channel> channel, DialSettings settings);
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  const std::string& Target() const { return target_; }
  bool Secure() const { return secure_; }

  // Runs one unary call through the unary chain. Returns what the chain
  // returns (with the pool's options: one of the tool's error kinds).
  errors::Error Invoke(const vynctx::Context& ctx, const std::string& method, const OutMessage& request,
                       InMessage* reply, CallOptions options = {});
  // Opens a stream through the stream chain.
  Opened NewStream(const vynctx::Context& ctx, const StreamDesc& desc, const std::string& method,
                   CallOptions options = {});

  // Closes the connection: calls made afterwards fail with `ErrConnClosing()`;
  // calls in progress go on until they end. Closing again returns
  // `ErrConnClosing()`.
  errors::Error Close();
  bool IsClosed() const;

  // The runtime's channel; null once closed.
  std::shared_ptr<grpc::Channel> Channel() const;

 private:
  const std::string target_;
  const bool secure_;
  UnaryInvoker unary_;
  Streamer streamer_;
  mutable std::mutex mu_;
  std::shared_ptr<grpc::Channel> channel_;
};

// Whether `target` is a host and a port joined by ":": a DNS name or an
// IPv4 address, or an IPv6 address in brackets, then a decimal port from 1
// to 65535 ("eu.vynmesh.net:1904", "[::1]:1904"; not "unix:/run/h.sock").
bool IsHostAndPort(std::string_view target);

// Dials `target` with `options`; one of `WithTransportCredentials` and
// `WithInsecure` is required. A host and port is always resolved as a
// name, even one whose host the runtime would take for an address scheme
// of its own ("unix:1904"); any other target goes to the runtime as it
// stands. Fails when neither is given, when the TLS roots
// are empty or unusable, or when `ctx` has ended by the time the connection
// object exists.
Result<std::shared_ptr<Conn>> Dial(const vynctx::Context& ctx, const std::string& target,
                                   const std::vector<DialOption>& options);

}  // namespace vyn::rpc
