/*
 * Writes a ready-made token file into a sandbox's data directory, so that a run of vynctl can
 * start logged in; the file name follows from the account server's port.
 */
#include "testing/harness/login.h"

#include <ctime>
#include <nlohmann/json.hpp>

namespace vyn::testing {

std::string TimeFromNow(long long seconds) {
  // A negative count gives a past time, useful for an expired login.
  std::time_t t = std::time(nullptr) + seconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::filesystem::path TokenFile(const Sandbox& box, int account_port) {
  // Port 8080 gives "127001:8080.token".
  return box.DataDir() / ("127001:" + std::to_string(account_port) + ".token");
}

void WriteLogin(const Sandbox& box, int account_port, const Login& login) {
  nlohmann::json token = {{"access_token", login.access},
                          {"token_type", "bearer"},
                          {"refresh_token", login.refresh},
                          {"expiry", login.expiry.empty() ? TimeFromNow(3600) : login.expiry}};
  box.WriteFile(TokenFile(box, account_port), token.dump(), 0600);
}

}  // namespace vyn::testing
