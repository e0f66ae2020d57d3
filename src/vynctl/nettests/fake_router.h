// A fake Router for the gateway simulation tests, on protoc's generated
// service: it records the uplinks, status reports and the gateway's "id"
// and "token" of every stream, and answers an uplink at once as scripted
// (with a downlink, by ending the Subscribe stream, or not at all).
//
//   FakeRouter router;
//   router.answer = downlink;             // sent when the first uplink arrives
//   grpctest::TestServer server({&router});
//   ... run vynctl uplink ...
//   router.Uplinks()[0].payload()
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "router/router.grpc.pb.h"

namespace vyn::nettest {

// The gateway identity one stream carried.
struct GatewayCall {
  std::string method;  // "Uplink", "Subscribe", "GatewayStatus"
  std::string id;
  std::string token;
  bool has_token = false;
};

class FakeRouter final : public ::router::Router::Service {
 public:
  // Set before the run: the downlink sent on Subscribe when an uplink
  // arrives; with `end_on_uplink` the Subscribe stream ends then instead.
  std::optional<::router::DownlinkMessage> answer;
  bool end_on_uplink = false;

  grpc::Status Uplink(grpc::ServerContext* ctx, grpc::ServerReader<::router::UplinkMessage>* reader,
                      google::protobuf::Empty*) override;
  grpc::Status GatewayStatus(grpc::ServerContext* ctx, grpc::ServerReader<::gateway::Status>* reader,
                             google::protobuf::Empty*) override;
  grpc::Status Subscribe(grpc::ServerContext* ctx, const ::router::SubscribeRequest*,
                         grpc::ServerWriter<::router::DownlinkMessage>* writer) override;

  std::vector<::router::UplinkMessage> Uplinks();
  std::vector<GatewayCall> Calls();

 private:
  void Record(grpc::ServerContext* ctx, const std::string& method);

  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<::router::UplinkMessage> uplinks_;
  std::vector<GatewayCall> calls_;
  std::deque<::router::DownlinkMessage> pending_;
  bool ended_ = false;
};

}  // namespace vyn::nettest
