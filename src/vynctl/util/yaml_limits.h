// A bound on what reading a YAML file may expand.
//
// A YAML reader keeps an alias as a second reference to the node it names,
// so a few hundred bytes of nested aliases ("&a [*b, *b, ...]" ten levels
// deep) describe billions of values once the document is walked as a tree.
// Every walk of a document from a file is preceded by this count.
#pragma once

#include <cstddef>

#include <yaml-cpp/yaml.h>

namespace vyn::util {

// Far above any real settings or application file.
inline constexpr size_t kMaxYAMLNodes = 10000;

// True when walking `root` as a tree, aliases expanded, visits at most
// `limit` nodes. Stops counting past the limit, so it costs at most `limit`
// steps whatever the document.
bool WithinNodeLimit(const YAML::Node& root, size_t limit = kMaxYAMLNodes);

}  // namespace vyn::util
