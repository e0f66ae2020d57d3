// The MQTT commands with application credentials: a logged-in user, a
// selected application "myapp" on a fake account server, and a real broker
// that knows the users "myapp" (password "key2") and "alice" ("secret").
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/accountserver/accountserver.h"
#include "testing/harness/harness.h"
#include "testing/mosquitto/mosquitto.h"

namespace vyn::mqtttests {

// Stores a token of the account server `server` in `box`, valid for an
// hour: the user is logged in.
inline void LogIn(const testing::Sandbox& box, const testing::AccountServer& server) {
  std::time_t t = std::time(nullptr) + 3600;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char expiry[32];
  std::strftime(expiry, sizeof expiry, "%Y-%m-%dT%H:%M:%SZ", &tm);
  nlohmann::json token = {{"access_token", "full-token"},
                          {"token_type", "bearer"},
                          {"refresh_token", "refresh-1"},
                          {"expiry", expiry}};
  box.WriteFile(box.DataDir() / ("127001:" + std::to_string(server.Port()) + ".token"),
                token.dump(), 0600);
}

class AppFixture : public ::testing::Test {
 protected:
  AppFixture() : broker({.users = {{"myapp", "key2"}, {"alice", "secret"}}}) {
    box.Env()["VYNCTL_MQTT_ADDRESS"] = broker.Address();
    box.Env()["VYNCTL_AUTH_SERVER"] = server.URL();
    box.Env()["VYNCTL_APP_ID"] = "myapp";
    LogIn(box, server);
  }

  void ServeApp(const std::string& body) {
    server.On("GET", "/api/v2/applications/myapp", testing::Reply::JSON(200, body));
  }

  testing::RunResult Downlink(std::vector<std::string> extra = {}, std::string answer = "") {
    std::vector<std::string> args = {"downlink", "mydev", "0a"};
    args.insert(args.end(), extra.begin(), extra.end());
    return box.Run(args, {.stdin_text = std::move(answer)});
  }

  size_t AppLookups() const { return server.RequestsTo("GET", "/api/v2/applications/myapp").size(); }

  testing::AccountServer server;
  testing::Mosquitto broker;
  testing::Sandbox box;
};

}  // namespace vyn::mqtttests
