// The process-wide gRPC connection pool and the tool's default dial options.
//
// The pool dials every target at most once per transport security and keeps
// the connection (or the dial error) for later callers, so that all parts of
// a command share one connection to a service:
//
//   Result<std::shared_ptr<rpc::Conn>> conn = pool::Global().DialSecure("discovery.example:1900");
//   ...
//   pool::Global().CloseConn(*conn);
//
// Entries are keyed by target and transport security: a TLS dial is never
// handed a connection made without TLS, nor a plaintext dial a TLS one.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/grpc/rpc/conn.h"
#include "common/roots/cert_pool.h"
#include "utils/errors/result.h"

namespace vyn::pool {

class Pool {
 public:
  Pool(vynctx::Context ctx, std::vector<rpc::DialOption> options);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Replace the context of later dials / append to the options of later
  // dials. For set-up only, before the pool is shared.
  void SetContext(vynctx::Context ctx);
  void AddDialOption(std::vector<rpc::DialOption> options);

  // Dials `target` over TLS: with `tls` when given, else with `TLSConfig` for
  // the host part of the target. Returns the pool's connection for the
  // target, or its dial error (kept until the entry is closed).
  Result<std::shared_ptr<rpc::Conn>> DialSecure(const std::string& target,
                                                std::optional<rpc::TLSConfig> tls = std::nullopt);
  // Dials `target` in plaintext; otherwise as `DialSecure`.
  Result<std::shared_ptr<rpc::Conn>> DialInsecure(const std::string& target);

  // Closes the entries (both securities) of the given targets; with none,
  // every entry. A later dial of a closed target dials anew.
  void Close(const std::vector<std::string>& targets = {});
  // Closes the entry holding `conn`; nothing when no entry does.
  void CloseConn(const std::shared_ptr<rpc::Conn>& conn);

 private:
  struct Entry;
  using Key = std::pair<std::string, bool>;  // target, secure

  Result<std::shared_ptr<rpc::Conn>> Dial(const std::string& target, bool secure, rpc::DialOption transport);
  static void CloseEntry(Entry& entry);

  vynctx::Context ctx_;
  std::vector<rpc::DialOption> options_;
  std::mutex mu_;
  std::map<Key, std::shared_ptr<Entry>> conns_;
};

// A pool with that context and those options and no entries.
std::unique_ptr<Pool> NewPool(vynctx::Context ctx, std::vector<rpc::DialOption> options);

// The pool every caller uses that is handed no other: the background context
// and `DefaultDialOptions`. Made on first use.
Pool& Global();

// The largest answer a connection of the pool receives: a Handler sends
// every device of an application in one answer (some 130 bytes a device),
// far past the runtime's own limit of 4 MiB.
inline constexpr int kMaxReceiveMessageSize = 256 << 20;

// Unary chain: error conversion with `errors::FromGRPCError`, call logging.
// Stream chain: error conversion, restarting stream with its default
// settings, call logging. Keep-alive: a ping after 300s without activity,
// 10s for its answer, no pings without calls. Messages received up to
// kMaxReceiveMessageSize.
std::vector<rpc::DialOption> DefaultDialOptions();

// The trust anchors of TLS dials: the very pool of the built-in roots, so
// certificates added to it are trusted by every later TLS dial.
std::shared_ptr<roots::CertPool> RootCAs();

// TLS with that server name and `RootCAs`.
rpc::TLSConfig TLSConfig(std::string server_name);

// The host part of "host:port" ("[::1]:80" gives "::1"); empty when the
// target does not split into host and port.
std::string HostOf(const std::string& target);

}  // namespace vyn::pool
