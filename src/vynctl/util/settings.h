// The settings registry of vynctl: every setting is read by its row of
// known_settings.h, and its value comes from the first source that has it,
// highest first:
//
//   1. a value the program set itself (`Set`; only the build keys)
//   2. a command-line flag that was given (`BindFlag`)
//   3. the environment variable (automatic once `SetEnvPrefix` was called:
//      "VYNCTL_" + the key upper-cased with "-" and "." as "_")
//   4. the YAML configuration file (`SetConfigFile`, `ReadInConfig`)
//   5. the built-in default (`SetDefault`)
//   6. the bound flag's own default
//
// Keys are compared without regard to case. Values keep the kind their source
// gave them (text from the environment and the file, typed values from flags
// and defaults) and are converted when read:
//
//   Global().SetDefault(setting::kRouterID, Value::Text("vyn-router-eu"));
//   std::string id = GetString(setting::kRouterID);
//   Result<int64_t> n = Global().GetInt(kRetries);  // a row of kind Int; "12x" fails
//
// Reads, flag bindings and the program's own values take a row, never a
// text, so a key missing from the table does not compile. Only the listing
// (`AllValues`) also holds keys that no row has, such as those a
// configuration file adds. The registry holds no secrets of its own;
// `PrintConfig` decides what to hide.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "utils/errors/errors.h"
#include "utils/errors/result.h"
#include "vynctl/util/known_settings.h"

namespace vyn::util {

// One setting value: a text, a boolean, an integer, a float, a list of texts,
// or a nested mapping kept in its display form ("map[key:value ...]").
class Value {
 public:
  struct Mapping {
    std::string text;
  };
  using Data = std::variant<std::string, bool, int64_t, double, std::vector<std::string>, Mapping>;

  Value() = default;
  static Value Text(std::string s) { return Value(Data(std::move(s))); }
  static Value Bool(bool b) { return Value(Data(b)); }
  static Value Int(int64_t i) { return Value(Data(i)); }
  static Value Float(double d) { return Value(Data(d)); }
  static Value List(std::vector<std::string> l) { return Value(Data(std::move(l))); }
  static Value Map(std::string text) { return Value(Data(Mapping{std::move(text)})); }

  const Data& data() const { return data_; }

  // The default text form ("%v"): texts unchanged, booleans true/false,
  // numbers in decimal (floats in their shortest form), lists as "[a b]".
  std::string String() const;
  // Boolean reading: a boolean as is; a text by the usual spellings (1, t, T,
  // TRUE, true, True and their false counterparts), anything else false;
  // a number is true when not zero.
  bool AsBool() const;
  // Integer reading: a number truncated, a decimal text parsed; nullopt for
  // a text that is no decimal integer and for lists and mappings.
  std::optional<int64_t> AsInt() const;
  double AsFloat() const;
  // A list as is; a text split at blanks; anything else one item.
  std::vector<std::string> AsList() const;

 private:
  explicit Value(Data d) : data_(std::move(d)) {}
  Data data_;
};

// A flag bound to a setting: whether it was given and its value (its own
// default when it was not given), held by value, so that the registry never
// refers to a flag set that has ended with its run.
struct FlagBinding {
  FlagBinding(bool was_given, Value flag_value) : changed(was_given), value(std::move(flag_value)) {}
  // Takes what the two functions give now; neither is kept.
  template <class Changed, class Current>
    requires std::is_invocable_r_v<bool, Changed> && std::is_invocable_r_v<Value, Current>
  FlagBinding(Changed was_given, Current current) : FlagBinding(was_given(), current()) {}

  bool changed = false;
  Value value;
};

// Reads an environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
// The process environment.
std::optional<std::string> ProcessEnv(const std::string& name);

class Settings {
 public:
  explicit Settings(EnvLookup env = ProcessEnv);

  void Set(const SettingInfo& setting, Value value);
  void SetDefault(const SettingInfo& setting, Value value);
  // Binds one flag's value; `ClearFlags` drops the flags of an earlier run.
  void BindFlag(const SettingInfo& setting, FlagBinding binding);
  void ClearFlags() { flags_.clear(); }
  // Sets the built-in default of every row of `table` that has one, in the
  // row's kind.
  void SetDefaults(std::span<const SettingInfo* const> table);
  // Switches on the automatic environment lookup under `prefix`.
  void SetEnvPrefix(std::string prefix);
  // Makes a setting known to the registry as one read from the environment,
  // so that it is listed by `AllValues` even when no other source has it.
  void BindEnv(const SettingInfo& setting);
  // The environment variable that holds `key` ("VYNCTL_MQTT_ADDRESS").
  std::string EnvName(std::string_view key) const;

  void SetConfigFile(std::string path);
  const std::string& ConfigFileUsed() const { return config_file_; }
  // Reads the configuration file as a YAML mapping, replacing what an
  // earlier read gave. Fails with the reader's text when the file cannot be
  // read or is no YAML mapping; the file's values are then left out.
  errors::Error ReadInConfig();

  // The value of `setting` from the highest source that has it.
  std::optional<Value> Get(const SettingInfo& setting) const { return Get(setting.key); }
  bool IsSet(const SettingInfo& setting) const { return Get(setting).has_value(); }
  // Typed reads; a setting that no source has reads as the zero value.
  std::string GetString(const SettingInfo& setting) const;
  bool GetBool(const SettingInfo& setting) const;
  // Fails when the value is no integer, naming the key, the value and where
  // it came from: `invalid value "12x" of the setting "retries" from the
  // environment variable VYNCTL_RETRIES: not an integer`.
  Result<int64_t> GetInt(const SettingInfo& setting) const;
  double GetFloat(const SettingInfo& setting) const;
  std::vector<std::string> GetStringList(const SettingInfo& setting) const;

  // Every key some source holds (lower case, sorted) with its value from
  // the highest of them.
  std::vector<std::pair<std::string, Value>> AllValues() const;

 private:
  struct Found {
    Value value;
    std::string source;  // "the environment variable VYNCTL_DEBUG", ...
  };
  std::optional<Found> Find(std::string_view key) const;
  std::optional<Value> Get(std::string_view key) const;
  std::optional<Value> FromEnv(const std::string& key) const;

  EnvLookup env_;
  std::string env_prefix_;
  bool automatic_env_ = false;
  std::map<std::string, Value> overrides_, config_, defaults_;
  std::map<std::string, FlagBinding> flags_;
  std::map<std::string, bool> env_keys_;
  std::string config_file_;
};

// The process-wide registry.
Settings& Global();

// Reads of the process-wide registry.
inline std::string GetString(const SettingInfo& setting) { return Global().GetString(setting); }
inline bool GetBool(const SettingInfo& setting) { return Global().GetBool(setting); }
inline Result<int64_t> GetInt(const SettingInfo& setting) { return Global().GetInt(setting); }
inline double GetFloat(const SettingInfo& setting) { return Global().GetFloat(setting); }
inline std::vector<std::string> GetStringList(const SettingInfo& setting) {
  return Global().GetStringList(setting);
}

}  // namespace vyn::util
