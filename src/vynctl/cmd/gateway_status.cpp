// `vynctl gateways status`: the last status report the configured Router
// holds for one gateway, as key/value lines.
#include <cstdio>
#include <iostream>
#include <string>

#include "accountlib/util/time.h"
#include "api/router/status.h"
#include "common/format/format.h"
#include "utils/ascii/ascii.h"
#include "utils/errors/errors.h"
#include "vynctl/cmd/account_common.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/connections.h"
#include "vynctl/util/console.h"
#include "vynctl/util/session.h"

namespace vyn::cmd {
namespace {

// Counts from the Unix epoch: 1500000000 becomes the instant 1.5 seconds after it. Zero is not
// treated as missing here; a caller that wants it left out tests for it first, as StatusRun does
// for the reported time.
std::string LocalTime(int64_t unix_nanos) {
  return TimeText(time::Instant::FromUnix(0).Add(std::chrono::nanoseconds(unix_nanos)), true);
}

// A null location and one with both coordinates exactly zero count as no position. A single zero
// is still a place: latitude 0 with longitude 4.5 gives "(0.000000, 4.500000; source ...)".
std::string LocationText(const gateway::Status& s) {
  const gateway::LocationMetadata* loc = s.GetLocation();
  if (!loc || (loc->Latitude == 0 && loc->Longitude == 0)) return "not available";
  const std::string source = ascii::ToLower(gateway::String(loc->Source));
  return format::Sprintf("(%.6f, %.6f; source %s)", double(loc->Latitude), double(loc->Longitude), source);
}

// The separator depends on the text gathered so far, so {"a", "b"} gives "a, b", an empty list
// gives empty text, and empty items at the front leave no stray comma.
std::string Joined(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& item : list) out += (out.empty() ? "" : ", ") + item;
  return out;
}

void StatusRun(Invocation& c) {
  const std::string id = IDArgumentOrFatal(c, 0, "Gateway ID");

  // Connects only after the ID has been accepted, so a bad argument ends the run without
  // contacting the manager.
  auto [conn, manager] = util::GetRouterManager(ctx);
  ctx = ctx->WithField("GatewayID", id);
  router::GatewayStatusRequest req;
  req.GatewayID = id;
  auto res = manager->GatewayStatus(util::GetContext(ctx), req);
  if (!res.ok()) log::Fatal(ctx, "Could not get status of gateway.", errors::FromGRPCError(res.error()));
  ctx->Info("Received status");

  const gateway::Status& s = res->Status;
  std::cout << "\n";
  util::PrintKV("Last seen", LocalTime(res->LastSeen));
  util::PrintKV("Timestamp", std::to_string(s.Timestamp));
  if (s.Time != 0) util::PrintKV("Reported time", LocalTime(s.Time));
  util::PrintKV("Description", s.Description);
  util::PrintKV("Platform", s.Platform);
  util::PrintKV("Contact email", s.ContactEmail);
  util::PrintKV("Frequency Plan", s.FrequencyPlan);
  util::PrintKV("Bridge", s.Bridge);
  util::PrintKV("IP Address", Joined(s.IP));
  util::PrintKV("Location", LocationText(s));
  // A round trip of zero means none was measured; other values are nanoseconds, so 1500000 stands
  // for 1.5 milliseconds.
  util::PrintKV("Rtt", s.RTT == 0 ? std::string("not available")
                                   : format::DurationString(std::chrono::nanoseconds(s.RTT)));
  util::PrintKV("Rx", format::Sprintf("(in: %d; ok: %d)", s.RxIn, s.RxOk));
  util::PrintKV("Tx", format::Sprintf("(in: %d; ok: %d)", s.TxIn, s.TxOk));
  std::cout << "\n" << std::flush;
  // The report is already flushed, so an error on closing no longer matters.
  conn->Close().Ignore();
}

}  // namespace

void RegisterGatewayStatus(Tree& tree) {
  Command status;
  status.use = "status [gatewayID]";
  status.short_help = "Get status of a gateway";
  status.long_help = "vynctl gateways status can be used to get status of gateways.";
  // Keeps the command out of the parent's list of available commands in the help text.
  status.hidden = true;
  status.args = ArgBounds{1, 1};
  status.run = StatusRun;
  tree.Add("gateways", std::move(status));
}

}  // namespace vyn::cmd
