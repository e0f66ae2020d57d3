// A stored login for black-box runs: the token file that `vynctl user login`
// would have written for an account server on 127.0.0.1, so a test starts
// logged in without scripting the login exchange.
//
//   testing::AccountServer server;
//   testing::Sandbox box;
//   box.Env()["VYNCTL_AUTH_SERVER"] = server.URL();
//   testing::WriteLogin(box, server.Port());                  // "full-token", an hour ahead
//   testing::WriteLogin(box, server.Port(), {.access = "other"});
#pragma once

#include <filesystem>
#include <string>

#include "testing/harness/harness.h"

namespace vyn::testing {

// RFC 3339 text (UTC, whole seconds) of now plus `seconds`.
std::string TimeFromNow(long long seconds);

struct Login {
  std::string access = "full-token";
  std::string refresh = "refresh-1";
  // RFC 3339; empty: an hour from now.
  std::string expiry{};
};

// The token file of the account server at http://127.0.0.1:<port> in the
// sandbox's data directory (its server key drops the scheme, slashes and
// dots: "127001:<port>.token").
std::filesystem::path TokenFile(const Sandbox& box, int account_port);

// Writes that token file (mode 0600) with the login's access and refresh
// tokens, type "bearer" and expiry.
void WriteLogin(const Sandbox& box, int account_port, const Login& login = {});

}  // namespace vyn::testing
