/*
 * Supplies the strategies that authorise account requests. Callers get them through the three
 * functions at the end and see only the Strategy interface. Narrowing never alters a strategy: it
 * returns either the same object or a new one, so one strategy can serve many calls.
 */
#include "accountlib/auth/auth.h"

namespace vyn::auth {
namespace {

class PublicStrategy : public Strategy, public std::enable_shared_from_this<PublicStrategy> {
 public:
  void DecorateRequest(accountutil::Request&) const override {}
  // shared_from_this works only on an object already owned by a shared_ptr, so create these
  // strategies with make_shared; otherwise it throws std::bad_weak_ptr.
  StrategyPtr WithScope(const std::string&) const override { return shared_from_this(); }
};

class AccessKeyStrategy : public Strategy, public std::enable_shared_from_this<AccessKeyStrategy> {
 public:
  explicit AccessKeyStrategy(std::string key) : key_(std::move(key)) {}
  void DecorateRequest(accountutil::Request& request) const override {
    request.headers.Set("Authorization", "key " + key_);
  }
  StrategyPtr WithScope(const std::string&) const override { return shared_from_this(); }

 private:
  std::string key_;
};

class AccessTokenStrategy : public Strategy {
 public:
  AccessTokenStrategy(std::string token, std::string scope, std::shared_ptr<tokens::Manager> manager)
      : token_(std::move(token)), scope_(std::move(scope)), manager_(std::move(manager)) {}

  void DecorateRequest(accountutil::Request& request) const override {
    std::string token;
    // Without a scope or a manager, no restricted token is requested and the full one is sent.
    if (!scope_.empty() && manager_) {
      // A failing manager never stops the request; the full token goes
      // instead and the account server decides.
      Result<std::string> scoped = manager_->TokenForScope(scope_);
      if (scoped.ok()) token = *scoped;
    }
    if (token.empty()) token = token_;
    request.headers.Set("Authorization", "Bearer " + token);
  }

  StrategyPtr WithScope(const std::string& scope) const override {
    // The new scope replaces the old one, and the full token is carried along: narrowing "apps" to
    // "gateways:gw1" yields just "gateways:gw1".
    return std::make_shared<AccessTokenStrategy>(token_, scope, manager_);
  }

 private:
  std::string token_;
  std::string scope_;
  std::shared_ptr<tokens::Manager> manager_;
};

}  // namespace

StrategyPtr Public() {
  static StrategyPtr strategy = std::make_shared<PublicStrategy>();
  return strategy;
}

StrategyPtr AccessKey(std::string key) { return std::make_shared<AccessKeyStrategy>(std::move(key)); }

StrategyPtr AccessTokenWithManager(std::string access_token, std::shared_ptr<tokens::Manager> manager) {
  return std::make_shared<AccessTokenStrategy>(std::move(access_token), "", std::move(manager));
}

}  // namespace vyn::auth
