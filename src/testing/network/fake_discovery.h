// A fake Discovery server's service for black-box tests: it knows a list of
// announcements, answers `Get` and `GetAll` from it and records every call
// (metadata and request) in its `CallLog`, where a test may also script
// any method's answers instead.
//
//   FakeDiscovery discovery;
//   discovery.Add(Announced("handler", "vyn-handler-eu", handler.Address()));
//   discovery.calls.On("Get", Answer::Error(grpc::StatusCode::UNAVAILABLE, "down"));
//
// Protoc's classes of our own discovery.proto, so the fake shares nothing
// with the tool's codec.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "discovery/discovery.grpc.pb.h"
#include "testing/network/calls.h"

namespace vyn::testing {

// An announcement of that service, ID and address ("host:port", several
// joined by ","), public, version "v2.0.0", without certificate.
::discovery::Announcement Announced(const std::string& service, const std::string& id, const std::string& address);

class FakeDiscovery final : public ::discovery::Discovery::Service {
 public:
  // Adds an announcement, or replaces the one of the same service and ID.
  void Add(const ::discovery::Announcement& announcement);
  void ClearAnnouncements();

  // Unscripted: the announcement of the request's service_name and id, or
  // NOT_FOUND "Service not found".
  grpc::Status Get(grpc::ServerContext* ctx, const ::discovery::GetRequest* in,
                   ::discovery::Announcement* out) override;
  // Unscripted: the announcements of the request's service_name, in order.
  grpc::Status GetAll(grpc::ServerContext* ctx, const ::discovery::GetServiceRequest* in,
                      ::discovery::AnnouncementsResponse* out) override;

  CallLog calls;

 private:
  mutable std::mutex mu_;
  std::vector<::discovery::Announcement> announcements_;
};

}  // namespace vyn::testing
