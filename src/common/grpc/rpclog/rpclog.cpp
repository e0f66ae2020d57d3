/*
 * Turns a call's context into log fields and wraps calls with Debug lines. Both interceptors build
 * their logger before they call on, so the lines of one call share its method and metadata fields.
 * A unary call logs once, after it returns; a stream logs when it starts, and again when opening
 * fails or when the opened stream's context is cancelled. Results go back to the caller unchanged.
 */
#include "common/grpc/rpclog/rpclog.h"

#include <chrono>
#include <map>

#include "common/grpc/rpc/status.h"

namespace vyn::rpclog {
namespace {

class FieldMap {
 public:
  void Add(const std::string& name, const std::vector<std::string>& values) {
    // Creates the entry even if no value survives the filter below, which is why `ToFields` skips
    // empty lists.
    std::vector<std::string>& list = map_[name];
    for (const std::string& v : values)
      if (!v.empty()) list.push_back(v);
  }
  log::Fields ToFields() const {
    log::Fields fields;
    for (const auto& [name, values] : map_) {
      if (values.empty()) continue;
      std::string joined;
      // `joined` is empty only before the first value, because `Add` drops empty ones: {"b", "a"}
      // gives "b,a" with no leading comma.
      for (const std::string& v : values) joined += (joined.empty() ? "" : ",") + v;
      fields.insert_or_assign(name, joined);
    }
    return fields;
  }

 private:
  std::map<std::string, std::vector<std::string>> map_;
};

// Looks at the first value alone. Merging puts the newest value in front, so {"", "t"} counts as
// not sent.
bool FirstNonEmpty(const vynctx::Metadata& md, const std::string& key) {
  auto it = md.find(key);
  return it != md.end() && !it->second.empty() && !it->second.front().empty();
}

log::Logger CallLogger(const log::Logger& logger, const vynctx::Context& ctx, const std::string& method) {
  log::Logger base = logger ? logger : log::Get();
  return base->WithField("method", method)->WithFields(FieldsFromOutgoingContext(ctx));
}

}  // namespace

log::Fields FieldsFromOutgoingContext(const vynctx::Context& ctx) {
  FieldMap fields;
  if (const auto& peer = ctx.GetPeer()) {
    fields.Add("caller-ip", {peer->address});
    if (!peer->auth_type.empty()) fields.Add("auth-type", {peer->auth_type});
  }
  const vynctx::Metadata& md = ctx.OutgoingMetadata();
  for (const char* key : MDLogFields) {
    auto it = md.find(key);
    if (it != md.end()) fields.Add(key, it->second);
  }
  // Added after the peer's type, so the order is fixed: a "tls" peer and a sent token give
  // "tls,token".
  if (FirstNonEmpty(md, "key")) fields.Add("auth-type", {"key"});
  if (FirstNonEmpty(md, "token")) fields.Add("auth-type", {"token"});
  return fields.ToFields();
}

rpc::UnaryInterceptor UnaryClientInterceptor(log::Logger logger) {
  return [logger](const vynctx::Context& ctx, const rpc::UnaryCall& call, const rpc::UnaryInvoker& next) {
    log::Logger log = CallLogger(logger, ctx, call.method);
    auto start = std::chrono::steady_clock::now();
    errors::Error err = next(ctx, call);
    log = log->WithField("duration", std::chrono::steady_clock::now() - start);
    if (err) {
      log->WithError(err)->Debug("rpc-client: call failed");
    } else {
      log->Debug("rpc-client: call done");
    }
    return err;
  };
}

rpc::StreamInterceptor StreamClientInterceptor(log::Logger logger) {
  return [logger](const vynctx::Context& ctx, const rpc::StreamCall& call, const rpc::Streamer& next) {
    log::Logger log = CallLogger(logger, ctx, call.method);
    log->Debug("rpc-client: stream starting");
    rpc::Opened opened = next(ctx, call);
    if (opened.err) {
      // Cancellation can show up as the context's own error or as a status with the cancelled
      // code; both get a line without an error field.
      if (opened.err == vynctx::Canceled() || rpc::CodeOf(opened.err) == rpc::kCanceled) {
        log->Debug("rpc-client: stream canceled");
      } else {
        log->WithError(opened.err)->Debug("rpc-client: stream failed");
      }
      // Leaves before the stream is used below, since a failed opening may carry a null stream.
      return opened;
    }
    // Instead of a task per stream that waits for its end, the stream's
    // context tells: it ends when the stream ends, is cancelled or dropped.
    opened.stream->Context().AfterCancel([log](const errors::Error& err) {
      (err ? log->WithError(err) : log)->Debug("rpc-client: stream done");
    });
    return opened;
  };
}

}  // namespace vyn::rpclog
