/*
 * Builds the caller's gateway record, turning the server's token answer into an expiring token.
 */
#include "accountlib/account/gateway.h"

namespace vyn::account {

Gateway GatewayResponse::ToGateway() const {
  account::Gateway g = Gateway;
  g.Token = GWToken ? std::make_shared<oauth::Token>(GWToken->Token()) : nullptr;
  return g;
}

}  // namespace vyn::account
