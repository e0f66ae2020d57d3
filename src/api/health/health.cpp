#include "api/health/health.h"

#include "codec/fields.h"
#include "codec/grpc.h"
#include "common/grpc/rpc/call.h"

namespace vyn::health {

namespace {

// The two messages of the standard health-checking schema
// (grpc/health/v1/health.proto) on our codec, so that the program carries no
// generated classes and no Protocol Buffers runtime set-up. The schema
// belongs to gRPC: no descriptor is embedded and nothing is registered.
const codec::SchemaFile& HealthFile() {
  static const codec::SchemaFile file("grpc/health/v1/health.proto", "grpc.health.v1", "Health",
                                      codec::TextOrder::kFieldNumber, {});
  return file;
}

struct HealthCheckRequest : codec::Record<HealthCheckRequest> {
  std::string service;  // empty: the whole server
  static const codec::MessageType& Schema() {
    static const codec::MessageType type =
        codec::Builder<HealthCheckRequest>(HealthFile(), "grpc.health.v1.HealthCheckRequest", {0})
            .Field<&HealthCheckRequest::service>(1, "service")
            .Build();
    return type;
  }
};

// The status is the schema's enum ServingStatus, read as its 32-bit value.
constexpr int32_t kServing = 1;

struct HealthCheckResponse : codec::Record<HealthCheckResponse> {
  int32_t status = 0;
  static const codec::MessageType& Schema() {
    static const codec::MessageType type =
        codec::Builder<HealthCheckResponse>(HealthFile(), "grpc.health.v1.HealthCheckResponse", {1})
            .Field<&HealthCheckResponse::status>(1, "status")
            .Build();
    return type;
  }
};

}  // namespace

Result<bool> Check(rpc::Conn& conn, const vynctx::Context& ctx) {
  HealthCheckRequest request;
  HealthCheckResponse response;
  if (errors::Error err = rpc::Invoke(conn, ctx, "/grpc.health.v1.Health/Check", request, &response)) return err;
  return response.status == kServing;
}

}  // namespace vyn::health
