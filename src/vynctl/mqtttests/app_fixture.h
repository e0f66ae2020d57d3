// The MQTT commands with application credentials: a logged-in user, a
// selected application "myapp" on a fake account server, and a real broker
// that knows the users "myapp" (password "key2") and "alice" ("secret").
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/accountserver/accountserver.h"
#include "testing/harness/harness.h"
#include "testing/harness/login.h"
#include "testing/mosquitto/mosquitto.h"

namespace vyn::mqtttests {

// Stores a login at the account server `server` in `box`.
inline void LogIn(const testing::Sandbox& box, const testing::AccountServer& server) {
  testing::WriteLogin(box, server.Port());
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
