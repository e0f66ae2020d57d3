// The process-wide logger of the command handlers and the argument check
// that `Execute` runs with the bounds of a command's record before its run
// step.
//
// `ctx` is made by the root pre-run step; before that it is a logger that
// drops everything. A command may replace it for the rest of its run by a
// derived logger that carries added fields:
//
//   ctx = ctx->WithField("AppID", app_id);
#pragma once

#include "common/log/log.h"
#include "vynctl/cmd/invocation.h"

namespace vyn::cmd {

extern log::Logger ctx;

// Returns when `bounds` accept the number of positional arguments (see
// ArgBounds: a maximum of 0 takes none, `kNoMaximum` any number). Otherwise
// logs at level Error "Invalid number of arguments to command \"PATH\"",
// prints an empty line, then the command's usage without its example on
// standard error, and ends the process with status 1.
void AssertArgsLength(Invocation& c, const ArgBounds& bounds);

}  // namespace vyn::cmd
