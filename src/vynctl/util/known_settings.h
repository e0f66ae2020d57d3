// The one table of every setting vynctl reads: its key, the kind of value,
// its built-in default and whether it is a secret or a build key. Each
// constant of `setting::` is its row, and the registry's reads and the flag
// bindings take a row, never a text, so a misspelled or unlisted key does
// not compile:
//
//   std::string server = util::GetString(setting::kAuthServer);
//
// The rows are listed once, in known_settings.def. The registry (settings.h)
// takes the defaults and kinds from them, `PrintConfig` leaves out what they
// mark as secret or build, and the root command's flags take their defaults
// from them.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vyn::util {

// The kind of value a setting holds; a value of another kind from the
// environment or the file is converted when read, and a text that is no
// value of the kind is an error (see `Settings::GetInt`).
enum class SettingKind { Text, Bool, Int, Float, TextList };

struct SettingInfo {
  std::string_view key;
  SettingKind kind = SettingKind::Text;
  // The built-in default, in text form; none for a setting whose default is
  // its flag's or that has none.
  std::optional<std::string_view> default_value = std::nullopt;
  // Never printed nor logged (credentials).
  bool secret = false;
  // A build key, set by the program itself and shown by `version` only.
  bool build = false;
};

// The rows, one constant each: `setting::kAuthServer` is the row of
// "auth-server".
namespace setting {
#define VYN_SETTING(constant, ...) extern const SettingInfo constant;
#include "vynctl/util/known_settings.def"
#undef VYN_SETTING
}  // namespace setting

// Every known setting, one row each, in the order of known_settings.def.
std::span<const SettingInfo* const> KnownSettings();

// The row of `key` (compared without regard to case); null for a key the
// table does not hold, such as a key only a configuration file names.
const SettingInfo* FindSetting(std::string_view key);

}  // namespace vyn::util
