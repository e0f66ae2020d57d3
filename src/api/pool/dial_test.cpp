/*
 * Drives api::Dial through the process-wide pool against plaintext and TLS servers in this process
 * and against an address where nothing listens any more. The fixture records the log, because the
 * two warnings are part of what a fall-back must do. Flag, logger and pool are global, so state
 * left by one test could reach the next.
 */
#include "api/pool/dial.h"

#include <gtest/gtest.h>

#include "api/pool/pool.h"
#include "common/grpc/grpctest/recorder.h"
#include "common/grpc/grpctest/server.h"
#include "common/grpc/rpc/proto.h"

namespace vyn::api {
namespace {

using grpctest::Echo;

// Connection failures surface here when Dial has not waited for the handshake.
errors::Error Call(rpc::Conn& conn) {
  Echo req, resp;
  return rpc::Invoke(conn, vynctx::Background(), "/vyntest.Tester/Unary", req, &resp);
}

class DialTest : public ::testing::Test {
 protected:
  void SetUp() override { log::Set(rec_.logger); }
  void TearDown() override {
    // Back to the default, so that a test which allowed the fall-back does not allow it for the
    // next.
    AllowInsecureFallback = false;
    log::Set(nullptr);
  }
  std::vector<log::Entry> Warnings() const {
    std::vector<log::Entry> out;
    for (const log::Entry& e : rec_.recorder->Entries())
      if (e.level == log::Level::Warn) out.push_back(e);
    return out;
  }
  grpctest::RecordingLogger rec_ = grpctest::NewRecordingLogger();
  grpctest::TesterService service_;
};

TEST_F(DialTest, WithoutFallbackAPlaintextServerFailsOnTheFirstCall) {
  grpctest::TestServer plain({&service_});
  auto conn = Dial(plain.Address());
  ASSERT_TRUE(conn.ok());
  EXPECT_TRUE((*conn)->Secure());
  errors::Error err = Call(**conn);
  EXPECT_EQ(errors::GetErrType(err), "unavailable");
  EXPECT_NE(err.Text().find("wrong version number"), std::string::npos) << err.Text();
  EXPECT_TRUE(Warnings().empty());
  // The server never got past the TLS bytes, so no call reached the service.
  EXPECT_EQ(service_.unary_calls, 0);
}

TEST_F(DialTest, FallbackReconnectsAPlaintextServerWithoutTLS) {
  grpctest::TestServer plain({&service_});
  AllowInsecureFallback = true;
  auto conn = Dial(plain.Address());
  ASSERT_TRUE(conn.ok());
  EXPECT_FALSE((*conn)->Secure());
  EXPECT_TRUE(Call(**conn).ok());
  auto warnings = Warnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].message, "Could not connect to gRPC server with TLS, will reconnect without TLS");
  EXPECT_EQ(warnings[1].message, "This is a security risk, you should enable TLS on " + plain.Address());
  // Later dials get the plaintext connection from the pool.
  EXPECT_EQ(*pool::Global().DialInsecure(plain.Address()), *conn);
  pool::Global().Close({plain.Address()});
}

TEST_F(DialTest, FallbackKeepsTLSWhenTheServerSpeaksIt) {
  grpctest::KeyPair pair = grpctest::MakeServerCertificate();
  grpctest::TestServer secure({&service_}, &pair);
  // RootCAs hands out the shared pool itself, so adding the test certificate before the dial is
  // enough for the handshake to succeed.
  ASSERT_TRUE(pool::RootCAs()->AppendCertsFromPEM(pair.cert_pem));
  AllowInsecureFallback = true;
  auto conn = Dial(secure.Address());
  ASSERT_TRUE(conn.ok());
  EXPECT_TRUE((*conn)->Secure());
  EXPECT_TRUE(Call(**conn).ok());
  EXPECT_TRUE(Warnings().empty());
  pool::Global().Close({secure.Address()});
}

TEST_F(DialTest, FallbackDoesNotDropTLSForAnUnreachableServer) {
  std::string gone;
  {
    grpctest::TestServer server({&service_});
    // The server ends with this block, which leaves an address that was valid but no longer
    // answers.
    gone = server.Address();
  }
  AllowInsecureFallback = true;
  auto conn = Dial(gone);
  ASSERT_TRUE(conn.ok());
  // A refused connection is unavailable too, but its description lacks "wrong version number", so
  // Dial keeps the TLS connection.
  EXPECT_TRUE((*conn)->Secure());
  EXPECT_TRUE(Warnings().empty());
  pool::Global().Close({gone});
}

TEST(WaitForStreams, IsOneHundredMilliseconds) { EXPECT_EQ(WaitForStreams, std::chrono::milliseconds(100)); }

}  // namespace
}  // namespace vyn::api
