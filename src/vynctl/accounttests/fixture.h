// The set-up of the account command tests: a fake account server, a sandbox
// for vynctl runs pointed at it, and a stored login.
//
//   AccountCommandTest: server, box, LogIn(), Run({"applications", "list"})
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/accountserver/accountserver.h"
#include "testing/harness/harness.h"
#include "testing/harness/login.h"

namespace vyn::acmdtest {

using testing::AccountServer;
using testing::Reply;
using testing::RunOptions;
using testing::RunResult;

// A signed-token shape (header.payload.signature) whose payload holds the
// given claims; the signature is not checked by the tool.
std::string MakeJWT(const nlohmann::json& claims);

using testing::TimeFromNow;

class AccountCommandTest : public ::testing::Test {
 protected:
  AccountCommandTest();

  // Writes a token file as a login would have: access token `access`, a
  // refresh token and an expiry an hour ahead (or `expiry`).
  void LogIn(const std::string& access = "full-token", const std::string& expiry = "");
  // The token file's path and its JSON.
  std::string TokenFile() const;
  nlohmann::json StoredToken() const;
  // Scripts the refresh exchange to hand out `access`.
  void OnRefresh(const std::string& access);

  RunResult Run(const std::vector<std::string>& args, RunOptions options = {}) const;

  AccountServer server;
  testing::Sandbox box;
};

// The bodies of the requests to one route, parsed as JSON.
std::vector<nlohmann::json> Bodies(const AccountServer& server, const std::string& method,
                                   const std::string& target);

}  // namespace vyn::acmdtest
