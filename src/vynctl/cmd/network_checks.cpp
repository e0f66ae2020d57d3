// `vynctl components check`: asks one announced component, through the
// standard health service, whether it serves, and how long that took.
#include <chrono>
#include <string>

#include "api/health/health.h"
#include "common/format/format.h"
#include "utils/ascii/ascii.h"
#include "utils/errors/errors.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/connections.h"
#include "vynctl/util/session.h"

namespace vyn::cmd {
namespace {

void CheckRun(Invocation& c) {
  // Lowering the case lets "Broker" pass as "broker".
  const std::string type = ascii::ToLower(c.args()[0]);
  // An unknown type ends the run here, before the ID is looked at or a connection is opened.
  if (type != "broker" && type != "router" && type != "handler") {
    log::Fatal(ctx, format::Sprintf("Service type %s unknown", type));
  }
  const std::string id = IDArgumentOrFatal(c, 1, "Service ID");

  // DialAnnounced hands back the discovery connection through this pointer, so there are two
  // connections to close at the end.
  util::ConnPtr discovery_conn;
  auto conn = util::DialAnnounced(ctx, type, id, format::Sprintf("Could not get %s %s", type, id),
                                  format::Sprintf("Could not dial %s %s", type, id), &discovery_conn);
  // The clock starts after DialAnnounced returns, so the discovery lookup is not part of the
  // reported time.
  const auto start = std::chrono::steady_clock::now();
  Result<bool> serving = health::Check(*conn, util::GetContext(ctx));
  if (!serving.ok()) {
    log::Fatal(ctx, format::Sprintf("Could not check %s %s", type, id), errors::FromGRPCError(serving.error()));
  }
  const auto took = std::chrono::steady_clock::now() - start;
  // The field stays on the shared ctx, so whichever line follows carries the duration.
  ctx = ctx->WithField("Duration", format::DurationString(std::chrono::duration_cast<std::chrono::nanoseconds>(took)));
  if (*serving) {
    ctx->Infof("%s %s is up and running", type, id);
  } else {
    // A component that answers but does not serve gives only a warning; a failed call is what ends
    // the run.
    ctx->Warnf("%s %s is not feeling well", type, id);
  }
  conn->Close().Ignore();
  discovery_conn->Close().Ignore();
}

}  // namespace

void RegisterNetworkChecks(Tree& tree) {
  Command check;
  check.use = "check [ServiceType] [ServiceID]";
  check.short_help = "Check routing services";
  check.long_help = "vynctl components check is used to check the status of routing services";
  // CheckRun indexes both arguments without looking at their number, so exactly two must be
  // demanded here.
  check.args = ArgBounds{2, 2};
  check.run = CheckRun;
  tree.Add("components", std::move(check));
}

}  // namespace vyn::cmd
