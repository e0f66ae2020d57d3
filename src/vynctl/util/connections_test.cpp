// Closing connections of the process-wide pool: repeated closes are
// harmless, and a closed connection is never handed out again.
#include "vynctl/util/connections.h"

#include <gtest/gtest.h>

#include "api/pool/pool.h"
#include "common/grpc/grpctest/server.h"
#include "common/grpc/rpc/proto.h"

namespace vyn::util {
namespace {

// Sends one Echo message over `conn` and returns the call's error. The reply is dropped, since the
// tests only need to know whether the connection still works.
errors::Error Call(rpc::Conn& conn) {
  grpctest::Echo req, resp;
  return rpc::Invoke(conn, vynctx::Background(), "/vyntest.Tester/Unary", req, &resp);
}

class CloseConnTest : public ::testing::Test {
 protected:
  // Dials go through the process-wide pool to one address, so a closed connection left in the pool
  // could come back from a later call.
  ConnPtr Dial() {
    Result<ConnPtr> conn = pool::Global().DialInsecure(server_.Address());
    EXPECT_TRUE(conn.ok());
    return conn.ok() ? *conn : nullptr;
  }
  grpctest::TesterService service_;
  // Declared after `service_` because it holds a pointer to it: members are destroyed in reverse
  // order, so the server goes first.
  grpctest::TestServer server_{{&service_}};
};

TEST_F(CloseConnTest, TwiceInAnyOrderIsHarmless) {
  struct Case {
    const char* name;
    void (*close)(const ConnPtr&);
  };
  const Case cases[] = {
      {"CloseConn twice", [](const ConnPtr& c) { CloseConn(c); CloseConn(c); }},
      {"own Close, then CloseConn", [](const ConnPtr& c) { c->Close().Ignore(); CloseConn(c); }},
      {"CloseConn, then own Close", [](const ConnPtr& c) { CloseConn(c); c->Close().Ignore(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnPtr conn = Dial();
    ASSERT_TRUE(Call(*conn).ok());
    c.close(conn);
    EXPECT_TRUE(conn->IsClosed());
    ConnPtr again = Dial();
    // `conn` is still held here, so a new connection cannot reuse its address and comparing
    // pointers is enough.
    EXPECT_NE(again, conn);
    EXPECT_FALSE(again->IsClosed());
    EXPECT_TRUE(Call(*again).ok());
    CloseConn(again);
  }
  CloseConn(nullptr);
}

}  // namespace
}  // namespace vyn::util
