// Scope-restricted tokens: a logged-in user holds one full OAuth access
// token; calls on one application, gateway or component carry a token that
// the account server narrowed to that one scope. The token manager obtains
// such tokens and keeps them in a token store, so that later runs reuse them.
//
//   auto store = tokens::FileStore(data_dir + "/" + key + ".derived-tokens");
//   auto manager = tokens::HTTPManager(server, access_token, store);
//   Result<std::string> scoped = manager->TokenForScope("apps:demo");
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "accountlib/util/http.h"
#include "accountlib/util/http_error.h"
#include "utils/errors/result.h"

namespace vyn::tokens {

// The error of a refused restriction: the server's {"code","error"} body.
using HTTPError = accountutil::HTTPError;

class Manager {
 public:
  virtual ~Manager() = default;
  // A token restricted to `scope`.
  virtual Result<std::string> TokenForScope(const std::string& scope) = 0;
};

class TokenStore {
 public:
  virtual ~TokenStore() = default;
  // The stored token derived from `parent` for `scope`; empty when none.
  virtual Result<std::string> Get(const std::string& parent, const std::string& scope) = 0;
  // Stores `token` for each of `scopes`, valid for `ttl` from now.
  virtual errors::Error Set(const std::string& parent, const std::vector<std::string>& scopes,
                            const std::string& token, std::chrono::nanoseconds ttl) = 0;
};

// The store that keeps nothing: `Get` finds nothing, `Set` succeeds.
std::shared_ptr<TokenStore> NullStore();

// The store on the scoped-token file at `filename` (JSON lines; see
// file_store.h). Only records the name; the file is read at each call.
std::shared_ptr<TokenStore> FileStore(std::string filename);

// The manager that asks the account server at `server` to restrict the
// parent `token`, keeping results in `store` for one hour. `transport` is
// for tests; null uses the process-wide transport.
std::shared_ptr<Manager> HTTPManager(std::string server, std::string token,
                                     std::shared_ptr<TokenStore> store,
                                     std::shared_ptr<accountutil::Transport> transport = nullptr);

// One exchange at "<server>/users/restrict-token": POST {"scope":[...]} with
// the parent token as bearer token. Returns the "access_token" of the
// answer. A refused answer (400 and above) is an `HTTPError`; exchange and
// decoding errors are returned as they are.
Result<std::string> RestrictScope(const std::string& server, const std::string& token,
                                  const std::vector<std::string>& scopes,
                                  std::shared_ptr<accountutil::Transport> transport = nullptr);

}  // namespace vyn::tokens
