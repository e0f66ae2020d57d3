// Typed calls on a connection, for any message type that has a
// `grpc::SerializationTraits` specialisation: the tool's own codec plugs in
// that way, and protoc-generated messages through rpc/proto.h.
//
//   ctx = vynctx::OutgoingContextWithToken(ctx, token);
//   Error err = rpc::Invoke(*conn, ctx, "/discovery.Discovery/Get", request, &reply);
//   Result<Announcement> a = rpc::Call<Announcement>(*conn, ctx, "/discovery.Discovery/Get", request);
//
//   Result<rpc::Stream<SubscribeRequest, DownlinkMessage>> s =
//       rpc::OpenServerStream<SubscribeRequest, DownlinkMessage>(*conn, ctx, "/router.Router/Subscribe", req);
//   DownlinkMessage msg;
//   while (!(err = s->Recv(&msg))) { ... }
//   if (err == errors::EndOfStream()) { /* the server ended the stream */ }
//
// A `Stream` is a shared handle; dropping the last copy, or `Close`, cancels
// the stream (and any back-off wait of a restarting stream) at once.
#pragma once

#include <grpcpp/support/byte_buffer.h>

#include <memory>
#include <string>

#include "common/grpc/rpc/conn.h"
#include "common/grpc/rpc/status.h"
#include "utils/errors/result.h"

namespace vyn::rpc {

// A message of type T to send.
template <class T>
class Encoded final : public OutMessage {
 public:
  explicit Encoded(const T& message) : message_(message) {}
  errors::Error Encode(grpc::ByteBuffer* out) const override {
    bool own = false;
    grpc::Status s = grpc::SerializationTraits<T>::Serialize(message_, out, &own);
    if (s.ok()) return errors::Error();
    return errors::NewStatusError(kInternal, "grpc: error while marshaling: " + s.error_message());
  }

 private:
  const T& message_;
};

// A message of type T to receive into.
template <class T>
class Decoded final : public InMessage {
 public:
  explicit Decoded(T* message) : message_(message) {}
  errors::Error Decode(grpc::ByteBuffer* in) override {
    grpc::Status s = grpc::SerializationTraits<T>::Deserialize(in, message_);
    if (s.ok()) return errors::Error();
    return errors::NewStatusError(kInternal, "grpc: failed to unmarshal the received message: " + s.error_message());
  }

 private:
  T* message_;
};

// Makes one unary call through the connection's unary chain. Returns no
// error and fills `reply`, or the chain's error.
template <class Req, class Resp>
errors::Error Invoke(Conn& conn, const vynctx::Context& ctx, const std::string& method, const Req& request,
                     Resp* reply, CallOptions options = {}) {
  Encoded<Req> out(request);
  Decoded<Resp> in(reply);
  return conn.Invoke(ctx, method, out, &in, options);
}

// Makes one unary call and returns a fresh reply, or the chain's error
// unchanged. A failed call gives no reply, even one the decoder had partly
// filled. Every client of the tool makes its unary calls through this one.
template <class Resp, class Req>
Result<Resp> Call(Conn& conn, const vynctx::Context& ctx, const std::string& method, const Req& request,
                  CallOptions options = {}) {
  Resp reply;
  if (errors::Error err = Invoke(conn, ctx, method, request, &reply, options)) return err;
  return reply;
}

// A typed stream: a shared handle on the stream the chain opened.
template <class Req, class Resp>
class Stream {
 public:
  Stream(std::shared_ptr<ClientStream> stream, vynctx::CancelFunc cancel)
      : state_(std::make_shared<State>(std::move(stream), std::move(cancel))) {}

  errors::Error Send(const Req& message) { return state_->stream->SendMsg(Encoded<Req>(message)); }
  errors::Error Recv(Resp* message) {
    Decoded<Resp> in(message);
    return state_->stream->RecvMsg(&in);
  }
  errors::Error CloseSend() { return state_->stream->CloseSend(); }
  // Cancels the stream; pending and later operations end at once.
  void Close() { state_->cancel(); }
  vynctx::Context Context() const { return state_->stream->Context(); }
  Result<vynctx::Metadata> Header() { return state_->stream->Header(); }
  vynctx::Metadata Trailer() const { return state_->stream->Trailer(); }
  const std::shared_ptr<ClientStream>& Raw() const { return state_->stream; }

 private:
  struct State {
    State(std::shared_ptr<ClientStream> s, vynctx::CancelFunc c) : stream(std::move(s)), cancel(std::move(c)) {}
    ~State() { cancel(); }
    std::shared_ptr<ClientStream> stream;
    vynctx::CancelFunc cancel;
  };
  std::shared_ptr<State> state_;
};

// Opens a stream of the kind `desc` through the connection's stream chain.
// Fails with the chain's error (with the pool's options: an error kind).
template <class Req, class Resp>
Result<Stream<Req, Resp>> NewStream(Conn& conn, const vynctx::Context& ctx, const StreamDesc& desc,
                                    const std::string& method, CallOptions options = {}) {
  auto [stream_ctx, cancel] = vynctx::WithCancel(ctx);
  Opened opened = conn.NewStream(stream_ctx, desc, method, options);
  if (opened.err) {
    cancel();
    return opened.err;
  }
  return Stream<Req, Resp>(std::move(opened.stream), std::move(cancel));
}

// Opens a stream on which the client sends one request and the server
// streams answers: sends `request` and closes the sending side.
template <class Req, class Resp>
Result<Stream<Req, Resp>> OpenServerStream(Conn& conn, const vynctx::Context& ctx, const std::string& method,
                                           const Req& request, CallOptions options = {}) {
  StreamDesc desc{method, false, true};
  Result<Stream<Req, Resp>> stream = NewStream<Req, Resp>(conn, ctx, desc, method, options);
  if (!stream.ok()) return stream;
  if (errors::Error err = stream->Send(request)) return err;
  if (errors::Error err = stream->CloseSend()) return err;
  return stream;
}

// Opens a stream on which the client streams and the server answers once.
template <class Req, class Resp>
Result<Stream<Req, Resp>> OpenClientStream(Conn& conn, const vynctx::Context& ctx, const std::string& method,
                                           CallOptions options = {}) {
  return NewStream<Req, Resp>(conn, ctx, StreamDesc{method, true, false}, method, options);
}

// Opens a stream on which both sides stream.
template <class Req, class Resp>
Result<Stream<Req, Resp>> OpenBidiStream(Conn& conn, const vynctx::Context& ctx, const std::string& method,
                                         CallOptions options = {}) {
  return NewStream<Req, Resp>(conn, ctx, StreamDesc{method, true, true}, method, options);
}

}  // namespace vyn::rpc
