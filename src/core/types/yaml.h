// YAML conversions of the identifier, key, prefix, data-rate and time types:
// each is a scalar holding its text form. Include this header wherever such
// a value goes through yaml-cpp.
//
// yaml-cpp's `as<T>()` only reports a failed conversion; `FromYAML` keeps the
// type's own error text:
//
//   DevAddr addr;
//   errors::Error err = FromYAML(node, addr);
#pragma once

#include <exception>
#include <string>

#include <yaml-cpp/yaml.h>

#include "core/types/json.h"
#include "utils/errors/errors.h"

namespace vyn::types {

// Reads a scalar node through UnmarshalText; a node of another kind fails.
template <TextValue T>
errors::Error FromYAML(const YAML::Node& node, T& out) {
  try {
    if (node.IsNull()) return {};
    if (!node.IsScalar()) return errors::New("yaml: expected a text value");
    return out.UnmarshalText(node.Scalar());
  } catch (const std::exception& e) {
    return errors::New(e.what());
  }
}

}  // namespace vyn::types

namespace YAML {

template <vyn::types::TextValue T>
struct convert<T> {
  static Node encode(const T& value) { return Node(value.MarshalText()); }
  static bool decode(const Node& node, T& value) { return !vyn::types::FromYAML(node, value); }
};

}  // namespace YAML
