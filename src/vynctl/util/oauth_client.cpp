/*
 * GetOAuth builds a separate client record on each call, and AccountServerTokenSource starts from
 * such a new configuration, so changing one leaves the others untouched.
 */
#include "vynctl/util/oauth_client.h"

#include "vynctl/util/identity.h"
#include "vynctl/util/settings.h"

namespace vyn::util {

oauth::Config GetOAuth() {
  auto client = std::make_shared<oauth::Client>();
  client->ID = "vynctl";
  client->Secret = GetString(setting::kOAuthClientSecret);
  client->ExtraHeaders["User-Agent"] = GetUserAgent();
  return oauth::OAuth(GetString(setting::kAuthServer), client);
}

std::shared_ptr<oauth::TokenSource> AccountServerTokenSource(const oauth::Token& token) {
  return GetOAuth().TokenSource(token);
}

}  // namespace vyn::util
