#include "common/grpc/rpc/conn.h"

#include <grpcpp/channel.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "common/grpc/rpc/status.h"
#include "common/grpc/rpc/transport.h"

namespace vyn::rpc {
namespace {

// Wraps `innermost` in the interceptors, the first one outermost.
template <class Next, class Interceptor>
Next Chain(Next innermost, const std::vector<Interceptor>& interceptors) {
  Next next = std::move(innermost);
  for (auto it = interceptors.rbegin(); it != interceptors.rend(); ++it) {
    next = [interceptor = *it, next](const vynctx::Context& ctx, const auto& call) {
      return interceptor(ctx, call, next);
    };
  }
  return next;
}

Result<std::shared_ptr<grpc::ChannelCredentials>> Credentials(const DialSettings& s) {
  if (s.tls) {
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = s.tls->root_cas ? s.tls->root_cas->PEM() : std::string();
    // An empty pool would make the runtime fall back to roots of its own;
    // a TLS dial trusts exactly the roots it was given.
    if (options.pem_root_certs.empty()) return errors::New("tls: no root certificates to trust");
    auto creds = grpc::SslCredentials(options);
    if (!creds) return errors::New("tls: could not make TLS credentials");
    return creds;
  }
  if (s.insecure) return grpc::InsecureChannelCredentials();
  return errors::New(
      "grpc: no transport security set (use grpc.WithInsecure() explicitly or set credentials)");
}

}  // namespace

DialOption WithChainUnaryInterceptor(std::vector<UnaryInterceptor> interceptors) {
  return [interceptors = std::move(interceptors)](DialSettings& s) {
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

DialOption WithTransportCredentials(TLSConfig tls) {
  return [tls = std::move(tls)](DialSettings& s) {
    s.tls = tls;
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
  UnaryCall call{method, &request, reply, options, shared_from_this()};
  return unary_(ctx, call);
}

Opened Conn::NewStream(const vynctx::Context& ctx, const StreamDesc& desc, const std::string& method,
                       CallOptions options) {
  StreamCall call{desc, method, options, shared_from_this()};
  return streamer_(ctx, call);
}

errors::Error Conn::Close() {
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

std::shared_ptr<grpc::Channel> Conn::Channel() const {
  std::lock_guard lock(mu_);
  return channel_;
}

Result<std::shared_ptr<Conn>> Dial(const vynctx::Context& ctx, const std::string& target,
                                   const std::vector<DialOption>& options) {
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
  if (settings.tls && !settings.tls->server_name.empty()) {
    args.SetSslTargetNameOverride(settings.tls->server_name);
  }
  // Every connection gets its own transport, so that closing one never
  // disturbs another to the same target.
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  std::shared_ptr<grpc::Channel> channel = grpc::CreateCustomChannel(target, *creds, args);
  if (errors::Error err = ctx.Err()) return err;
  return std::make_shared<Conn>(target, std::move(channel), std::move(settings));
}

}  // namespace vyn::rpc
