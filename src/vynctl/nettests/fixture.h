// The set-up of the network command tests: a Discovery server on
// 127.0.0.1 that knows a fixed list of announcements, a logged-in sandbox
// pointed at it (through the insecure fall-back, since the fakes speak
// plaintext) and the fake account server behind the login.
//
//   NetworkFixture: discovery_.known = {Announced(...)}; Start(); Run({"discover", "routers"})
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/grpc/grpctest/server.h"
#include "discovery/discovery.grpc.pb.h"
#include "testing/accountserver/accountserver.h"
#include "testing/harness/harness.h"
#include "testing/network/fake_discovery.h"

namespace vyn::nettest {

// Knows the announcements of `known`; with `fail_handlers` the listing of
// handlers is refused.
class FakeDiscovery final : public ::discovery::Discovery::Service {
 public:
  std::vector<::discovery::Announcement> known;

  grpc::Status Get(grpc::ServerContext*, const ::discovery::GetRequest* in, ::discovery::Announcement* out) override {
    for (const auto& a : known) {
      if (a.service_name() == in->service_name() && a.id() == in->id()) {
        *out = a;
        return grpc::Status::OK;
      }
    }
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "Announcement not found");
  }
  grpc::Status GetAll(grpc::ServerContext*, const ::discovery::GetServiceRequest* in,
                      ::discovery::AnnouncementsResponse* out) override {
    if (in->service_name() == "handler" && fail_handlers) {
      return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "No access");
    }
    for (const auto& a : known) {
      if (a.service_name() == in->service_name()) *out->add_services() = a;
    }
    return grpc::Status::OK;
  }
  bool fail_handlers = false;
};

// An announcement of the given service, ID and address, public, version v2.0.0.
using testing::Announced;

class NetworkFixture : public ::testing::Test {
 protected:
  // Starts the Discovery server (after its script) and stores a login.
  void Start();
  // Runs vynctl with `args`, the insecure fall-back and the fake's address.
  testing::RunResult Run(std::vector<std::string> args);

  FakeDiscovery discovery_;
  testing::AccountServer account_;
  testing::Sandbox box_;
  std::unique_ptr<grpctest::TestServer> server_;
};

}  // namespace vyn::nettest
