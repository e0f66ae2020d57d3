// Authentication strategies: each writes the "Authorization" header of an
// account request.
//
//   Public()                      no authorisation
//   AccessKey(key)                "key <key>"; not narrowed by scopes
//   AccessTokenWithManager(t, m)  "Bearer <token>": the full token, or for a
//                                 scoped strategy (WithScope) the token the
//                                 manager restricts to that scope
#pragma once

#include <memory>
#include <string>

#include "accountlib/tokens/tokens.h"
#include "accountlib/util/engine.h"

namespace vyn::auth {

class Strategy : public accountutil::RequestDecorator {
 public:
  // The strategy for a call on `scope`; never null.
  virtual std::shared_ptr<const Strategy> WithScope(const std::string& scope) const = 0;
};

using StrategyPtr = std::shared_ptr<const Strategy>;

// The shared strategy without authorisation; WithScope returns it itself.
StrategyPtr Public();

// An application or gateway access key; WithScope returns the same strategy.
StrategyPtr AccessKey(std::string key);

// The user's full access token; WithScope gives a strategy that sends the
// token `manager` restricts to the scope, falling back to the full token
// when the manager fails or gives an empty token (the server then decides).
StrategyPtr AccessTokenWithManager(std::string access_token, std::shared_ptr<tokens::Manager> manager);

}  // namespace vyn::auth
