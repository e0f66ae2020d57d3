/*
 * Keeps the values of each source in a map of its own under lower-case keys and chooses between
 * them only when a value is read. The setters and `ReadInConfig` fill the maps, `Find` walks them
 * from the highest rank down, and the typed getters convert the result through `Value`. The
 * environment is not stored but asked through `env_` at each lookup that gets that far, while the
 * file's values stay as the last read left them. `SetConfigFile` therefore has to come before
 * `ReadInConfig`.
 */
#include "vynctl/util/settings.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <set>
#include <sstream>

#include <yaml-cpp/yaml.h>

#include "common/format/format.h"
#include "utils/ascii/ascii.h"
#include "utils/files/read_file.h"
#include "vynctl/util/yaml_limits.h"

namespace vyn::util {
namespace {

// Go-like display of a YAML value, used for nested mappings and lists.
std::string Display(const YAML::Node& node) {
  if (node.IsScalar()) return node.Scalar();
  if (node.IsSequence()) {
    std::string out = "[";
    for (size_t i = 0; i < node.size(); ++i) {
      if (i) out += " ";
      out += Display(node[i]);
    }
    return out + "]";
  }
  if (node.IsMap()) {
    // The map sorts entries by their displayed key, so the text does not depend on the order in
    // the file. Keys that display alike collapse into one entry, and the last one wins.
    std::map<std::string, std::string> entries;
    for (const auto& kv : node) entries[Display(kv.first)] = Display(kv.second);
    std::string out = "map[";
    bool first = true;
    for (const auto& [k, v] : entries) {
      if (!first) out += " ";
      first = false;
      out += k + ":" + v;
    }
    return out + "]";
  }
  // Null nodes end here, so a key without a value inside a nested mapping shows as `<nil>`; at the
  // top level `FromYAML` makes it an empty text instead.
  return "<nil>";
}

// Only the outermost list keeps its structure; anything deeper is flattened by `Display`, so `[x,
// [y, z]]` becomes the two items `x` and `[y z]`. Scalars stay text: `debug: true` is the text
// `true` until a typed getter converts it.
Value FromYAML(const YAML::Node& node) {
  if (node.IsSequence()) {
    std::vector<std::string> items;
    for (const auto& item : node) items.push_back(Display(item));
    return Value::List(std::move(items));
  }
  if (node.IsMap()) return Value::Map(Display(node));
  if (node.IsScalar()) return Value::Text(node.Scalar());
  return Value::Text("");
}

}  // namespace

std::string Value::String() const {
  struct Visitor {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return format::FloatString(d); }
    std::string operator()(const std::vector<std::string>& l) const {
      std::string out = "[";
      // Items are joined without quotes, so the one-item list `a b` and the two items `a` and `b`
      // both print as `[a b]`.
      for (size_t i = 0; i < l.size(); ++i) out += (i ? " " : "") + l[i];
      return out + "]";
    }
    std::string operator()(const Mapping& m) const { return m.text; }
  };
  return std::visit(Visitor{}, data_);
}

bool Value::AsBool() const {
  if (auto* b = std::get_if<bool>(&data_)) return *b;
  if (auto* i = std::get_if<int64_t>(&data_)) return *i != 0;
  if (auto* d = std::get_if<double>(&data_)) return *d != 0;
  if (auto* s = std::get_if<std::string>(&data_)) {
    // The match is exact: `yes`, `on` and `tRUE` read as false, just like a real `false`.
    static const std::set<std::string> yes = {"1", "t", "T", "TRUE", "true", "True"};
    return yes.count(*s) > 0;
  }
  return false;
}

std::optional<int64_t> Value::AsInt() const {
  if (auto* b = std::get_if<bool>(&data_)) return *b ? 1 : 0;
  if (auto* i = std::get_if<int64_t>(&data_)) return *i;
  if (auto* d = std::get_if<double>(&data_)) return static_cast<int64_t>(*d);
  if (auto* s = std::get_if<std::string>(&data_)) {
    int64_t v = 0;
    // `from_chars` skips no blanks, takes a minus but no plus, and reports overflow through `ec`.
    // Comparing `end` with the end of the text rejects leftovers: `12x` parses as 12 but stops at
    // the `x`, so the result is nullopt.
    auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
    if (!s->empty() && ec == std::errc() && end == s->data() + s->size()) return v;
  }
  return std::nullopt;
}

double Value::AsFloat() const {
  if (auto* d = std::get_if<double>(&data_)) return *d;
  if (auto* s = std::get_if<std::string>(&data_)) {
    char* end = nullptr;
    double v = std::strtod(s->c_str(), &end);
    // The whole text has to be consumed: `1.5` gives 1.5, while `1.5s` and an empty text give 0.
    return (!s->empty() && end == s->c_str() + s->size()) ? v : 0;
  }
  return static_cast<double>(AsInt().value_or(0));
}

std::vector<std::string> Value::AsList() const {
  if (auto* l = std::get_if<std::vector<std::string>>(&data_)) return *l;
  if (auto* s = std::get_if<std::string>(&data_)) {
    std::vector<std::string> out;
    std::istringstream in(*s);
    // Runs of blanks count as one separator, and a text of blanks alone gives an empty list.
    for (std::string word; in >> word;) out.push_back(word);
    return out;
  }
  return {String()};
}

std::optional<std::string> ProcessEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

Settings::Settings(EnvLookup env) : env_(std::move(env)) {}

void Settings::Set(const SettingInfo& setting, Value value) {
  overrides_[ascii::ToLower(setting.key)] = std::move(value);
}
void Settings::SetDefault(const SettingInfo& setting, Value value) {
  defaults_[ascii::ToLower(setting.key)] = std::move(value);
}
void Settings::BindFlag(const SettingInfo& setting, FlagBinding binding) {
  // `FlagBinding` has no default constructor, which `operator[]` would need. Binding a key again
  // replaces its earlier binding.
  flags_.insert_or_assign(ascii::ToLower(setting.key), std::move(binding));
}
void Settings::SetDefaults(std::span<const SettingInfo* const> table) {
  for (const SettingInfo* entry : table) {
    const SettingInfo& row = *entry;
    // A row without a default stays out of `defaults_`, so that the default of a bound flag can
    // still come through in `Find`.
    if (!row.default_value) continue;
    const std::string text(*row.default_value);
    // The text is converted once and stored typed. A text that does not parse becomes false or 0
    // here, so `GetInt` has nothing left to report for it.
    switch (row.kind) {
      case SettingKind::Bool: SetDefault(row, Value::Bool(Value::Text(text).AsBool())); break;
      case SettingKind::Int: SetDefault(row, Value::Int(Value::Text(text).AsInt().value_or(0))); break;
      case SettingKind::Float: SetDefault(row, Value::Float(Value::Text(text).AsFloat())); break;
      case SettingKind::TextList: SetDefault(row, Value::List(Value::Text(text).AsList())); break;
      case SettingKind::Text: SetDefault(row, Value::Text(text)); break;
    }
  }
}

void Settings::SetEnvPrefix(std::string prefix) {
  env_prefix_ = std::move(prefix);
  automatic_env_ = true;
}
void Settings::BindEnv(const SettingInfo& setting) { env_keys_[ascii::ToLower(setting.key)] = true; }

std::string Settings::EnvName(std::string_view key) const {
  std::string name = env_prefix_.empty() ? std::string(key) : env_prefix_ + "_" + std::string(key);
  // The prefix is converted along with the key. Keys that differ only in `-` and `.` share one
  // variable: under `vynctl`, both `a-b` and `a.b` give `VYNCTL_A_B`.
  for (char& c : name) {
    if (c == '-' || c == '.') c = '_';
    c = ascii::ToUpper(c);
  }
  return name;
}

void Settings::SetConfigFile(std::string path) { config_file_ = std::move(path); }

errors::Error Settings::ReadInConfig() {
  // Clearing first means that a failure below leaves no values of an earlier file behind.
  config_.clear();
  // Only a regular file of bounded size is read: a directory, a FIFO or a
  // device in its place is reported, never waited on or read without end.
  Result<std::string> text = files::ReadFile(config_file_);
  if (!text.ok()) return text.error();
  YAML::Node root;
  try {
    root = YAML::Load(*text);
  } catch (const YAML::Exception& e) {
    return errors::New("While parsing config: " + std::string(e.what()));
  }
  // A file that is empty or holds only comments loads as null and counts as a success without
  // values.
  if (root.IsNull()) return {};
  if (!root.IsMap()) return errors::New("While parsing config: the file holds no YAML mapping");
  // YAML aliases let a short text stand for a very large tree, and `FromYAML` writes out each
  // repetition, so the limit is checked before the conversion.
  if (!WithinNodeLimit(root)) {
    return errors::New("While parsing config: the file expands to more than " +
                       std::to_string(kMaxYAMLNodes) + " values");
  }
  try {
    for (const auto& kv : root) {
      // A list or mapping used as a key has no name to look up and is passed over. Of keys that
      // differ only in case, the later one wins.
      if (!kv.first.IsScalar()) continue;
      config_[ascii::ToLower(kv.first.Scalar())] = FromYAML(kv.second);
    }
  } catch (const YAML::Exception& e) {
    // Drops the entries converted before the exception, so that a file counts wholly or not at
    // all.
    config_.clear();
    return errors::New("While parsing config: " + std::string(e.what()));
  }
  return {};
}

std::optional<Value> Settings::FromEnv(const std::string& key) const {
  // `key` has to be lower case already, as `Find` makes it. Before `SetEnvPrefix` only bound keys
  // are looked up.
  if (!automatic_env_ && !env_keys_.count(key)) return std::nullopt;
  auto v = env_(EnvName(key));
  // An empty variable counts as not set, so `VAR=` cannot blank a default.
  if (!v || v->empty()) return std::nullopt;
  return Value::Text(*v);
}

std::optional<Settings::Found> Settings::Find(std::string_view key_in) const {
  const std::string key = ascii::ToLower(key_in);
  if (auto it = overrides_.find(key); it != overrides_.end()) return Found{it->second, "the program"};
  // The binding is used at two ranks: a flag that was given wins over the environment, while one
  // not given is only the last resort after the built-in defaults.
  auto flag = flags_.find(key);
  if (flag != flags_.end() && flag->second.changed) return Found{flag->second.value, "the command-line flag"};
  if (auto v = FromEnv(key)) return Found{*v, "the environment variable " + EnvName(key)};
  if (auto it = config_.find(key); it != config_.end()) {
    return Found{it->second, "the configuration file " + config_file_};
  }
  if (auto it = defaults_.find(key); it != defaults_.end()) return Found{it->second, "the built-in default"};
  if (flag != flags_.end()) return Found{flag->second.value, "the flag's default"};
  return std::nullopt;
}

std::optional<Value> Settings::Get(std::string_view key) const {
  auto found = Find(key);
  if (!found) return std::nullopt;
  return std::move(found->value);
}

std::string Settings::GetString(const SettingInfo& setting) const {
  auto v = Get(setting);
  return v ? v->String() : std::string();
}
bool Settings::GetBool(const SettingInfo& setting) const {
  auto v = Get(setting);
  return v && v->AsBool();
}
Result<int64_t> Settings::GetInt(const SettingInfo& setting) const {
  // Uses `Find` rather than `Get` because the error names the source. A setting that no source has
  // is 0 without an error.
  auto found = Find(setting.key);
  if (!found) return int64_t{0};
  if (auto i = found->value.AsInt()) return *i;
  return errors::New(format::Sprintf("invalid value %q of the setting %q from %s: not an integer",
                                     found->value.String(), std::string(setting.key), found->source));
}
double Settings::GetFloat(const SettingInfo& setting) const {
  auto v = Get(setting);
  return v ? v->AsFloat() : 0;
}
std::vector<std::string> Settings::GetStringList(const SettingInfo& setting) const {
  auto v = Get(setting);
  return v ? v->AsList() : std::vector<std::string>{};
}

std::vector<std::pair<std::string, Value>> Settings::AllValues() const {
  std::set<std::string> keys;
  for (const auto* m : {&overrides_, &config_, &defaults_})
    for (const auto& [k, v] : *m) keys.insert(k);
  for (const auto& [k, v] : flags_) keys.insert(k);
  for (const auto& [k, v] : env_keys_) keys.insert(k);
  std::vector<std::pair<std::string, Value>> values;
  // Each key is resolved by the usual precedence, and a bound environment key without a value is
  // left out. A variable whose key appears in no map is not listed, even if a direct read would
  // find it.
  for (const std::string& key : keys) {
    if (auto value = Get(key)) values.emplace_back(key, std::move(*value));
  }
  return values;
}

Settings& Global() {
  // Constructed at the first call, which C++ makes thread-safe; that guarantee does not extend to
  // later changes of the registry.
  static Settings settings;
  return settings;
}

}  // namespace vyn::util
