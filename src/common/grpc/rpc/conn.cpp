/*
 * Turns dial options into a gRPC channel and a connection whose calls pass interceptor chains
 * before they reach the transport. `Dial` starts the runtime, applies the options in order,
 * settles the credentials and then builds the channel, without waiting for the server. The
 * constructor builds both chains once, and they stay fixed from then on. The channel pointer is
 * the one member that changes: a mutex guards it and `Close` empties it. Each call carries a
 * shared pointer to its connection, so a `Conn` must be owned by a `shared_ptr`.
 */
#include "common/grpc/rpc/conn.h"

#include <arpa/inet.h>
#include <grpcpp/channel.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <algorithm>
#include <cctype>

#include "common/grpc/rpc/runtime.h"
#include "common/grpc/rpc/status.h"
#include "common/grpc/rpc/transport.h"

namespace vyn::rpc {
namespace {

// Wraps `innermost` in the interceptors, the first one outermost.
template <class Next, class Interceptor>
Next Chain(Next innermost, const std::vector<Interceptor>& interceptors) {
  // Built from the inside out: for {a, b} the loop first wraps the transport in b, then that in a.
  // With no interceptors the transport itself is returned.
  Next next = std::move(innermost);
  for (auto it = interceptors.rbegin(); it != interceptors.rend(); ++it) {
    // Captures by value, so each layer owns what lies inside it. A reference to `next` would end
    // up naming the layer itself.
    next = [interceptor = *it, next](const vynctx::Context& ctx, const auto& call) {
      return interceptor(ctx, call, next);
    };
  }
  return next;
}

Result<std::shared_ptr<grpc::ChannelCredentials>> Credentials(const DialSettings& s) {
  if (s.tls) return internal::TLSCredentials(*s.tls);
  if (s.insecure) return grpc::InsecureChannelCredentials();
  return errors::New(
      "grpc: no transport security set (use grpc.WithInsecure() explicitly or set credentials)");
}

}  // namespace

DialOption WithChainUnaryInterceptor(std::vector<UnaryInterceptor> interceptors) {
  return [interceptors = std::move(interceptors)](DialSettings& s) {
    // Appends, so repeated options add up; the single-valued settings below are overwritten by the
    // last option instead.
    s.unary.insert(s.unary.end(), interceptors.begin(), interceptors.end());
  };
}

DialOption WithChainStreamInterceptor(std::vector<StreamInterceptor> interceptors) {
  return [interceptors = std::move(interceptors)](DialSettings& s) {
    s.stream.insert(s.stream.end(), interceptors.begin(), interceptors.end());
  };
}

DialOption WithKeepaliveParams(KeepaliveParams params) {
  return [params](DialSettings& s) { s.keepalive = params; };
}

DialOption WithMaxReceiveMessageSize(int bytes) {
  return [bytes](DialSettings& s) { s.max_receive_message_size = bytes; };
}

DialOption WithTransportCredentials(TLSConfig tls) {
  return [tls = std::move(tls)](DialSettings& s) {
    // Copied and not moved, so the same option can be applied to more than one dial.
    s.tls = tls;
    // Each transport option undoes the other, so the last one given wins.
    s.insecure = false;
  };
}

DialOption WithInsecure() {
  return [](DialSettings& s) {
    s.insecure = true;
    s.tls.reset();
  };
}

Conn::Conn(std::string target, std::shared_ptr<grpc::Channel> channel, DialSettings settings)
    : target_(std::move(target)),
      secure_(settings.tls.has_value()),
      unary_(Chain<UnaryInvoker>(internal::TransportInvoke, settings.unary)),
      streamer_(Chain<Streamer>(internal::TransportNewStream, settings.stream)),
      channel_(std::move(channel)) {}

Conn::~Conn() = default;

errors::Error Conn::Invoke(const vynctx::Context& ctx, const std::string& method, const OutMessage& request,
                           InMessage* reply, CallOptions options) {
  // The request and reply are only pointed to and must outlive the call. `shared_from_this` keeps
  // the connection alive meanwhile. Closure is not checked here, so the interceptors run even on a
  // closed connection.
  UnaryCall call{method, &request, reply, options, shared_from_this()};
  return unary_(ctx, call);
}

Opened Conn::NewStream(const vynctx::Context& ctx, const StreamDesc& desc, const std::string& method,
                       CallOptions options) {
  StreamCall call{desc, method, options, shared_from_this()};
  return streamer_(ctx, call);
}

errors::Error Conn::Close() {
  // Has to be declared before the lock: locals are destroyed in reverse order, so the channel is
  // released once the mutex is free.
  std::shared_ptr<grpc::Channel> channel;
  std::lock_guard lock(mu_);
  if (!channel_) return ErrConnClosing();
  channel.swap(channel_);  // dropped after the lock; calls in progress hold their own reference
  return errors::Error();
}

bool Conn::IsClosed() const {
  std::lock_guard lock(mu_);
  return channel_ == nullptr;
}

// Returns a counted reference taken under the lock, so the caller's channel survives a `Close`
// that follows.
std::shared_ptr<grpc::Channel> Conn::Channel() const {
  std::lock_guard lock(mu_);
  return channel_;
}

bool IsHostAndPort(std::string_view target) {
  // The last colon separates the port, so "[::1]:1904" splits into "[::1]" and "1904".
  const size_t colon = target.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view host = target.substr(0, colon), port = target.substr(colon + 1);
  // At most five digits and nothing else, so `std::stoi` below can neither throw nor overflow: the
  // largest input is 99999.
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const int number = std::stoi(std::string(port));
  if (number < 1 || number > 65535) return false;
  // Brackets must hold a valid IPv6 address. "[]" skips this branch and fails below, where
  // brackets are not allowed.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    const std::string address(host.substr(1, host.size() - 2));
    in6_addr parsed;
    return inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
  }
  // A colon is not accepted here, so an IPv6 address without brackets is refused. The cast is
  // needed because `std::isalnum` is undefined for negative values.
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
  });
}

Result<std::shared_ptr<Conn>> Dial(const vynctx::Context& ctx, const std::string& target,
                                   const std::vector<DialOption>& options) {
  // Comes before the first gRPC object is made, since the event engine factory must be set before
  // the runtime starts.
  internal::StartRuntime();
  DialSettings settings;
  for (const DialOption& option : options) option(settings);
  Result<std::shared_ptr<grpc::ChannelCredentials>> creds = Credentials(settings);
  if (!creds.ok()) return creds.error();

  grpc::ChannelArguments args;
  if (settings.keepalive) {
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, static_cast<int>(settings.keepalive->time.count()));
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, static_cast<int>(settings.keepalive->timeout.count()));
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, settings.keepalive->permit_without_stream ? 1 : 0);
  }
  if (settings.max_receive_message_size) args.SetMaxReceiveMessageSize(*settings.max_receive_message_size);
  // Without an override the certificate is checked against the host of the target.
  if (settings.tls && !settings.tls->server_name.empty()) {
    args.SetSslTargetNameOverride(settings.tls->server_name);
  }
  // Every connection gets its own transport, so that closing one never
  // disturbs another to the same target.
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  const std::string channel_target = IsHostAndPort(target) ? "dns:///" + target : target;
  std::shared_ptr<grpc::Channel> channel = grpc::CreateCustomChannel(channel_target, *creds, args);
  // Checked last, so a context that ends during the setup also fails the dial; the new channel is
  // then dropped.
  if (errors::Error err = ctx.Err()) return err;
  return std::make_shared<Conn>(target, std::move(channel), std::move(settings));
}

}  // namespace vyn::rpc
