// The tool's own OAuth client at the account server: client ID "vynctl",
// the secret from the setting `oauth-client-secret` (never printed), and the
// user agent as extra header; the server is the `auth-server` setting, read
// anew at every use.
#pragma once

#include <memory>
#include <string>

#include "accountlib/oauth/token.h"
#include "utils/errors/result.h"
#include "vynctl/util/session.h"

namespace vyn::util {

// A source that hands out `token` while it is valid and renews it with its
// refresh token once it has expired (10 seconds before its expiry).
std::shared_ptr<TokenSource> AccountServerTokenSource(const oauth::Token& token);

// The authorisation-code grant: exchanges an access code for a token.
Result<oauth::Token> ExchangeAccessCode(const std::string& access_code);

}  // namespace vyn::util
