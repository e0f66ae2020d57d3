// The steps that the run steps of every command group share. Each ends the
// run with a fatal line on `ctx` when it fails, so a step that returns has
// succeeded:
//
//   const std::string id = IDArgumentOrFatal(c, 0, "Gateway ID");
//   const bool json = FlagOrFatal<bool>(c, "json");   // else "Failed to read json flag"
//   account::Application app = Must(account.FindApplication(id), "Could not find application");
//
// The argument bounds of a command's record are checked before its run step
// starts (`Execute`), so a run step reads the arguments those bounds allow.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "common/log/log.h"
#include "utils/errors/result.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/invocation.h"

namespace vyn::cmd {

// The value of `r`, or the end of the run with the fatal line `message` on
// `ctx` and the error as its field "error" (`log::Fatal`).
template <class T>
T Must(Result<T> r, std::string_view message) {
  if (!r.ok()) log::Fatal(ctx, message, r.error());
  return std::move(r).value();
}
inline void Must(const errors::Error& err, std::string_view message) {
  if (err) log::Fatal(ctx, message, err);
}

// The value of the command's flag `name` (T is the flag kind's value type:
// std::string, bool, int64_t, uint64_t, double, std::vector<std::string>),
// or the end of the run with the fatal line `message` and the error.
template <class T>
T FlagOrFatal(const Invocation& c, std::string_view name, std::string_view message) {
  return Must(c.flags().Get<T>(name), message);
}
// The same with the fatal line "Failed to read <name> flag".
template <class T>
T FlagOrFatal(const Invocation& c, std::string_view name) {
  return FlagOrFatal<T>(c, name, "Failed to read " + std::string(name) + " flag");
}

// `arg` as an identifier: lower-cased (A to Z only), then checked by
// NotEmptyAndValidID under `name`. Returns the ID or the check's error
// ("Device ID not valid: can not be empty").
Result<std::string> IDArgument(std::string_view arg, std::string_view name);

// Argument `index` read by IDArgument; ends the run with the check's text
// as the fatal line (no error field).
std::string IDArgumentOrFatal(const Invocation& c, size_t index, std::string_view name);

}  // namespace vyn::cmd
