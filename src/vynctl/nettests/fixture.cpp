#include "vynctl/nettests/fixture.h"

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

namespace vyn::nettest {
namespace {

// RFC 3339 text of now plus `seconds` in UTC.
std::string TimeFromNow(long long seconds) {
  std::time_t t = std::time(nullptr) + seconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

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
  nlohmann::json token = {{"access_token", "full-token"},
                          {"token_type", "bearer"},
                          {"refresh_token", "refresh-1"},
                          {"expiry", TimeFromNow(3600)}};
  // The token file a login against the fake account server would write.
  box_.WriteFile((box_.DataDir() / ("127001:" + std::to_string(account_.Port()) + ".token")).string(), token.dump(),
                 0600);
}

testing::RunResult NetworkFixture::Run(std::vector<std::string> args) {
  args.insert(args.end(), {"--allow-insecure", "--discovery-address", server_->Address()});
  return box_.Run(args, {.timeout = std::chrono::seconds(60)});
}

}  // namespace vyn::nettest
