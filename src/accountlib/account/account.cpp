/*
 * Carries the calls of the account client to the request engine. Send is the meeting point: it
 * picks the authorisation the operation asks for, fills the path, and hands over the server,
 * headers, logger and transport that the chained With methods left on the object. The streams at
 * the end sit on an answer's body and turn it into records one by one, passing errors on as they
 * are.
 */
#include "accountlib/account/account.h"

#include <iostream>

#include "accountlib/util/url.h"
#include "common/handlers/cli/handler.h"

namespace vyn::account {

// With the argument "a/b" a "%s" becomes "a%2Fb", so a slash in an ID cannot add a path segment. A
// "%s" beyond the last argument stays as text, and spare arguments are ignored.
std::string FormatPath(std::string_view path, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < path.size(); i++) {
    if (path.substr(i, 2) == "%s" && next < args.size()) {
      out += accountutil::EscapePathSegment(args[next++]);
      i++;
    } else {
      out += path[i];
    }
  }
  return out;
}

Result<std::string> ComponentPlural(const std::string& type) {
  if (type == "broker") return std::string("brokers");
  if (type == "router") return std::string("routers");
  if (type == "handler") return std::string("handlers");
  return errors::New(format::Sprintf("Invalid component type `%s`", type));
}

Account::Account(std::string server) : server_(std::move(server)), auth_(auth::Public()) {
  // The account's own logger passes every level: a server warning is always
  // shown, whatever the tool's log level.
  static std::shared_ptr<log::Handler> console = cli::Handler::New(std::cout);
  ctx_ = log::Wrap(console, log::Level::Debug);
}

Account Account::New(std::string server) { return Account(std::move(server)); }

Account Account::NewWithManager(std::string server, std::string access_token,
                                std::shared_ptr<tokens::Manager> manager) {
  Account a(std::move(server));
  a.auth_ = auth::AccessTokenWithManager(std::move(access_token), std::move(manager));
  return a;
}

Account& Account::WithLogger(log::Logger logger) {
  ctx_ = std::move(logger);
  return *this;
}

Account& Account::WithAuth(auth::StrategyPtr strategy) {
  // A null strategy becomes the public one, because Send dereferences auth_ for scoped operations
  // without a check.
  auth_ = strategy ? std::move(strategy) : auth::Public();
  return *this;
}

Account& Account::WithHeader(const std::string& name, const std::string& value) {
  headers_[name] = value;
  return *this;
}

Account& Account::WithTransport(std::shared_ptr<accountutil::Transport> transport) {
  transport_ = std::move(transport);
  return *this;
}

Result<std::string> Account::Send(const internal::Operation& op, const std::vector<std::string>& args,
                                  const std::string& scope_id, std::optional<std::string> body) const {
  // Held here until the request is done, since the call below takes only a raw pointer; for a
  // scoped operation nothing else in this function owns the strategy.
  auth::StrategyPtr strategy;
  switch (op.auth) {
    case internal::Auth::kFull: strategy = auth_; break;
    case internal::Auth::kPublic: strategy = auth::Public(); break;
    case internal::Auth::kScoped: strategy = auth_->WithScope(std::string(op.scope) + scope_id); break;
  }
  accountutil::Call call;
  call.logger = ctx_;
  call.server = server_;
  call.strategy = strategy.get();
  call.method = std::string(op.method);
  call.uri = FormatPath(op.path, args);
  call.headers = headers_;
  call.body = std::move(body);
  call.transport = transport_;
  return accountutil::PerformRequestBody(call);
}

Result<Application> ApplicationStream::Next() {
  Application app;
  if (Error err = stream_.Next(app)) return err;
  return app;
}

Error ApplicationStream::Close() {
  stream_.Close();
  return Error();
}

Result<Gateway> GatewayStream::Next() {
  GatewayResponse res;
  if (Error err = stream_.Next(res)) return err;
  return res.ToGateway();
}

Error GatewayStream::Close() {
  stream_.Close();
  return Error();
}

}  // namespace vyn::account
