/*
 * Loads small YAML mappings from the data directory into a map of nodes and writes such maps back.
 * ReadData reports trouble at most as a warning and then returns an empty map, while WriteData
 * returns an error. Values keep their nodes between the two, so EmitValue can tell a plain scalar
 * read from a file from a text that needs quotes.
 */
#include "vynctl/util/data.h"

#include "common/format/format.h"
#include "common/log/log.h"
#include "utils/files/atomic_write.h"
#include "utils/files/read_file.h"
#include "vynctl/util/paths.h"
#include "vynctl/util/plain_scalar.h"
#include "vynctl/util/yaml_limits.h"

namespace vyn::util {
namespace {

std::string PathOf(const std::string& name) { return JoinPath({DataDirInUse(), name}); }

void EmitValue(YAML::Emitter& out, const YAML::Node& node) {
  if (node.IsScalar()) {
    // The YAML parser tags an unquoted scalar "?". It is written back unquoted, so a number read
    // from a file stays a number.
    const bool plain_from_file = node.Tag() == "?";
    // A text set by the program, or quoted in the file, such as "123", would read back as a number
    // if written plain, so it gets quotes.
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
  // "!" is the parser's tag for a quoted scalar; such a value is a text even if it looks like a
  // number.
  if (node.Tag() == "!" || node.Tag() == "tag:yaml.org,2002:str") return true;
  return !PlainIsOther(node.Scalar());
}

DataMap ReadData(const std::string& name) {
  DataMap data;
  const std::string path = PathOf(name);
  Result<std::optional<std::string>> content = files::ReadFileIfExists(path);
  if (!content.ok()) {
    // A FIFO, a device or a directory in its place is worth a word.
    log::Get()->WithError(content.error())->Warnf("Could not read %s", path);
    return data;
  }
  if (!content->has_value()) return data;
  try {
    YAML::Node root = YAML::Load(**content);
    if (!root.IsMap()) return data;
    // Aliases can make a short file expand to a huge tree, so the size is checked before the
    // values are handed on.
    if (!WithinNodeLimit(root)) {
      log::Get()->Warnf("Could not read %s: it expands to more than %d values", path, kMaxYAMLNodes);
      return data;
    }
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
    // The emitter records some errors in its state instead of throwing, so both ways of failing
    // are handled.
    if (!out.good()) {
      return errors::New("Could not generate configiguration file contents: " + out.GetLastError());
    }
    text = std::string(out.c_str()) + "\n";
  } catch (const YAML::Exception& e) {
    return errors::New(std::string("Could not generate configiguration file contents: ") + e.what());
  }
  if (auto err = files::WriteFileAtomic(PathOf(name), text, 0644)) {
    return errors::New("Could not write configuration file: " + err.Text());
  }
  return {};
}

}  // namespace vyn::util
