// Collaborators of applications, gateways and network components: the
// rights each kind of object knows, the printing of a collaborator list, and
// the `collaborators add|delete` commands of the three groups, which follow
// one algorithm and differ only in their texts and account operations.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "accountlib/account/records.h"
#include "core/types/access_key.h"
#include "vynctl/cmd/command.h"

namespace vyn::cmd {

using types::Right;

const std::vector<Right>& ApplicationRights();
const std::vector<Right>& GatewayRights();
const std::vector<Right>& ComponentsRights();

// For each collaborator: "       - Username: <name>" and
// "         Rights: <rights joined with ", ">".
void PrintCollaborators(const std::vector<account::Collaborator>& collaborators,
                        std::ostream& out = std::cout);

// True when `right` is exactly one of `table` (case-sensitive).
bool ValidRight(const std::vector<Right>& table, const Right& right);

// The rights' texts joined with `separator`.
std::string JoinRights(const std::vector<Right>& rights, const std::string& separator);

// The rights of the first collaborator named exactly `username`; none when
// the user is not among them.
std::vector<Right> RightsOf(const std::vector<account::Collaborator>& collaborators,
                            const std::string& username);

// The given rights that `table` knows, in order, duplicates kept; `invalid`
// receives the others.
std::vector<Right> KnownRights(const std::vector<Right>& table, const std::vector<std::string>& given,
                               std::vector<std::string>* invalid);

// Adds `<group> collaborators` with its `add` and `delete` (alias remove)
// commands beneath `group` ("applications", "gateways" or "components").
void RegisterCollaborators(Tree& tree, const std::string& group);

}  // namespace vyn::cmd
