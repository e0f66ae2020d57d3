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
//   Global().SetDefault("router-id", Value::Text("vyn-router-eu"));
//   std::string id = GetString("router-id");
//
// The registry holds no secrets of its own; `PrintConfig` decides what to hide.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "utils/errors/errors.h"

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
  // Integer reading: a number truncated, a decimal text parsed; else 0.
  int64_t AsInt() const;
  double AsFloat() const;
  // A list as is; a text split at blanks; anything else one item.
  std::vector<std::string> AsList() const;

 private:
  explicit Value(Data d) : data_(std::move(d)) {}
  Data data_;
};

// A flag bound to a setting: whether it was given and its current value
// (its own default when it was not given).
struct FlagBinding {
  std::function<bool()> changed;
  std::function<Value()> value;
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
  void BindFlag(std::string_view key, FlagBinding binding);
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
  int64_t GetInt(std::string_view key) const;
  double GetFloat(std::string_view key) const;
  std::vector<std::string> GetStringList(std::string_view key) const;

  // Every key some source holds (lower case, sorted).
  std::vector<std::string> AllKeys() const;

 private:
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
inline std::string GetString(std::string_view key) { return Global().GetString(key); }
inline bool GetBool(std::string_view key) { return Global().GetBool(key); }
inline int64_t GetInt(std::string_view key) { return Global().GetInt(key); }
inline double GetFloat(std::string_view key) { return Global().GetFloat(key); }
inline std::vector<std::string> GetStringList(std::string_view key) {
  return Global().GetStringList(key);
}

}  // namespace vyn::util
