#include "vynctl/accounttests/fixture.h"

#include <chrono>

namespace vyn::acmdtest {

namespace {

std::string Base64URL(const std::string& in) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
  }
  if (i + 1 == in.size()) {
    uint32_t v = uint8_t(in[i]) << 16;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
  } else if (i + 2 == in.size()) {
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    for (int s = 18; s >= 6; s -= 6) out += alphabet[(v >> s) & 63];
  }
  return out;
}

}  // namespace

std::string MakeJWT(const nlohmann::json& claims) {
  return Base64URL(R"({"alg":"ES256","typ":"JWT"})") + "." + Base64URL(claims.dump()) + ".c2ln";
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

RunResult AccountCommandTest::Run(const std::vector<std::string>& args, RunOptions options) const {
  options.timeout = std::chrono::seconds(60);
  return box.Run(args, options);
}

std::vector<nlohmann::json> Bodies(const AccountServer& server, const std::string& method,
                                   const std::string& target) {
  std::vector<nlohmann::json> bodies;
  for (const auto& r : server.RequestsTo(method, target))
    bodies.push_back(r.body.empty() ? nlohmann::json() : nlohmann::json::parse(r.body, nullptr, false));
  return bodies;
}

}  // namespace vyn::acmdtest
