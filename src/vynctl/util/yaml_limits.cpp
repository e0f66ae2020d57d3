/*
 * Counts the nodes of a document with a stack of its own instead of recursion; no node is
 * remembered as seen, so one reached through an alias counts again each time.
 */
#include "vynctl/util/yaml_limits.h"

#include <vector>

namespace vyn::util {

bool WithinNodeLimit(const YAML::Node& root, size_t limit) {
  std::vector<YAML::Node> pending{root};
  size_t visited = 0;
  while (!pending.empty()) {
    YAML::Node node = pending.back();
    pending.pop_back();
    if (++visited > limit) return false;
    if (node.IsSequence()) {
      for (const YAML::Node& item : node) pending.push_back(item);
    } else if (node.IsMap()) {
      for (const auto& entry : node) {
        pending.push_back(entry.first);
        pending.push_back(entry.second);
      }
    }
  }
  return true;
}

}  // namespace vyn::util
