#include "vynctl/util/data.h"

// g++ 12 reports a false "may be used uninitialized" inside <regex> when it
// compiles the pattern below with the sanitizers on; the warning is raised in
// the standard headers, so it cannot be silenced more narrowly.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

#include "common/format/format.h"
#include "vynctl/util/files.h"
#include "vynctl/util/paths.h"

namespace vyn::util {
namespace {

// The plain scalars that a YAML reader resolves to something other than text.
bool PlainIsOther(const std::string& s) {
  static const std::regex other(
      R"(^(|~|null|Null|NULL|true|True|TRUE|false|False|FALSE|yes|Yes|YES|no|No|NO|on|On|ON|off|Off|OFF|y|Y|n|N)$|^[-+]?(0|[1-9][0-9_]*|0x[0-9a-fA-F_]+|0o?[0-7_]+|0b[01_]+)$|^[-+]?(\.[0-9]+|[0-9][0-9_]*(\.[0-9_]*)?)([eE][-+]?[0-9]+)?$|^[-+]?\.(inf|Inf|INF)$|^\.(nan|NaN|NAN)$)");
  return std::regex_match(s, other);
}

std::string PathOf(const std::string& name) { return JoinPath({GetDataDir(), name}); }

void EmitValue(YAML::Emitter& out, const YAML::Node& node) {
  if (node.IsScalar()) {
    const bool plain_from_file = node.Tag() == "?";
    if (!plain_from_file && PlainIsOther(node.Scalar())) {
      out << YAML::DoubleQuoted << node.Scalar();
    } else {
      out << node.Scalar();
    }
    return;
  }
  out << node;
}

}  // namespace

bool IsText(const YAML::Node& node) {
  if (!node.IsDefined() || !node.IsScalar()) return false;
  if (node.Tag() == "!" || node.Tag() == "tag:yaml.org,2002:str") return true;
  return !PlainIsOther(node.Scalar());
}

DataMap ReadData(const std::string& name) {
  DataMap data;
  auto content = ReadFile(PathOf(name));
  if (!content.ok()) return data;
  try {
    YAML::Node root = YAML::Load(*content);
    if (!root.IsMap()) return data;
    for (const auto& kv : root) {
      if (kv.first.IsScalar()) data[kv.first.Scalar()] = kv.second;
    }
  } catch (const YAML::Exception&) {
    data.clear();
  }
  return data;
}

errors::Error WriteData(const std::string& name, const DataMap& data) {
  std::string text;
  try {
    YAML::Emitter out;
    out << YAML::BeginMap;
    for (const auto& [key, value] : data) {
      out << YAML::Key << key << YAML::Value;
      EmitValue(out, value);
    }
    out << YAML::EndMap;
    if (!out.good()) {
      return errors::New("Could not generate configiguration file contents: " + out.GetLastError());
    }
    text = std::string(out.c_str()) + "\n";
  } catch (const YAML::Exception& e) {
    return errors::New(std::string("Could not generate configiguration file contents: ") + e.what());
  }
  if (auto err = WriteFileAtomic(PathOf(name), text, 0644)) {
    return errors::New("Could not write configuration file: " + err.Text());
  }
  return {};
}

}  // namespace vyn::util
