// The call-wrapper layer between the tool's service clients and the gRPC
// runtime: the type-erased form of a call, and the interceptor chains that
// every call of a connection passes (error conversion, call logging, stream
// restart).
//
// gRPC's own interceptors cannot re-open a call or return our error kinds, so
// the chain is ours. A unary call passes the unary chain outermost first,
// then the transport; a stream is opened through the stream chain, and the
// stream each interceptor returns is what the interceptor outside it sees.
//
// Messages pass the chain as `OutMessage` / `InMessage`, which encode and
// decode themselves; rpc/call.h adapts any type that has a
// `grpc::SerializationTraits` (protoc-generated messages and the tool's own
// codec alike). Failures come back as `errors::StatusError` values (see
// rpc/status.h); the clean end of a stream as `errors::EndOfStream()`.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/grpc/vynctx/context.h"
#include "utils/errors/errors.h"
#include "utils/errors/result.h"

namespace grpc {
class ByteBuffer;
}

namespace vyn::rpc {

class Conn;

// A message to send. `Encode` fails with an Internal status.
class OutMessage {
 public:
  virtual ~OutMessage() = default;
  virtual errors::Error Encode(grpc::ByteBuffer* out) const = 0;
};

// A message to receive into. `Decode` fails with an Internal status.
class InMessage {
 public:
  virtual ~InMessage() = default;
  virtual errors::Error Decode(grpc::ByteBuffer* in) = 0;
};

struct CallOptions {
  // Wait for the connection to become ready instead of failing at once
  // while it is down.
  bool wait_for_ready = false;
};

// One unary call as it passes the chain.
struct UnaryCall {
  std::string method;  // full method name, "/discovery.Discovery/Get"
  const OutMessage* request = nullptr;
  InMessage* reply = nullptr;
  CallOptions options;
  std::shared_ptr<Conn> conn;
};

using UnaryInvoker = std::function<errors::Error(const vynctx::Context&, const UnaryCall&)>;
using UnaryInterceptor =
    std::function<errors::Error(const vynctx::Context&, const UnaryCall&, const UnaryInvoker& next)>;

// What kind of stream a method is.
struct StreamDesc {
  std::string name;
  bool client_streams = false;
  bool server_streams = false;
};

// One open stream. Every operation is safe to call from any thread; sends
// are serialised, and operations after the end of the stream return errors
// instead of misusing the runtime.
class ClientStream {
 public:
  virtual ~ClientStream() = default;
  // Sends one message. A stream that ended returns its final status, or
  // `EndOfStream()` while that is not known yet (a receive learns it).
  virtual errors::Error SendMsg(const OutMessage& message) = 0;
  // Receives one message; `EndOfStream()` at the clean end of the stream,
  // the final status otherwise.
  virtual errors::Error RecvMsg(InMessage* message) = 0;
  // Closes the sending side; harmless when already closed or ended.
  virtual errors::Error CloseSend() = 0;
  // The stream's context: it ends when the stream has ended and carries the
  // peer of the connection when it is known.
  virtual vynctx::Context Context() const = 0;
  // The server's header metadata: waits until it has arrived or the stream
  // has ended (then it is empty unless the server sent it), and keeps it, so
  // any number of calls in any order with the other operations give the
  // same answer. A stream that carries no metadata gives an empty set.
  virtual Result<vynctx::Metadata> Header() { return vynctx::Metadata(); }
  // The server's trailer metadata: empty until a receive has seen the end
  // of the stream, the trailer from then on. Never waits.
  virtual vynctx::Metadata Trailer() const { return vynctx::Metadata(); }
};

// One stream call as it passes the chain.
struct StreamCall {
  StreamDesc desc;
  std::string method;
  CallOptions options;
  std::shared_ptr<Conn> conn;
};

// The result of opening a stream. An interceptor may return a stream
// together with an error (the restarting stream does).
struct Opened {
  std::shared_ptr<ClientStream> stream;
  errors::Error err;
};

using Streamer = std::function<Opened(const vynctx::Context&, const StreamCall&)>;
using StreamInterceptor =
    std::function<Opened(const vynctx::Context&, const StreamCall&, const Streamer& next)>;

}  // namespace vyn::rpc
