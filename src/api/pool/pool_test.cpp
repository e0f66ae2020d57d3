/*
 * Checks the connection pool against test gRPC servers that run inside the test process. Tests
 * dial through the pool and compare the returned shared pointers, which tells whether an entry was
 * reused or dialed anew, then send calls to see how the connection behaves. The fixture tests
 * share one setup of service, plaintext server and pool; the later ones build their own because
 * they need special handlers or a TLS server. The last test covers how a host is taken from a
 * target for the TLS server name.
 */
#include "api/pool/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/grpc/grpctest/recorder.h"
#include "common/grpc/grpctest/server.h"
#include "common/grpc/rpc/proto.h"
#include "common/roots/roots.h"

namespace vyn::pool {
namespace {

using grpctest::Echo;
using vynctx::Background;
using ConnPtr = std::shared_ptr<rpc::Conn>;

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed dial is
// therefore recorded and the test goes on with a null pointer, which must not be dereferenced.
ConnPtr Must(const Result<ConnPtr>& r) {
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().Text());
  return r.ok() ? *r : nullptr;
}

errors::Error Call(rpc::Conn& conn, Echo req = {}) {
  Echo resp;
  return rpc::Invoke(conn, Background(), "/vyntest.Tester/Unary", req, &resp);
}

// Member order matters: the server takes the address of service_, so the service is built first,
// and destruction runs in reverse, so the pool goes before the server and the service.
class PoolTest : public ::testing::Test {
 protected:
  grpctest::TesterService service_;
  grpctest::TestServer server_{{&service_}};
  std::unique_ptr<Pool> owned_ = NewPool(Background(), DefaultDialOptions());
  Pool& pool_ = *owned_;
};

TEST_F(PoolTest, DialsOfOneTargetShareOneConnection) {
  // Sized before the threads start: each thread writes its own element, the vector never
  // reallocates, and the elements are read only after the joins.
  std::vector<ConnPtr> got(8);
  std::vector<std::thread> dialers;
  for (auto& slot : got) dialers.emplace_back([&] { slot = Must(pool_.DialInsecure(server_.Address())); });
  for (auto& d : dialers) d.join();
  for (const ConnPtr& c : got) EXPECT_EQ(c, got[0]);
  EXPECT_EQ(Must(pool_.DialInsecure(server_.Address())), got[0]);
  EXPECT_TRUE(Call(*got[0]).ok());
}

TEST_F(PoolTest, TransportSecurityIsPartOfTheKey) {
  // Dialing a plaintext server with TLS still succeeds; the mismatch shows only when a call is
  // made.
  ConnPtr secure = Must(pool_.DialSecure(server_.Address()));
  ConnPtr plain = Must(pool_.DialInsecure(server_.Address()));
  EXPECT_NE(secure, plain);
  EXPECT_TRUE(secure->Secure());
  EXPECT_FALSE(plain->Secure());
  EXPECT_EQ(Must(pool_.DialSecure(server_.Address())), secure);
  EXPECT_TRUE(Call(*plain).ok());
  EXPECT_EQ(errors::GetErrType(Call(*secure)), "unavailable");  // a plaintext server does not speak TLS
}

TEST_F(PoolTest, CloseRemovesEntriesAndLaterDialsDialAnew) {
  ConnPtr first = Must(pool_.DialInsecure(server_.Address()));
  // A second entry that nothing is ever sent through. It shows that closing one address leaves
  // other entries open.
  ConnPtr other = Must(pool_.DialInsecure("127.0.0.1:1"));
  pool_.Close({server_.Address()});
  EXPECT_TRUE(first->IsClosed());
  EXPECT_FALSE(other->IsClosed());
  ConnPtr second = Must(pool_.DialInsecure(server_.Address()));
  // The test still holds `first`, so a new connection cannot reuse its address and differing
  // pointers do prove a new dial.
  EXPECT_NE(second, first);
  EXPECT_TRUE(Call(*second).ok());

  // Without addresses, Close empties the whole pool, yet the pool goes on accepting dials.
  pool_.Close();
  EXPECT_TRUE(second->IsClosed());
  EXPECT_TRUE(other->IsClosed());
  EXPECT_NE(Must(pool_.DialInsecure(server_.Address())), second);
}

TEST_F(PoolTest, CloseConnClosesOnlyItsOwnEntry) {
  ConnPtr conn = Must(pool_.DialInsecure(server_.Address()));
  // Dialed outside the pool to the same address, so CloseConn has to match the connection itself;
  // matching by target would wrongly close `conn`.
  auto stranger = Must(rpc::Dial(Background(), server_.Address(), {rpc::WithInsecure()}));
  pool_.CloseConn(stranger);
  EXPECT_FALSE(conn->IsClosed());
  EXPECT_FALSE(stranger->IsClosed());
  EXPECT_EQ(Must(pool_.DialInsecure(server_.Address())), conn);

  pool_.CloseConn(conn);
  EXPECT_TRUE(conn->IsClosed());
  EXPECT_NE(Must(pool_.DialInsecure(server_.Address())), conn);
}

TEST_F(PoolTest, DialErrorIsKeptUntilTheEntryIsClosed) {
  auto [ended, cancel] = vynctx::WithCancel(Background());
  // Canceled before the dial, so the dial fails at once and its error becomes the pool's entry for
  // this address.
  cancel();
  pool_.SetContext(ended);
  Result<ConnPtr> failed = pool_.DialInsecure(server_.Address());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), vynctx::Canceled());
  pool_.SetContext(Background());
  // The context is live again, but the kept error is returned without a new attempt. Only closing
  // the address clears it.
  EXPECT_EQ(pool_.DialInsecure(server_.Address()).error(), vynctx::Canceled());
  pool_.Close({server_.Address()});
  EXPECT_TRUE(pool_.DialInsecure(server_.Address()).ok());
}

TEST_F(PoolTest, DefaultOptionsReturnErrorKinds) {
  ConnPtr conn = Must(pool_.DialInsecure(server_.Address()));
  Echo req;
  // 5 is gRPC's NOT_FOUND status code.
  req.set_fail_code(5);
  req.set_fail_message("Device not found");
  errors::Error err = Call(*conn, req);
  EXPECT_EQ(errors::GetErrType(err), "not found");
  EXPECT_EQ(err.Text(), "Device not found");

  // Closed directly rather than through the pool, so opening the stream meets a closed connection.
  conn->Close().Ignore();
  auto stream = rpc::OpenBidiStream<Echo, Echo>(*conn, Background(), "/vyntest.Tester/Bidi");
  ASSERT_FALSE(stream.ok());
  EXPECT_EQ(errors::GetErrType(stream.error()), "internal");  // Canceled converts to an internal error
  EXPECT_EQ(stream.error().Text(), "Internal error: [Canceled] grpc: the client connection is closing");
}

TEST(PoolMessages, DefaultOptionsReceiveAnswersPastTheRuntimesOwnLimit) {
  // 5 << 20 is 5,242,880 bytes, above the 4,194,304 of the default limit.
  const std::string big(5 << 20, 'x');  // the runtime's own limit is 4 MiB
  grpctest::TesterService service;
  service.unary = [&](grpc::ServerContext*, const Echo&, Echo* out) {
    out->set_text(big);
    return grpc::Status::OK;
  };
  grpctest::TestServer server({&service});
  Pool pool(Background(), DefaultDialOptions());
  Echo req, resp;
  ConnPtr conn = Must(pool.DialInsecure(server.Address()));
  ASSERT_TRUE(rpc::Invoke(*conn, Background(), "/vyntest.Tester/Unary", req, &resp).ok());
  EXPECT_EQ(resp.text().size(), big.size());

  // The same call on a connection without the option.
  Result<ConnPtr> plain = rpc::Dial(Background(), server.Address(), {rpc::WithInsecure()});
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(rpc::CodeOf(rpc::Invoke(**plain, Background(), "/vyntest.Tester/Unary", req, &resp)),
            8);  // RESOURCE_EXHAUSTED
}

TEST(PoolStreams, DefaultChainRestartsABrokenServerStream) {
  // With the default back-off a restart waits 1s twice; one restart is enough.
  std::atomic<int> calls{0};
  grpctest::TesterService service;
  service.server_stream = [&calls](grpc::ServerContext*, const Echo& in, grpc::ServerWriter<Echo>* w) {
    // The first call sends "r1" and then breaks off with UNAVAILABLE, the second sends "r2" and
    // ends normally.
    int call = ++calls;
    Echo e;
    e.set_text(in.text() + std::to_string(call));
    w->Write(e);
    return call == 1 ? grpc::Status(grpc::StatusCode::UNAVAILABLE, "restarting") : grpc::Status::OK;
  };
  grpctest::TestServer server({&service});
  auto rec = grpctest::NewRecordingLogger();
  log::Set(rec.logger);
  Pool pool(Background(), DefaultDialOptions());
  ConnPtr conn = Must(pool.DialInsecure(server.Address()));
  Echo req, got;
  req.set_text("r");
  auto stream = rpc::OpenServerStream<Echo, Echo>(*conn, Background(), "/vyntest.Tester/ServerStream", req);
  ASSERT_TRUE(stream.ok());
  std::vector<std::string> texts;
  // An error that is set ends the loop below; an empty one means a message arrived.
  errors::Error err;
  while (!(err = stream->Recv(&got))) texts.push_back(got.text());
  log::Set(nullptr);
  EXPECT_EQ(err, errors::EndOfStream());
  // Both texts start with the request's "r", so the restart sent the request again, and the reader
  // saw one unbroken stream.
  EXPECT_EQ(texts, (std::vector<std::string>{"r1", "r2"}));
  // The logging interceptor inside the restarting stream sees every opening.
  EXPECT_EQ(rec.recorder->WithMessage("rpc-client: stream starting").size(), 2u);
  EXPECT_EQ(rec.recorder->WithMessage("restartstream: started").size(), 2u);
}

TEST(PoolTLS, SecureDialsTrustTheRootsAddedToRootCAs) {
  EXPECT_EQ(RootCAs(), roots::MozillaRootCAs());
  grpctest::KeyPair pair = grpctest::MakeServerCertificate();
  grpctest::TesterService service;
  grpctest::TestServer server({&service}, &pair);
  Pool pool(Background(), DefaultDialOptions());

  // An explicit configuration trusting only the server's certificate.
  auto own = std::make_shared<roots::CertPool>();
  ASSERT_TRUE(own->AppendCertsFromPEM(pair.cert_pem));
  ConnPtr pinned = Must(pool.DialSecure(server.Address(), rpc::TLSConfig{"", own}));
  EXPECT_TRUE(Call(*pinned).ok());
  // Drops the pinned connection, so the next dial of this address starts without an entry.
  pool.Close();

  // The default configuration: the built-in roots do not know the server...
  ConnPtr conn = Must(pool.DialSecure(server.Address()));
  EXPECT_EQ(errors::GetErrType(Call(*conn)), "unavailable");
  // The failed connection is still pooled; without this the next secure dial would get it back
  // instead of using the changed roots.
  pool.Close();
  // ...until its certificate is added to them.
  ASSERT_TRUE(RootCAs()->AppendCertsFromPEM(pair.cert_pem));
  conn = Must(pool.DialSecure(server.Address()));
  EXPECT_TRUE(Call(*conn).ok());
}

TEST(HostOf, SplitsHostAndPort) {
  // Brackets around an IPv6 host are removed. A target that does not split into one host and one
  // port gives an empty host instead of an error.
  struct Case {
    std::string target, host;
  } cases[] = {
      {"discovery.example.net:1900", "discovery.example.net"},
      {"127.0.0.1:1900", "127.0.0.1"},
      {"[::1]:1900", "::1"},
      {":1900", ""},
      {"discovery.example.net", ""},  // no port: the server name stays empty
      {"a:b:c", ""},
      {"[::1]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(HostOf(c.target), c.host);
  }
  EXPECT_EQ(TLSConfig(HostOf("nohost")).server_name, "");
  EXPECT_EQ(TLSConfig("x").root_cas, RootCAs());
}

}  // namespace
}  // namespace vyn::pool
