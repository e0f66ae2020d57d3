/*
 * Fills in announcements, starts the Discovery fake with a stored login and runs vynctl against
 * it; Start has to come before Run, which reads the address through server_, a null pointer until
 * then.
 */
#include "vynctl/nettests/fixture.h"

#include <chrono>

#include "testing/harness/login.h"

namespace vyn::nettest {

::discovery::Announcement Announced(const std::string& service, const std::string& id, const std::string& address) {
  ::discovery::Announcement a;
  a.set_service_name(service);
  a.set_id(id);
  a.set_net_address(address);
  a.set_service_version("v2.0.0");
  a.set_public_(true);
  return a;
}

void NetworkFixture::Start() {
  server_ = std::make_unique<grpctest::TestServer>(std::vector<grpc::Service*>{&discovery_});
  box_.Env()["VYNCTL_AUTH_SERVER"] = account_.URL();
  testing::WriteLogin(box_, account_.Port());
}

testing::RunResult NetworkFixture::Run(std::vector<std::string> args) {
  // Appended last, so the subcommand and its own arguments stay in front.
  args.insert(args.end(), {"--allow-insecure", "--discovery-address", server_->Address()});
  return box_.Run(args, {.timeout = std::chrono::seconds(60)});
}

}  // namespace vyn::nettest
