// The settings registry of vynctl: every setting is read by key, and a key's
// value comes from the first source that has it, highest first:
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
//   Result<int64_t> n = Global().GetInt("some-count");   // "12x" is an error
//
// Every key the program reads is a row of the table in known_settings.h; the
// process-wide accessors at the end of this file check that in debug builds.
// The registry holds no secrets of its own; `PrintConfig` decides what to hide.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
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

  void Set(std::string_view key, Value value);
  void SetDefault(std::string_view key, Value value);
  // Binds one flag's value; `ClearFlags` drops the flags of an earlier run.
  void BindFlag(std::string_view key, FlagBinding binding);
  void ClearFlags() { flags_.clear(); }
  // Sets the built-in default of every row of `table` that has one, in the
  // row's kind.
  void SetDefaults(std::span<const SettingInfo> table);
  // Switches on the automatic environment lookup under `prefix`.
  void SetEnvPrefix(std::string prefix);
  // Makes a key known to the registry as one read from the environment, so
  // that it is listed by `AllKeys` even when no other source has it.
  void BindEnv(std::string_view key);
  // The environment variable that holds `key` ("VYNCTL_MQTT_ADDRESS").
  std::string EnvName(std::string_view key) const;

  void SetConfigFile(std::string path);
  const std::string& ConfigFileUsed() const { return config_file_; }
  // Reads the configuration file as a YAML mapping, replacing what an
  // earlier read gave. Fails with the reader's text when the file cannot be
  // read or is no YAML mapping; the file's values are then left out.
  errors::Error ReadInConfig();

  // The value of `key` from the highest source that has it.
  std::optional<Value> Get(std::string_view key) const;
  bool IsSet(std::string_view key) const { return Get(key).has_value(); }
  // Typed reads; a key that no source has reads as the zero value.
  std::string GetString(std::string_view key) const;
  bool GetBool(std::string_view key) const;
  // Fails when the value is no integer, naming the key, the value and where
  // it came from: `invalid value "12x" of the setting "retries" from the
  // environment variable VYNCTL_RETRIES: not an integer`.
  Result<int64_t> GetInt(std::string_view key) const;
  double GetFloat(std::string_view key) const;
  std::vector<std::string> GetStringList(std::string_view key) const;

  // Every key some source holds (lower case, sorted).
  std::vector<std::string> AllKeys() const;

 private:
  struct Found {
    Value value;
    std::string source;  // "the environment variable VYNCTL_DEBUG", ...
  };
  std::optional<Found> Find(std::string_view key) const;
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

// Reads of the process-wide registry. A key missing from the table of
// known_settings.h is a programming error, caught by an assertion in debug
// builds (and read like any other key in a release build).
const std::string_view& CheckKnown(const std::string_view& key);
inline std::string GetString(std::string_view key) { return Global().GetString(CheckKnown(key)); }
inline bool GetBool(std::string_view key) { return Global().GetBool(CheckKnown(key)); }
inline Result<int64_t> GetInt(std::string_view key) { return Global().GetInt(CheckKnown(key)); }
inline double GetFloat(std::string_view key) { return Global().GetFloat(CheckKnown(key)); }
inline std::vector<std::string> GetStringList(std::string_view key) {
  return Global().GetStringList(CheckKnown(key));
}

}  // namespace vyn::util
