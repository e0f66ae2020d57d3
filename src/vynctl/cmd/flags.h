// The flag values of one run: every flag the chosen command accepts, with
// its default or the value given on the command line.
//
// Values are parsed by CLI11 from tokens of the form "--name=value" that the
// command-line walk (execute.cpp) has already sorted out from the arguments,
// so no value can be mistaken for a command or a positional argument.
//
//   Result<std::vector<std::string>> euis = flags.GetStringList("app-eui");
//   if (!euis.ok()) ctx->WithError(euis.error())->Fatal("Could not read app-eui options");
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "utils/errors/result.h"
#include "vynctl/cmd/command.h"
#include "vynctl/util/settings.h"

namespace vyn::cmd {

class FlagSet {
 public:
  explicit FlagSet(const std::vector<const Flag*>& flags);

  // Parses the flag tokens ("--name=value" or "--name" for a boolean). An
  // integer flag takes an integer of its kind (int: 64-bit signed, uint:
  // 64-bit unsigned) with an optional sign, in decimal, hexadecimal after
  // "0x" or octal after a leading "0", and nothing else: no blanks, no
  // value beyond the kind's range. Fails with a
  // text naming the flag and the value that could not be read
  // ("invalid flag value: Could not convert: --fcnt-up = 1e3").
  errors::Error Parse(const std::vector<std::string>& tokens);

  bool Has(std::string_view name) const { return flags_.count(std::string(name)) > 0; }
  // True when the flag was given on the command line.
  bool Changed(std::string_view name) const;
  // True when the flag's value is its default, whether given or not
  // ("--fcnt-up=-1" for a default of -1); false for a flag the set does not
  // have.
  bool IsDefault(std::string_view name) const;

  // The flag's value. Fails with "flag accessed but not defined: NAME" for a
  // flag the command does not have, and with "trying to get KIND value of
  // flag of type KIND" for a flag of another kind.
  Result<std::string> GetString(std::string_view name) const;
  Result<bool> GetBool(std::string_view name) const;
  Result<int64_t> GetInt(std::string_view name) const;
  Result<uint64_t> GetUint(std::string_view name) const;
  Result<double> GetFloat(std::string_view name) const;
  Result<std::vector<std::string>> GetStringList(std::string_view name) const;
  // The getter of the value type: Get<bool>("json") is GetBool("json").
  template <class T>
  Result<T> Get(std::string_view name) const;

  // Replaces a flag's value without marking it as given; the settings that
  // the flag is bound to see it as the flag's default once `BindSettings`
  // is called again.
  void SetDefault(std::string_view name, std::string value);

  // Binds every flag that names a setting to `settings`, by value, in place
  // of the flags bound before (those of an earlier run included): the
  // registry keeps no reference to this set.
  void BindSettings(util::Settings& settings) const;

 private:
  struct State {
    const Flag* spec = nullptr;
    std::string text;
    bool boolean = false;
    int64_t integer = 0;
    uint64_t unsigned_integer = 0;
    double number = 0;
    std::vector<std::string> list;
    bool changed = false;
  };
  Result<const State*> Lookup(std::string_view name, FlagKind kind) const;
  static void SetFromText(State& state, const std::string& text);
  static util::Value AsValue(const State& state);

  // Kept at stable addresses: CLI11 writes into them while parsing.
  std::map<std::string, std::unique_ptr<State>> flags_;
};

template <class T>
Result<T> FlagSet::Get(std::string_view name) const {
  if constexpr (std::is_same_v<T, std::string>) {
    return GetString(name);
  } else if constexpr (std::is_same_v<T, bool>) {
    return GetBool(name);
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return GetInt(name);
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    return GetUint(name);
  } else if constexpr (std::is_same_v<T, double>) {
    return GetFloat(name);
  } else {
    static_assert(std::is_same_v<T, std::vector<std::string>>, "no flag kind holds values of this type");
    return GetStringList(name);
  }
}

// "string", "bool", "int", "uint", "float", "strings": the kind as help shows it.
std::string_view KindName(FlagKind kind);

}  // namespace vyn::cmd
