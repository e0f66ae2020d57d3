// What the account commands (user, applications, collaborators, gateways,
// clients, components) share: the pre-run step of their groups, the account
// client of the logged-in user, the way a failing step ends the run, and the
// text forms of points in time they print.
//
//   void ApplicationsInfo(Invocation& c) {
//     account::Account account = CurrentAccount();
//     auto app = Must(account.FindApplication(id), "Could not find application");
//   }
#pragma once

#include <string>
#include <string_view>

#include "accountlib/account/account.h"
#include "accountlib/oauth/token.h"
#include "accountlib/util/time.h"
#include "common/log/log.h"
#include "core/types/identifiers.h"
#include "utils/errors/result.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/invocation.h"

namespace vyn::cmd {

// The pre-run step of the groups that need a login: the root pre-run step,
// then the account client, so that a run without a stored token ends before
// the command's own checks.
void AccountGroupPreRun(Invocation& c);

// The account client of the logged-in user; ends the run when there is none.
account::Account CurrentAccount();

// The application that commands work on when none is named (settings or
// application file); ends the run when there is none or it is invalid.
std::string SelectedAppID();
// Records the selected application in the application file; ends the run
// when the file cannot be written.
void SelectApp(const std::string& app_id, const types::AppEUI& eui);

// The current OAuth token of the logged-in user, renewed when it expired;
// ends the run with "Could not get access token" when that fails.
oauth::Token CurrentToken();

// Exchanges an access code for a token and stores it (the login).
Result<oauth::Token> LoginWithCode(const std::string& access_code);
// Removes the user's token files; the error of a missing token file
// reports a missing file (`errors::IsNotExist`).
Error LogoutUser();

// The "User-Agent" of every account request.
std::string UserAgent();

// Renews the stored token after a command created or deleted an object, so
// that the new token carries the changed rights.
void ForceRefresh();

// The value of `r`, or the end of the run with the fatal line `message` on
// `ctx` and the error as its field "error" (`log::Fatal`).
template <class T>
T Must(Result<T> r, std::string_view message) {
  if (!r.ok()) log::Fatal(ctx, message, r.error());
  return std::move(r).value();
}
inline void Must(const errors::Error& err, std::string_view message) {
  if (err) log::Fatal(ctx, message, err);
}

// The identifier check of the commands that take an ID: fails with
// "<argument> not valid: can not be empty" or "... has wrong format. ...".
Error CheckID(const std::string& id, const std::string& argument);

// A point in time as the tool prints it: "2016-10-06 09:52:28.766 +0000 UTC"
// (fraction digits only as many as needed, none for whole seconds). `local`
// selects the local zone, else UTC. The zero time prints as year 1 in UTC.
std::string TimeText(const time::Instant& t, bool local);

}  // namespace vyn::cmd
