/*
 * Turns a command-line argument into a lower-cased, checked identifier; the second function wraps
 * the first and ends the run with the check's own text when it fails.
 */
#include "vynctl/cmd/steps.h"

#include "api/validation.h"
#include "utils/ascii/ascii.h"

namespace vyn::cmd {

Result<std::string> IDArgument(std::string_view arg, std::string_view name) {
  std::string id = ascii::ToLower(arg);
  if (errors::Error err = api::NotEmptyAndValidID(id, name)) return err;
  return id;
}

std::string IDArgumentOrFatal(const Invocation& c, size_t index, std::string_view name) {
  Result<std::string> id = IDArgument(c.args()[index], name);
  if (!id.ok()) log::Fatal(ctx, id.error().Text());
  return std::move(id).value();
}

}  // namespace vyn::cmd
