// `vynctl discover`: the brokers, routers or handlers the Discovery server
// announces, as a fixed-width table, optionally with what each one serves.
#include <iostream>
#include <string>

#include "api/discovery/discovery.h"
#include "common/format/escape.h"
#include "core/types/devaddr.h"
#include "utils/errors/errors.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/util/connections.h"
#include "vynctl/util/session.h"

namespace vyn::cmd {
namespace {

// `text` when it fits `width`, else its first width-3 bytes and "...".
std::string Cut(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  return text.substr(0, width - 3) + "...";
}

// `text` with blanks after it up to `width` bytes.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

void Row(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
  std::cout << Padded(a, 36) << ' ' << Padded(b, 36) << ' ' << Padded(c, 20) << ' ' << Padded(d, 6) << '\n';
}

// An address of a prefix's range as printed: empty for the all-zero one.
std::string AddrText(const types::DevAddr& addr) {
  return addr.IsEmpty() ? "" : addr.String();
}

void PrintMetadata(const std::string& type, const discovery::Announcement& a) {
  if (type == "broker") {
    std::cout << "  DevAddr Prefixes:\n";
    for (const auto& prefix : a.DevAddrPrefixes()) {
      types::DevAddr first;
      types::DevAddr last;
      last.Array().fill(0xFF);
      std::cout << "   " << prefix.String() << " (" << AddrText(first.WithPrefix(prefix)) << "-"
                << AddrText(last.WithPrefix(prefix)) << ")\n";
    }
  } else if (type == "handler") {
    std::cout << "  AppIDs:\n";
    for (const auto& id : a.AppIDs()) std::cout << "    " << format::EscapeControlCharacters(id) << "\n";
  }
  std::cout << "\n";
}

void DiscoverRun(Invocation& c) {
  std::string type = c.args()[0];
  while (!type.empty() && type.back() == 's') type.pop_back();
  if (type == "broker") {
    ctx->Info("Discovering brokers and their prefixes...");
  } else if (type == "router") {
    ctx->Info("Discovering routers...");
  } else if (type == "handler") {
    ctx->Info("Discovering handlers and their apps...");
  } else {
    log::Fatal(ctx, format::Sprintf("Service type %s unknown", type));
  }

  auto [conn, client] = util::GetDiscovery(ctx);
  discovery::GetServiceRequest req;
  req.ServiceName = type;
  auto res = client->GetAll(util::GetContext(ctx), req);
  if (!res.ok()) log::Fatal(ctx, format::Sprintf("Could not get %ss", type), errors::FromGRPCError(res.error()));
  ctx->Infof("Discovered %d %ss", res->Services.size(), type);

  const bool metadata = c.flags().GetBool("metadata").value_or(false);
  Row("ID", "ADDRESS", "VERSION", "PUBLIC");
  Row("==", "=======", "=======", "======");
  std::cout << "\n";
  // The announcements' texts, shown with their control characters escaped;
  // the cut counts what is shown.
  using format::EscapeControlCharacters;
  for (const auto& a : res->Services) {
    Row(EscapeControlCharacters(a.ID), Cut(EscapeControlCharacters(a.NetAddress), 36),
        Cut(EscapeControlCharacters(a.ServiceVersion), 20), a.Public ? "true" : "false");
    if (metadata) PrintMetadata(type, a);
  }
  std::cout << std::flush;
  conn->Close().Ignore();
}

}  // namespace

void RegisterDiscover(Tree& tree) {
  Command discover;
  discover.use = "discover [ServiceType]";
  discover.short_help = "Discover routing services";
  discover.long_help = "vynctl discover is used to discover routing services";
  discover.hidden = true;
  discover.args = ArgBounds{1, 1};
  discover.flags = {Flag{.name = "metadata", .kind = FlagKind::Bool, .default_value = "false",
                         .help = "Show additional metadata"}};
  discover.run = DiscoverRun;
  tree.Add("", std::move(discover));
}

}  // namespace vyn::cmd
