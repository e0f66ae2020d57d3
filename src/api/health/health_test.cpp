/*
 * Runs health::Check over plaintext pool connections against in-process servers, with a fake
 * service that answers whatever the test has put into it. One test walks the serving states over a
 * single connection. The other gathers failures: a status from the service, a server without a
 * health service and a server that is gone.
 */
#include "api/health/health.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "api/pool/pool.h"
#include "common/grpc/grpctest/server.h"
#include "grpc/health/v1/health.grpc.pb.h"

namespace vyn::health {
namespace {

using grpc::health::v1::HealthCheckRequest;
using grpc::health::v1::HealthCheckResponse;

// A health service whose answer each test sets.
class FakeHealth final : public grpc::health::v1::Health::Service {
 public:
  grpc::Status status = grpc::Status::OK;  // set before the server starts
  // Atomic because the test changes it between calls while the server's threads are running.
  std::atomic<int> serving{HealthCheckResponse::SERVING};
  grpc::Status Check(grpc::ServerContext*, const HealthCheckRequest* req, HealthCheckResponse* resp) override {
    std::lock_guard lock(mu);
    asked = req->service();
    resp->set_status(static_cast<HealthCheckResponse::ServingStatus>(serving.load()));
    return status;
  }
  std::mutex mu;
  std::string asked = "<none>";
};

TEST(Health, ReportsWhetherTheServerServes) {
  FakeHealth service;
  grpctest::TestServer server({&service});
  pool::Pool pool(vynctx::Background(), pool::DefaultDialOptions());
  auto conn = pool.DialInsecure(server.Address());
  ASSERT_TRUE(conn.ok());

  struct Case {
    HealthCheckResponse::ServingStatus serving;
    bool want;
  } cases[] = {
      {HealthCheckResponse::SERVING, true},
      {HealthCheckResponse::NOT_SERVING, false},
      {HealthCheckResponse::UNKNOWN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serving);
    service.serving = c.serving;
    Result<bool> got = Check(**conn);
    ASSERT_TRUE(got.ok()) << got.error().Text();
    EXPECT_EQ(*got, c.want);
  }
  // `asked` is written on a server thread, so it is read under the same mutex.
  std::lock_guard lock(service.mu);
  EXPECT_EQ(service.asked, "");  // the whole server
}

TEST(Health, FailuresComeBackAsErrorKinds) {
  FakeHealth service;
  service.status = grpc::Status(grpc::StatusCode::NOT_FOUND, "unknown service");
  grpctest::TestServer server({&service});
  grpctest::TesterService other;
  grpctest::TestServer no_health({&other});
  pool::Pool pool(vynctx::Background(), pool::DefaultDialOptions());

  Result<bool> got = Check(**pool.DialInsecure(server.Address()));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(errors::GetErrType(got.error()), "not found");
  EXPECT_EQ(got.error().Text(), "unknown service not found");

  got = Check(**pool.DialInsecure(no_health.Address()));
  ASSERT_FALSE(got.ok());
  // This server has just the tester service, so the runtime answers UNIMPLEMENTED with no message,
  // and nothing follows the bracketed code.
  EXPECT_EQ(got.error().Text(), "Internal error: [Unimplemented] ");

  std::string gone = no_health.Address();
  no_health.Shutdown();
  // Empties the pool, so that the next dial of the same address connects anew and does not get the
  // kept connection.
  pool.Close();
  got = Check(**pool.DialInsecure(gone));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(errors::GetErrType(got.error()), "unavailable");
}

}  // namespace
}  // namespace vyn::health
