/*
 * Connects a sandboxed command run with a fake account server and gives the tests ways to set up
 * and inspect both sides. Construction points the sandbox at the server and scripts a token
 * refresh, so a test adds only the other routes its command calls. The stored login is written and
 * found again through the same sandbox and server port.
 */
#include "vynctl/accounttests/fixture.h"

#include <chrono>

#include "utils/base64/base64.h"

namespace vyn::acmdtest {

std::string MakeJWT(const nlohmann::json& claims) {
  return base64::Encode(R"({"alg":"ES256","typ":"JWT"})", base64::kRawURL) + "." +
         base64::Encode(claims.dump(), base64::kRawURL) + ".c2ln";
}

AccountCommandTest::AccountCommandTest() {
  box.Env()["VYNCTL_AUTH_SERVER"] = server.URL();
  OnRefresh("refreshed-token");
}

std::string AccountCommandTest::TokenFile() const { return testing::TokenFile(box, server.Port()).string(); }

void AccountCommandTest::LogIn(const std::string& access, const std::string& expiry) {
  testing::WriteLogin(box, server.Port(), {.access = access, .expiry = expiry});
}

nlohmann::json AccountCommandTest::StoredToken() const {
  return nlohmann::json::parse(box.ReadFile(TokenFile()));
}

void AccountCommandTest::OnRefresh(const std::string& access) {
  server.On("POST", "/users/token",
            Reply::JSON(200, nlohmann::json({{"access_token", access},
                                             {"token_type", "bearer"},
                                             {"refresh_token", "refresh-2"},
                                             {"expires_in", 3600}})
                                 .dump()));
}

// The timeout is set last, so a value the caller put into the options is overwritten.
RunResult AccountCommandTest::Run(const std::vector<std::string>& args, RunOptions options) const {
  options.timeout = std::chrono::seconds(60);
  return box.Run(args, options);
}

// Gives one entry per request: an empty body becomes null and a malformed one a discarded value
// instead of an exception, so the size is also the request count.
std::vector<nlohmann::json> Bodies(const AccountServer& server, const std::string& method,
                                   const std::string& target) {
  std::vector<nlohmann::json> bodies;
  for (const auto& r : server.RequestsTo(method, target))
    bodies.push_back(r.body.empty() ? nlohmann::json() : nlohmann::json::parse(r.body, nullptr, false));
  return bodies;
}

}  // namespace vyn::acmdtest
