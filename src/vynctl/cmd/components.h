// Pieces of the `components` commands that tests use directly: which
// sections `components list` shows for its optional type argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "accountlib/account/records.h"

namespace vyn::cmd {

struct ComponentSection {
  std::string type;  // "router", "broker" or "handler"
  std::vector<account::Component> components;  // in the server's order
};

// The sections in the order router, broker, handler: all three without a
// type, the one named by the type in singular or plural, none for any other
// type. Components of other types are never shown.
std::vector<ComponentSection> ComponentSections(const std::vector<account::Component>& components,
                                                const std::optional<std::string>& type);

}  // namespace vyn::cmd
