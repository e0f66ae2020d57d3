// The router stream client's `Client`: its routers, and the report of a
// stream's end that every gateway task uses.
#include "api/router/routerclient/routerclient.h"

#include "api/router/routerclient/gateway_streams.h"
#include "common/grpc/rpc/status.h"

namespace vyn::routerclient {

// Holds named router connections and starts a gateway's streams on all of them. Each gateway gets
// a context derived from the client's own, so canceling the client ends its gateways too. The
// error that ended a stream is sorted into a log line: Debug for the expected ends, Warn for the
// rest.
ClientConfig DefaultClientConfig() { return ClientConfig{vynctx::Background(), 10}; }

const errors::Error& ErrDownlinkInactive() {
  static const errors::Error err = errors::New("Downlink stream not active");
  return err;
}

Client::Client(ClientConfig config) : log_(log::Get()), config_(std::move(config)) {
  std::tie(ctx_, cancel_) = vynctx::WithCancel(config_.background_context);
}

Client::~Client() { cancel_(); }

void Client::AddServer(std::string name, std::shared_ptr<rpc::Conn> conn) {
  log_->WithField("Router", name)->Info("Adding Router server");
  // Braced initializers run left to right, so the logger reads `name` before the next member moves
  // it away.
  server_conns_.push_back(ServerConn{log_->WithField("Router", name), std::move(name), std::move(conn)});
}

std::unique_ptr<GenericStream> Client::NewGatewayStreams(const std::string& gateway_id, const std::string& token,
                                                         bool downlink) {
  std::vector<RouterTarget> routers;
  // Copying the pointer shares ownership of the connection, so a worker's pointer stays valid
  // independently of this list.
  for (const ServerConn& s : server_conns_) routers.push_back(RouterTarget{s.name, s.conn});
  return StartGatewayStreams(log_->WithField("GatewayID", gateway_id), ctx_, gateway_id, token, downlink,
                             config_.buffer_size, std::move(routers));
}

void Client::Close() {
  // Cancel first, so that the streams are told to end before their connections close under them.
  cancel_();
  for (const ServerConn& s : server_conns_) {
    // A connection closed before (by its pool, say) reports so; that is no
    // fault here.
    if (s.conn) (void)s.conn->Close();
  }
}

void LogStreamEnd(const log::Logger& log, const std::string& stream, const errors::Error& err) {
  if (!err) {
    log->Debug(stream + " stream closed");
    return;
  }
  log::Logger with_err = log->WithError(err);
  // Identity alone is not enough: a status error with the canceled code differs from
  // `vynctx::Canceled()` but must be reported the same way.
  const int code = rpc::CodeOf(err);
  if (err == errors::EndOfStream()) {
    with_err->Debug(stream + " stream ended");
  } else if (err == vynctx::Canceled() || code == rpc::kCanceled) {
    with_err->Debug(stream + " stream canceled");
  } else if (err == vynctx::DeadlineExceeded() || code == rpc::kDeadlineExceeded) {
    with_err->Debug(stream + " stream deadline exceeded");
  } else if (rpc::DescriptionOf(err) == rpc::DescriptionOf(rpc::ErrConnClosing())) {
    with_err->Debug(stream + " stream connection closed");
  } else {
    with_err->Warn(stream + " stream closed unexpectedly");
  }
}

}  // namespace vyn::routerclient
