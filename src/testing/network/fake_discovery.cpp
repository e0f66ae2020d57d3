/*
 * Answers discovery lookups from an in-memory list that tests fill through `Add`. Both rpcs go
 * through `Serve`, so a call is recorded first and a scripted answer wins; the list is searched
 * only in the fallback. The list has a mutex of its own, separate from the one inside `calls`,
 * because server threads read it while a test may change it.
 */
#include "testing/network/fake_discovery.h"

namespace vyn::testing {

::discovery::Announcement Announced(const std::string& service, const std::string& id, const std::string& address) {
  ::discovery::Announcement a;
  a.set_service_name(service);
  a.set_id(id);
  a.set_net_address(address);
  a.set_service_version("v2.0.0");
  a.set_public_(true);
  return a;
}

void FakeDiscovery::Add(const ::discovery::Announcement& announcement) {
  std::lock_guard lock(mu_);
  for (auto& known : announcements_) {
    if (known.service_name() == announcement.service_name() && known.id() == announcement.id()) {
      // Overwritten in place, so the entry keeps its position in the order `GetAll` returns.
      known = announcement;
      return;
    }
  }
  announcements_.push_back(announcement);
}

void FakeDiscovery::ClearAnnouncements() {
  std::lock_guard lock(mu_);
  announcements_.clear();
}

grpc::Status FakeDiscovery::Get(grpc::ServerContext* ctx, const ::discovery::GetRequest* in,
                                ::discovery::Announcement* out) {
  return Serve(calls, ctx, "Get", *in, out, [&] {
    std::lock_guard lock(mu_);
    for (const auto& a : announcements_) {
      // `Reply` copies the announcement while the lock is held, so a later `Add` cannot change the
      // answer.
      if (a.service_name() == in->service_name() && a.id() == in->id()) return Answer::Reply(a);
    }
    return Answer::Error(grpc::StatusCode::NOT_FOUND, "Service not found");
  });
}

grpc::Status FakeDiscovery::GetAll(grpc::ServerContext* ctx, const ::discovery::GetServiceRequest* in,
                                   ::discovery::AnnouncementsResponse* out) {
  return Serve(calls, ctx, "GetAll", *in, out, [&] {
    ::discovery::AnnouncementsResponse all;
    std::lock_guard lock(mu_);
    for (const auto& a : announcements_) {
      if (a.service_name() == in->service_name()) *all.add_services() = a;
    }
    // A service without announcements gives OK with an empty list, unlike `Get`, which answers
    // NOT_FOUND.
    return Answer::Reply(all);
  });
}

}  // namespace vyn::testing
