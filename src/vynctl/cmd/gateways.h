// Pieces of the `gateways` commands that tests use directly: the mapping of
// the `gateways edit` flags to the edit record.
#pragma once

#include "accountlib/account/gateway.h"
#include "utils/errors/result.h"
#include "vynctl/cmd/flags.h"

namespace vyn::cmd {

// The edits the flags of `gateways edit` ask for: every text flag that is
// not empty sets its member; of each public/private pair a true "private"
// wins over a true "public"; the attributes are set only when one of them
// is. Fails only with the location parser's error for the `location` flag.
Result<account::GatewayEdits> GatewayEditsFromFlags(const FlagSet& flags);

// "(%f, %f, %d)" of latitude, longitude and altitude; zeros when absent.
std::string CoordinatesText(const account::Location* location);

}  // namespace vyn::cmd
