// The tool's own OAuth client at the account server: client ID "vynctl",
// the secret from the setting `oauth-client-secret` (never printed), and the
// user agent as extra header; the server is the `auth-server` setting, read
// anew at every use.
#pragma once

#include <memory>
#include <string>

#include "accountlib/oauth/oauth.h"

namespace vyn::util {

// The OAuth configuration of the tool (with the empty cache), made anew.
oauth::Config GetOAuth();

// A source that hands out `token` while it is valid and renews it with its
// refresh token once it has expired (10 seconds before its expiry).
std::shared_ptr<oauth::TokenSource> AccountServerTokenSource(const oauth::Token& token);

}  // namespace vyn::util
