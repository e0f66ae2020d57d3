// Pieces of the `clients` commands that tests use directly.
#pragma once

#include <string>
#include <vector>

#include "accountlib/account/records.h"

namespace vyn::cmd {

// "Rejected" when rejected, else "Accepted" when accepted, else "Pending".
std::string ClientStatus(const account::OAuthClient& client);

// The table of `clients list`: the clients sorted by name (byte order).
std::string ClientsTable(std::vector<account::OAuthClient> clients);

// Sends a GET to the callback URI with "?code=test&state=test" appended and
// logs what came back. True only when the answer's status is below 500 and
// not 404.
bool TestCallbackURI(const std::string& uri);

}  // namespace vyn::cmd
