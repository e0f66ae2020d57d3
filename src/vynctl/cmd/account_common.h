// What the account commands (user, applications, collaborators, gateways,
// clients, components) share beside the steps of every command (steps.h):
// the pre-run step of their groups and the text forms of points in time
// they print. They reach the account server through `util::GetAccount(ctx)`
// (util/session.h) and the selected application through util/app.h.
//
//   void ApplicationsInfo(Invocation& c) {
//     account::Account account = util::GetAccount(ctx);
//     auto app = Must(account.FindApplication(id), "Could not find application");
//   }
#pragma once

#include <string>

#include "utils/time/instant.h"
#include "vynctl/cmd/invocation.h"

namespace vyn::cmd {

// The pre-run step of the groups that need a login: the root pre-run step,
// then the account client, so that a run without a stored token ends before
// the command's own checks.
void AccountGroupPreRun(Invocation& c);

// A point in time as the tool prints it: "2016-10-06 09:52:28.766 +0000 UTC"
// (fraction digits only as many as needed, none for whole seconds). `local`
// selects the local zone, else UTC. The zero time prints as year 1 in UTC.
std::string TimeText(const time::Instant& t, bool local);

}  // namespace vyn::cmd
