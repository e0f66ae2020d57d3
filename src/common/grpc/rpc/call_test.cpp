// Unary calls and connections against a real in-process server.
#include <gtest/gtest.h>

#include <thread>

#include "common/grpc/grpctest/server.h"
#include "common/grpc/rpc/proto.h"
#include "common/grpc/vynctx/vynctx.h"

// A message type of our own with its own serialization: the wire form of
// vyntest.Echo holding only a short text (field 1). It stands for the tool's
// own codec, which plugs in the same way.
struct RawEcho {
  // Kept to 127 bytes or fewer by `Serialize`, because the codec writes and reads the length as a
  // single byte.
  std::string text;
};

// gRPC looks up a message type's codec through this specialization, so it has to stand ahead of
// the first `Invoke` that carries a `RawEcho`.
template <>
class grpc::SerializationTraits<RawEcho, void> {
 public:
  static grpc::Status Serialize(const RawEcho& m, grpc::ByteBuffer* bb, bool* own) {
    // A protobuf length is a varint, and 127 is the largest value that fits in one byte. At 128 a
    // second byte would be needed and the form built below would be wrong.
    if (m.text.size() > 127) return grpc::Status(grpc::StatusCode::INTERNAL, "text too long");
    // 0x0a is the tag of field 1 with wire type 2: (1 << 3) | 2. The text "hi" becomes 0a 02 68
    // 69, while an empty text becomes zero bytes, as proto3 leaves out a default value.
    std::string wire = m.text.empty() ? "" : std::string("\x0a") + static_cast<char>(m.text.size()) + m.text;
    // The slice copies the bytes, so the buffer stays valid after `wire` goes out of scope.
    grpc::Slice slice(wire);
    *bb = grpc::ByteBuffer(&slice, 1);
    *own = true;
    return grpc::Status::OK;
  }
  static grpc::Status Deserialize(grpc::ByteBuffer* bb, RawEcho* m) {
    grpc::Slice slice;
    // Fails on a buffer that was never set; an empty message is a different case and is accepted
    // below.
    if (!bb->DumpToSingleSlice(&slice).ok()) return grpc::Status(grpc::StatusCode::INTERNAL, "no data");
    std::string wire(reinterpret_cast<const char*>(slice.begin()), slice.size());
    // The bytes already sit in `wire`, so the buffer is released here for the success and failure
    // returns alike.
    bb->Clear();
    // An empty message is an Echo with default values. The text must be cleared, since `m` may
    // still hold an earlier reply.
    if (wire.empty()) {
      m->text.clear();
      return grpc::Status::OK;
    }
    // Accepts exactly one field 1 that fills the whole message: for 0a 02 68 69 the length byte 2
    // equals 4 - 2. The size test comes first so that both index accesses are in range.
    if (wire.size() < 2 || wire[0] != '\x0a' || static_cast<size_t>(wire[1]) != wire.size() - 2)
      return grpc::Status(grpc::StatusCode::INTERNAL, "not a short Echo");
    m->text = wire.substr(2);
    return grpc::Status::OK;
  }
};

namespace vyn::rpc {
namespace {

using grpctest::Echo;
using vynctx::Background;

constexpr const char* kUnary = "/vyntest.Tester/Unary";

// Uses EXPECT because gtest's ASSERT macros can only return from a void function; a failed dial is
// reported and gives null. A successful one says nothing about whether the server can be reached,
// as that shows up at the first call.
std::shared_ptr<Conn> MustDial(const std::string& target, std::vector<DialOption> options = {WithInsecure()}) {
  Result<std::shared_ptr<Conn>> conn = Dial(Background(), target, options);
  EXPECT_TRUE(conn.ok()) << conn.error().Text();
  return conn.ok() ? *conn : nullptr;
}

// gtest builds a new fixture for each test, so a replaced handler or a call count never carries
// over to the next one.
class CallTest : public ::testing::Test {
 protected:
  // Declared before the server, which holds a pointer to it: members are destroyed in reverse
  // order, so the server goes first.
  grpctest::TesterService service_;
  grpctest::LazyServer server_{&service_};
};

TEST_F(CallTest, ProtocGeneratedMessagesRoundTrip) {
  auto conn = MustDial(server_->Address());
  Echo req, resp;
  req.set_text("hello");
  ASSERT_TRUE(Invoke(*conn, Background(), kUnary, req, &resp).ok());
  EXPECT_EQ(resp.text(), "hello");
}

// The server side handles the generated Echo while the client uses `RawEcho`, so the round trip
// passes only if the hand-built bytes are a valid Echo in both directions.
TEST_F(CallTest, OwnSerializationTraitsTypeRoundTrips) {
  auto conn = MustDial(server_->Address());
  RawEcho resp;
  ASSERT_TRUE(Invoke(*conn, Background(), kUnary, RawEcho{"own codec"}, &resp).ok());
  EXPECT_EQ(resp.text, "own codec");

  // 200 bytes exceed the limit of 127, so `Serialize` refuses the request; its message comes back
  // behind the marshaling prefix.
  errors::Error err = Invoke(*conn, Background(), kUnary, RawEcho{std::string(200, 'x')}, &resp);
  EXPECT_EQ(CodeOf(err), kInternal);
  EXPECT_EQ(DescriptionOf(err), "grpc: error while marshaling: text too long");
}

TEST_F(CallTest, UndecodableReplyIsAnInternalError) {
  // The reply is a well-formed Echo, but without a text its first byte is not the field 1 tag
  // 0x0a, and `Deserialize` turns it down.
  service_.unary = [](grpc::ServerContext*, const Echo&, Echo* out) {
    out->set_count(7);  // not a short text
    return grpc::Status::OK;
  };
  auto conn = MustDial(server_->Address());
  RawEcho resp;
  errors::Error err = Invoke(*conn, Background(), kUnary, RawEcho{"x"}, &resp);
  EXPECT_EQ(CodeOf(err), kInternal);
  EXPECT_EQ(DescriptionOf(err), "grpc: failed to unmarshal the received message: not a short Echo");
}

TEST_F(CallTest, CallReturnsTheReplyOrTheErrorAlone) {
  auto conn = MustDial(server_->Address());
  Echo req;
  req.set_text("hello");
  Result<Echo> reply = Call<Echo>(*conn, Background(), kUnary, req);
  ASSERT_TRUE(reply.ok()) << reply.error().Text();
  EXPECT_EQ(reply->text(), "hello");

  // 5 is gRPC's NOT_FOUND. The text "hello" is still set in the request, yet the result then holds
  // the error and no reply.
  req.set_fail_code(5);
  req.set_fail_message("Application not found");
  reply = Call<Echo>(*conn, Background(), kUnary, req);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().Text(), "rpc error: code = NotFound desc = Application not found");
}

TEST_F(CallTest, MetadataArrivesInOrderAndIsMadeSafe) {
  auto conn = MustDial(server_->Address());
  // The two bytes of the accented letter, the newline and the percent sign are expected as %C3%A9,
  // %0A and %25. Escaping the percent sign itself keeps the escaped form unambiguous.
  vynctx::Context ctx = vynctx::OutgoingContextWithID(Background(), "vynctl-jos\xc3\xa9@host\n%");
  ctx = vynctx::OutgoingContextWithID(ctx, "second");
  ctx = vynctx::OutgoingContextWithToken(ctx, "");
  Echo req, resp;
  ASSERT_TRUE(Invoke(*conn, ctx, kUnary, req, &resp).ok());
  std::vector<std::string> md(resp.metadata().begin(), resp.metadata().end());
  // The id added last is expected first, with the older one kept behind it. The empty token still
  // arrives as an entry with an empty value.
  EXPECT_EQ(md, (std::vector<std::string>{"id=second", "id=vynctl-jos%C3%A9@host%0A%25", "token="}));
}

TEST_F(CallTest, InvalidMetadataKeyFailsTheCallInsteadOfAborting) {
  auto conn = MustDial(server_->Address());
  // A space is not legal in a gRPC metadata key. The zero call count below shows that the failure
  // comes before the handler runs.
  vynctx::Context ctx = Background().WithOutgoingMetadata({{"bad key", {"v"}}});
  Echo req, resp;
  errors::Error err = Invoke(*conn, ctx, kUnary, req, &resp);
  EXPECT_EQ(CodeOf(err), kInternal);
  EXPECT_EQ(service_.unary_calls, 0);
}

TEST_F(CallTest, ServerStatusComesBackAsStatusError) {
  auto conn = MustDial(server_->Address());
  Echo req, resp;
  req.set_fail_code(5);
  req.set_fail_message("Application not found");
  errors::Error err = Invoke(*conn, Background(), kUnary, req, &resp);
  // Checks the error's type as well as its text, so that callers can rely on `As` to recognise a
  // server status.
  ASSERT_TRUE(err.As<errors::StatusError>());
  EXPECT_EQ(CodeOf(err), kNotFound);
  EXPECT_EQ(err.Text(), "rpc error: code = NotFound desc = Application not found");
}

TEST_F(CallTest, CancelAndDeadlineEndABlockedCall) {
  // The handler returns only once the server sees the call as cancelled, so the client's context
  // has to be what ends it. It is set before the first call, so no handler reads it while it
  // changes.
  service_.unary = [](grpc::ServerContext* ctx, const Echo&, Echo*) {
    while (!ctx->IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return grpc::Status::CANCELLED;
  };
  auto conn = MustDial(server_->Address());
  Echo req, resp;

  auto [ctx, cancel] = vynctx::WithCancel(Background());
  // The init-capture copies `cancel` because C++17 lambdas cannot capture a structured binding
  // directly. Waiting for the count to leave zero makes the cancel hit a call that is already in
  // the handler.
  std::thread canceller([&, cancel = cancel] {
    while (service_.unary_calls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel();
  });
  errors::Error err = Invoke(*conn, ctx, kUnary, req, &resp);
  // A `std::thread` that is still joinable when destroyed terminates the program, so it is joined
  // before the checks.
  canceller.join();
  EXPECT_EQ(err.Text(), "rpc error: code = Canceled desc = context canceled");

  // `cancel_short` runs only after the call has returned, so the 50 ms deadline is what ends it.
  auto [short_ctx, cancel_short] = vynctx::WithTimeout(Background(), std::chrono::milliseconds(50));
  err = Invoke(*conn, short_ctx, kUnary, req, &resp);
  EXPECT_EQ(err.Text(), "rpc error: code = DeadlineExceeded desc = context deadline exceeded");
  cancel_short();

  // An ended context fails before anything is sent.
  int calls = service_.unary_calls;
  // `ctx` is the context cancelled in the first part, and the handler count must not move.
  EXPECT_EQ(CodeOf(Invoke(*conn, ctx, kUnary, req, &resp)), kCanceled);
  EXPECT_EQ(service_.unary_calls, calls);
}

TEST_F(CallTest, UnreachableServerFailsWithUnavailable) {
  // The address is read first, because the server is gone after the reset. Dialling it still
  // succeeds, and the error belongs to the call.
  std::string address = server_->Address();
  server_.Reset();
  auto conn = MustDial(address);
  Echo req, resp;
  EXPECT_EQ(CodeOf(Invoke(*conn, Background(), kUnary, req, &resp)), kUnavailable);
}

TEST_F(CallTest, ClosedConnectionRefusesCalls) {
  auto conn = MustDial(server_->Address());
  EXPECT_TRUE(conn->Close().ok());
  EXPECT_TRUE(conn->IsClosed());
  EXPECT_EQ(conn->Close(), ErrConnClosing());
  Echo req, resp;
  // The refused call gives the same error as the second close.
  EXPECT_EQ(Invoke(*conn, Background(), kUnary, req, &resp), ErrConnClosing());
  EXPECT_EQ(ErrConnClosing().Text(), "rpc error: code = Canceled desc = grpc: the client connection is closing");
}

TEST(Dial, NeedsTransportSecurityAndRoots) {
  Result<std::shared_ptr<Conn>> conn = Dial(Background(), "127.0.0.1:1", {});
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error().Text(),
            "grpc: no transport security set (use grpc.WithInsecure() explicitly or set credentials)");

  // An empty root pool is rejected while the credentials are made, before any contact with the
  // target.
  conn = Dial(Background(), "127.0.0.1:1", {WithTransportCredentials({"", std::make_shared<roots::CertPool>()})});
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error().Text(), "tls: no root certificates to trust");

  auto [ctx, cancel] = vynctx::WithCancel(Background());
  cancel();
  // The options are valid here, so the ended context alone makes the dial fail.
  conn = Dial(ctx, "127.0.0.1:1", {WithInsecure()});
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error(), vynctx::Canceled());
}

TEST(Dial, TLSTrustsExactlyTheGivenRoots) {
  grpctest::KeyPair pair = grpctest::MakeServerCertificate();
  grpctest::TesterService service;
  grpctest::TestServer server({&service}, &pair);
  auto trusted = std::make_shared<roots::CertPool>();
  ASSERT_TRUE(trusted->AppendCertsFromPEM(pair.cert_pem));

  auto conn = MustDial(server.Address(), {WithTransportCredentials({"", trusted})});
  Echo req, resp;
  req.set_text("secure");
  ASSERT_TRUE(Invoke(*conn, Background(), kUnary, req, &resp).ok());
  EXPECT_EQ(resp.text(), "secure");
  EXPECT_TRUE(conn->Secure());

  // Another certificate's roots do not verify this server.
  auto other = std::make_shared<roots::CertPool>();
  ASSERT_TRUE(other->AppendCertsFromPEM(grpctest::MakeServerCertificate().cert_pem));
  // The dial succeeds because the handshake happens later; the failed verification surfaces as
  // Unavailable from the call.
  auto untrusted = MustDial(server.Address(), {WithTransportCredentials({"", other})});
  EXPECT_EQ(CodeOf(Invoke(*untrusted, Background(), kUnary, req, &resp)), kUnavailable);
}

TEST(Dial, TLSChecksTheServerName) {
  grpctest::KeyPair pair = grpctest::MakeServerCertificate();  // for localhost and 127.0.0.1
  grpctest::TesterService service;
  grpctest::TestServer server({&service}, &pair);
  auto trusted = std::make_shared<roots::CertPool>();
  ASSERT_TRUE(trusted->AppendCertsFromPEM(pair.cert_pem));
  struct Case {
    std::string server_name;  // empty: the host of the target, 127.0.0.1
    bool ok;
  };
  for (const Case& c : {Case{"", true}, Case{"localhost", true}, Case{"eu.vynmesh.net", false}}) {
    SCOPED_TRACE(c.server_name);
    auto conn = MustDial(server.Address(), {WithTransportCredentials({c.server_name, trusted})});
    Echo req, resp;
    errors::Error err = Invoke(*conn, Background(), kUnary, req, &resp);
    EXPECT_EQ(err.ok(), c.ok) << err.Text();
    if (!c.ok) {
      EXPECT_EQ(CodeOf(err), kUnavailable);
    }
  }
}

TEST(Chain, InterceptorsRunOutermostFirst) {
  grpctest::TesterService service;
  grpctest::TestServer server({&service});
  std::vector<std::string> order;
  // The returned interceptor copies `name`, a parameter that ends with this lambda, but refers to
  // `order`, which outlives the connection.
  auto record = [&order](std::string name) -> UnaryInterceptor {
    return [&order, name](const vynctx::Context& ctx, const UnaryCall& call, const UnaryInvoker& next) {
      order.push_back(name + ">" + call.method);
      errors::Error err = next(ctx, call);
      order.push_back("<" + name);
      return err;
    };
  };
  auto conn = MustDial(server.Address(), {WithInsecure(), WithChainUnaryInterceptor({record("a"), record("b")}),
                                          WithChainUnaryInterceptor({record("c")})});
  Echo req, resp;
  ASSERT_TRUE(Invoke(*conn, Background(), kUnary, req, &resp).ok());
  // The two options form one chain a, b, c. Each entry is logged on the way in and its counterpart
  // on the way out, so the second half is the reverse of the first.
  EXPECT_EQ(order, (std::vector<std::string>{"a>/vyntest.Tester/Unary", "b>/vyntest.Tester/Unary",
                                             "c>/vyntest.Tester/Unary", "<c", "<b", "<a"}));
}

}  // namespace
}  // namespace vyn::rpc

namespace vyn::rpc {
namespace {

// An encoder that leaves the buffer unset: the runtime would abort on it.
class Unset final : public OutMessage {
 public:
  // Reports success without writing, so the sender cannot rely on the error alone to know that the
  // buffer is set.
  errors::Error Encode(grpc::ByteBuffer*) const override { return errors::Error(); }
};

TEST(Call, UnsetBufferIsSentAsAnEmptyMessage) {
  grpctest::TesterService service;
  grpctest::TestServer server({&service});
  auto conn = Dial(vynctx::Background(), server.Address(), {WithInsecure()});
  ASSERT_TRUE(conn.ok());
  Echo resp;
  Decoded<Echo> in(&resp);
  // Calls the connection's own `Invoke` to pass the encoder directly. The temporary lives until
  // the full expression ends, which covers the whole blocking call.
  EXPECT_TRUE((*conn)->Invoke(vynctx::Background(), "/vyntest.Tester/Unary", Unset(), &in).ok());
  auto stream = OpenBidiStream<Echo, Echo>(**conn, vynctx::Background(), "/vyntest.Tester/Bidi");
  ASSERT_TRUE(stream.ok());
  EXPECT_TRUE(stream->Raw()->SendMsg(Unset()).ok());
  // Receiving a reply shows that the stream is still usable after the empty message.
  EXPECT_TRUE(stream->Recv(&resp).ok());
}

}  // namespace
}  // namespace vyn::rpc
