// Pieces of the `applications` commands that the selection shares with the
// rest of the group and that tests use directly.
#pragma once

#include <string>
#include <vector>

#include "accountlib/account/records.h"
#include "core/types/identifiers.h"
#include "utils/errors/result.h"
#include "vynctl/cmd/command.h"

namespace vyn::cmd {

// Each item of the `app-eui` flag as an AppEUI, in order (the empty item is
// the all-zero EUI); the first item that does not parse gives its error.
Result<std::vector<types::AppEUI>> ParseAppEUIs(const std::vector<std::string>& items);

// The application's first EUI, or the all-zero EUI when it has none.
types::AppEUI FirstEUI(const account::Application& app);

// The record of `applications select`.
Command ApplicationsSelectCommand();

}  // namespace vyn::cmd
