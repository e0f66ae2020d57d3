// The login state of the user: the OAuth token kept in the data directory,
// refreshed when it has expired and saved again every time it is handed
// out, so that the next run starts from the newest token.
//
//   account::Account account = GetAccount(ctx);            // ends the run when logged out
//   std::string token = TokenForScope(ctx, "apps:" + app_id);
//   vynctx::Context call = GetContext(ctx);                 // metadata for gRPC calls
//
// The token file is "<server key>.token" and the scoped-token file
// "<server key>.derived-tokens" in the data directory, so logins at several
// account servers (the `auth-server` setting) live side by side. Every
// function taking a logger ends the run through it with a fatal line when it
// fails; `Login` and `Logout` return their errors instead.
#pragma once

#include <memory>
#include <string>

#include "accountlib/account/account.h"
#include "accountlib/oauth/oauth.h"
#include "accountlib/tokens/tokens.h"
#include "common/grpc/vynctx/context.h"
#include "common/log/log.h"
#include "utils/errors/result.h"

namespace vyn::util {

// Hands out OAuth tokens: `Token() -> Result<oauth::Token>`.
using TokenSource = oauth::TokenSource;

// The run's token source (made on the first call from the token file): hands
// out the stored token while it is valid, refreshes it once it has expired,
// and saves every token it hands out. Ends the run with "No account
// information found. Please login with vynctl user login [access code]" when
// there is no token file, "Account information invalid. Please login with
// vynctl user login [access code]" when it holds no token, "Could not read
// stored token" when it cannot be read.
TokenSource& GetTokenSource(const log::Logger& logger);

// Renews the current token with its refresh token and saves the new one; a
// failed renewal is not reported (the saved token stays). Ends the run with
// "Could not get access token" when no token can be had at all.
void ForceRefreshToken(const log::Logger& logger);

// The token manager for scope-restricted tokens of `access_token`.
std::shared_ptr<tokens::Manager> GetTokenManager(const std::string& access_token);

// The account client of the logged-in user, with the tool's user agent.
account::Account GetAccount(const log::Logger& logger);

// Exchanges an access code for a token and saves it.
Result<oauth::Token> Login(const log::Logger& logger, const std::string& access_code);

// A token restricted to `scope`; ends the run with "Could not get token" or
// "Could not get correct rights".
std::string TokenForScope(const log::Logger& logger, const std::string& scope);

// Removes the token file and the scoped-token file. A missing token file is
// returned as its error; the scoped-token file is removed all the same,
// since it holds tokens derived from the login.
errors::Error Logout();

// A background context carrying the metadata "id", "service-name",
// "service-version", "net-address" and "token" (the full access token).
vynctx::Context GetContext(const log::Logger& logger);

// Forgets the run's token source, so that the next use reads the token file
// again. For tests, which run several sessions in one process.
void ResetSession();

}  // namespace vyn::util
