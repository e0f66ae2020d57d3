// The stubs of the service `Router` over the RPC layer's typed streams.
#include "api/router/client.h"

#include "codec/grpc.h"
#include "common/grpc/rpc/call.h"

namespace vyn::router {

namespace {

// A client stream of `Req` whose only reply is an `Empty`.
template <class Interface, class Req>
class ClientStreamOf final : public Interface {
 public:
  explicit ClientStreamOf(rpc::Stream<Req, api::Empty> stream) : stream_(std::move(stream)) {}

  errors::Error Send(const Req& message) override { return stream_.Send(message); }
  errors::Error RecvMsg(api::Empty* reply) override { return stream_.Recv(reply); }
  // Closes before receiving, because a server that reads to the end of the requests before it
  // answers would otherwise leave both sides waiting. Success needs two receives: the first yields
  // the reply, the second must yield `EndOfStream()`.
  Result<api::Empty> CloseAndRecv() override {
    if (errors::Error err = stream_.CloseSend()) return err;
    api::Empty reply;
    if (errors::Error err = stream_.Recv(&reply)) return err;
    // The Router answers once; receiving the end as well collects its final
    // status and trailer, so that a failure after the reply is reported and
    // `Trailer` is complete once this returns.
    api::Empty extra;
    // Three outcomes: no error means a second message arrived and becomes `kInternal`;
    // `EndOfStream()` is the good end; anything else is the call's final status.
    errors::Error end = stream_.Recv(&extra);
    if (!end) return errors::NewStatusError(rpc::kInternal, "the Router answered a client stream more than once");
    // A failing final status wins over the reply already held, which is then dropped.
    if (end != errors::EndOfStream()) return end;
    return reply;
  }
  errors::Error CloseSend() override { return stream_.CloseSend(); }
  vynctx::Context Context() const override { return stream_.Context(); }
  Result<vynctx::Metadata> Header() override { return stream_.Header(); }
  vynctx::Metadata Trailer() const override { return stream_.Trailer(); }
  // The generic forms act on the stream beneath `stream_`, so they share its order and its end
  // with the typed calls. A caller who mixes both takes messages from the same sequence.
  errors::Error SendMsg(const rpc::OutMessage& message) override { return stream_.Raw()->SendMsg(message); }
  errors::Error RecvMsg(rpc::InMessage* message) override { return stream_.Raw()->RecvMsg(message); }

 private:
  rpc::Stream<Req, api::Empty> stream_;
};

using routerGatewayStatusClient = ClientStreamOf<Router_GatewayStatusClient, gateway::Status>;
using routerUplinkClient = ClientStreamOf<Router_UplinkClient, UplinkMessage>;

// Offers no typed `Send`: by the time this object exists, `Subscribe` has sent the single request
// and closed the sending side.
class routerSubscribeClient final : public Router_SubscribeClient {
 public:
  explicit routerSubscribeClient(rpc::Stream<SubscribeRequest, DownlinkMessage> stream)
      : stream_(std::move(stream)) {}

  // Decodes into a fresh message on each call, so no field of an earlier downlink can linger. The
  // normal end arrives through the error path as well, so a caller has to compare the error with
  // `EndOfStream()`.
  Result<DownlinkMessage> Recv() override {
    DownlinkMessage message;
    if (errors::Error err = stream_.Recv(&message)) return err;
    return message;
  }
  errors::Error CloseSend() override { return stream_.CloseSend(); }
  vynctx::Context Context() const override { return stream_.Context(); }
  Result<vynctx::Metadata> Header() override { return stream_.Header(); }
  vynctx::Metadata Trailer() const override { return stream_.Trailer(); }
  errors::Error SendMsg(const rpc::OutMessage& message) override { return stream_.Raw()->SendMsg(message); }
  errors::Error RecvMsg(rpc::InMessage* message) override { return stream_.Raw()->RecvMsg(message); }

 private:
  rpc::Stream<SubscribeRequest, DownlinkMessage> stream_;
};

// Keeps nothing but the connection; each method starts a new stream or call on it, so calls share
// no other state.
class routerClient final : public RouterClient {
 public:
  explicit routerClient(std::shared_ptr<rpc::Conn> cc) : cc_(std::move(cc)) {}

  Result<std::shared_ptr<Router_GatewayStatusClient>> GatewayStatus(const vynctx::Context& ctx,
                                                                   rpc::CallOptions options) override {
    // The template arguments name the interface handed out, the class behind it and the message
    // sent; `Open` fixes the reply as `Empty`.
    return Open<Router_GatewayStatusClient, routerGatewayStatusClient, gateway::Status>(
        ctx, "GatewayStatus", "/router.Router/GatewayStatus", options);
  }
  Result<std::shared_ptr<Router_UplinkClient>> Uplink(const vynctx::Context& ctx, rpc::CallOptions options) override {
    return Open<Router_UplinkClient, routerUplinkClient, UplinkMessage>(ctx, "Uplink", "/router.Router/Uplink", options);
  }
  Result<std::shared_ptr<Router_SubscribeClient>> Subscribe(const vynctx::Context& ctx, const SubscribeRequest& req,
                                                           rpc::CallOptions options) override {
    // The flags are the reverse of those in `Open`: the client doesn't stream, the server does.
    auto stream = rpc::NewStream<SubscribeRequest, DownlinkMessage>(*cc_, ctx, {"Subscribe", false, true},
                                                                   "/router.Router/Subscribe", options);
    if (!stream.ok()) return stream.error();
    // The request has to go out before the sending side closes, as nothing can be sent afterwards.
    // Either failure returns before a handle is made, so the caller never holds a half-opened
    // subscription.
    if (errors::Error err = stream->Send(req)) return err;
    if (errors::Error err = stream->CloseSend()) return err;
    return std::shared_ptr<Router_SubscribeClient>(std::make_shared<routerSubscribeClient>(*std::move(stream)));
  }
  Result<DeviceActivationResponse> Activate(const vynctx::Context& ctx, const DeviceActivationRequest& req,
                                            rpc::CallOptions options) override {
    // Only the reply type is spelled out; the request type follows from `req`.
    return rpc::Call<DeviceActivationResponse>(*cc_, ctx, "/router.Router/Activate", req, options);
  }

 private:
  // Opens a client stream with its own stream description: the method's
  // name, client streams, no server streams.
  template <class Interface, class Impl, class Req>
  Result<std::shared_ptr<Interface>> Open(const vynctx::Context& ctx, const std::string& name,
                                          const std::string& method, rpc::CallOptions options) {
    auto stream = rpc::NewStream<Req, api::Empty>(*cc_, ctx, rpc::StreamDesc{name, true, false}, method, options);
    if (!stream.ok()) return stream.error();
    // Moves the opened stream out of the result into the new object, which from then on holds it
    // for the caller.
    return std::shared_ptr<Interface>(std::make_shared<Impl>(*std::move(stream)));
  }

  // Shared ownership keeps the connection alive for as long as the client exists, even if the
  // caller drops its own pointer.
  std::shared_ptr<rpc::Conn> cc_;
};

}  // namespace

// The implementing class is local to this source file, so other code obtains a client through this
// function.
std::unique_ptr<RouterClient> NewRouterClient(std::shared_ptr<rpc::Conn> conn) {
  return std::make_unique<routerClient>(std::move(conn));
}

}  // namespace vyn::router
