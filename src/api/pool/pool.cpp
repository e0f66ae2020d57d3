/*
 * Keeps one dial result for each pair of target and transport security. The caller that finds no
 * entry adds one under the lock, dials after releasing it and fulfils the entry's future; the
 * others wait on that future. Closing cancels the entry's context, waits for its dial, closes the
 * connection and erases the entry, all under the lock.
 */
#include "api/pool/pool.h"

#include <algorithm>
#include <future>

#include "common/grpc/restartstream/restartstream.h"
#include "common/grpc/rpcerror/rpcerror.h"
#include "common/grpc/rpclog/rpclog.h"
#include "common/roots/roots.h"

namespace vyn::pool {

// One target's connection. The first caller dials (outside the pool's lock);
// every other caller, and closing, waits on `result`.
struct Pool::Entry {
  std::string target;
  // Cancels the context that the dial was given, a child of the pool's own.
  vynctx::CancelFunc cancel;
  // Shared, so that any number of callers can read the same result. A failed dial stays here as
  // well, and is returned until the entry is closed.
  std::shared_future<Result<std::shared_ptr<rpc::Conn>>> result;
};

Pool::Pool(vynctx::Context ctx, std::vector<rpc::DialOption> options)
    : ctx_(std::move(ctx)), options_(std::move(options)) {}

Pool::~Pool() { Close(); }

void Pool::SetContext(vynctx::Context ctx) { ctx_ = std::move(ctx); }

void Pool::AddDialOption(std::vector<rpc::DialOption> options) {
  options_.insert(options_.end(), options.begin(), options.end());
}

Result<std::shared_ptr<rpc::Conn>> Pool::DialSecure(const std::string& target, std::optional<rpc::TLSConfig> tls) {
  // The configuration is not part of the key: when the target already has a TLS entry, `tls` has
  // no effect.
  rpc::TLSConfig config = tls ? *tls : TLSConfig(HostOf(target));
  return Dial(target, true, rpc::WithTransportCredentials(std::move(config)));
}

Result<std::shared_ptr<rpc::Conn>> Pool::DialInsecure(const std::string& target) {
  return Dial(target, false, rpc::WithInsecure());
}

Result<std::shared_ptr<rpc::Conn>> Pool::Dial(const std::string& target, bool secure, rpc::DialOption transport) {
  std::shared_ptr<Entry> entry;
  std::promise<Result<std::shared_ptr<rpc::Conn>>> dial;
  bool dialer = false;
  vynctx::Context dial_ctx;
  std::vector<rpc::DialOption> options;
  {
    std::lock_guard lock(mu_);
    // A new key yields a null slot, which marks this caller as the one that dials.
    auto& slot = conns_[{target, secure}];
    if (!slot) {
      slot = std::make_shared<Entry>();
      slot->target = target;
      auto [ctx, cancel] = vynctx::WithCancel(ctx_);
      dial_ctx = ctx;
      slot->cancel = cancel;
      slot->result = dial.get_future().share();
      // Copied under the lock, with the transport added last, so the dial works on a list of its
      // own.
      options = options_;
      options.push_back(std::move(transport));
      dialer = true;
    }
    // Shares ownership, because a concurrent Close may erase the slot while this caller still
    // waits on the result.
    entry = slot;
  }
  // Runs without the lock, so a slow dial holds up neither other targets nor a Close that is
  // waiting for this very result.
  if (dialer) dial.set_value(rpc::Dial(dial_ctx, target, options));
  return entry->result.get();
}

void Pool::CloseEntry(Entry& entry) {
  // Cancelling comes first, so that a dial still under way can end early; the next line waits for
  // it.
  entry.cancel();
  Result<std::shared_ptr<rpc::Conn>> result = entry.result.get();
  if (result.ok()) (*result)->Close().Ignore();
}

void Pool::Close(const std::vector<std::string>& targets) {
  std::lock_guard lock(mu_);
  for (auto it = conns_.begin(); it != conns_.end();) {
    // Compares the target alone, so the TLS and the plaintext entry both go.
    bool selected = targets.empty() ||
                    std::find(targets.begin(), targets.end(), it->first.first) != targets.end();
    if (!selected) {
      ++it;
      continue;
    }
    CloseEntry(*it->second);
    it = conns_.erase(it);
  }
}

void Pool::CloseConn(const std::shared_ptr<rpc::Conn>& conn) {
  std::lock_guard lock(mu_);
  for (auto it = conns_.begin(); it != conns_.end(); ++it) {
    // Waits for dials still under way, with the lock held. Entries whose dial failed hold no
    // connection and are passed over.
    const Result<std::shared_ptr<rpc::Conn>>& result = it->second->result.get();
    if (result.ok() && *result == conn) {
      CloseEntry(*it->second);
      conns_.erase(it);
      return;
    }
  }
}

std::unique_ptr<Pool> NewPool(vynctx::Context ctx, std::vector<rpc::DialOption> options) {
  return std::make_unique<Pool>(std::move(ctx), std::move(options));
}

Pool& Global() {
  // Never destroyed: the process exit ends what is left, and no connection
  // is torn down while the runtime's own statics go away.
  static Pool* pool = new Pool(vynctx::Background(), DefaultDialOptions());
  return *pool;
}

std::vector<rpc::DialOption> DefaultDialOptions() {
  return {
      rpc::WithChainUnaryInterceptor({rpcerror::UnaryClientInterceptor(errors::FromGRPCError),
                                      rpclog::UnaryClientInterceptor()}),
      rpc::WithChainStreamInterceptor({rpcerror::StreamClientInterceptor(errors::FromGRPCError),
                                       restartstream::Interceptor(restartstream::DefaultSettings()),
                                       rpclog::StreamClientInterceptor()}),
      rpc::WithKeepaliveParams({std::chrono::seconds(300), std::chrono::seconds(10), false}),
      rpc::WithMaxReceiveMessageSize(kMaxReceiveMessageSize),
  };
}

std::shared_ptr<roots::CertPool> RootCAs() { return roots::MozillaRootCAs(); }

rpc::TLSConfig TLSConfig(std::string server_name) { return rpc::TLSConfig{std::move(server_name), RootCAs()}; }

// "host:80" gives "host" and ":80" gives an empty string, as does a bare "::1", whose colons are
// ambiguous without brackets.
std::string HostOf(const std::string& target) {
  if (!target.empty() && target[0] == '[') {
    size_t close = target.find(']');
    // The closing bracket must be followed by a colon: "[::1]" alone has no port and gives an
    // empty string.
    if (close == std::string::npos || close + 1 >= target.size() || target[close + 1] != ':') return "";
    if (target.find(':', close + 2) != std::string::npos) return "";
    // For "[::1]:80" the bracket closes at index 4, so three characters from index 1 are taken:
    // "::1".
    return target.substr(1, close - 1);
  }
  size_t colon = target.rfind(':');
  if (colon == std::string::npos || target.find(':') != colon) return "";
  return target.substr(0, colon);
}

}  // namespace vyn::pool
