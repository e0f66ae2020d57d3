#include "api/health/health.h"

#include "common/grpc/rpc/proto.h"
#include "grpc/health/v1/health.pb.h"

namespace vyn::health {

Result<bool> Check(rpc::Conn& conn, const vynctx::Context& ctx) {
  grpc::health::v1::HealthCheckRequest request;
  grpc::health::v1::HealthCheckResponse response;
  if (errors::Error err = rpc::Invoke(conn, ctx, "/grpc.health.v1.Health/Check", request, &response)) return err;
  return response.status() == grpc::health::v1::HealthCheckResponse::SERVING;
}

}  // namespace vyn::health
