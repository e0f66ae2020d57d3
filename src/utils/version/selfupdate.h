// Replacing the running program with the latest published build of its
// branch. It takes the build keys as the settings hold them (the entry point
// stores them there), the release store to ask and the program file, and
// logs every decision through the logger it is given.
#pragma once

#include <functional>
#include <string>

#include "common/log/log.h"
#include "utils/version/build_info.h"
#include "utils/version/program_file.h"
#include "utils/version/release.h"
#include "utils/version/report.h"

namespace vyn::version {

struct UpdateOptions {
  BuildInfo build;
  Store store;
  // The program file to replace.
  Result<std::string> program = ExecutablePath();
  // How files are renamed; tests replace it to make a rename fail.
  std::function<errors::Error(const std::string& from, const std::string& to)> rename = Rename;
};

// Updates program `name` (also the base of its archive name) unless this is
// not an official build or it already is the latest; returns when it is done
// or has decided not to update. Every failure ends the run through a fatal
// line of `logger` (and returns, should the logger's fatal not end it). The
// program file changes only in the final two renames: a failure before them
// leaves it untouched, and a failure between them renames it back.
void Selfupdate(log::Interface& logger, const std::string& name, const UpdateOptions& options);

}  // namespace vyn::version
