#include "utils/version/selfupdate.h"

#include "common/format/format.h"
#include "utils/files/atomic_write.h"
#include "utils/files/directories.h"

namespace vyn::version {
namespace {

// Puts the downloaded program in place of `program`, keeping the previous one
// under ".old". Logs the fatal line itself; returns false after a failure.
bool Replace(log::Interface& logger, const UpdateOptions& options, const std::string& content) {
  const std::string& program = *options.program;
  auto mode = FileMode(program);
  if (!mode.ok()) {
    logger.WithError(mode.error())->Fatal("Could not stat local binary");
    return false;
  }
  logger.Info("Replacing local binary...");
  const std::string fresh = program + ".new";
  const std::string old = program + ".old";
  if (auto err = files::WriteFileAtomic(fresh, content, *mode)) {
    logger.WithError(err)->Fatal("Could not write new binary to filesystem");
    return false;
  }
  if (auto err = options.rename(program, old)) {
    RemoveQuietly(fresh);
    logger.WithError(err)->Fatal("Could not rename binary");
    return false;
  }
  if (auto err = options.rename(fresh, program)) {
    // Without this the program would be gone from its path. Should even
    // that fail, both files stay for the user to put back by hand.
    if (!options.rename(old, program)) RemoveQuietly(fresh);
    logger.WithError(err)->Fatal("Could not rename binary");
    return false;
  }
  // The renames are made durable; should that fail, the update has still
  // happened for this run, and both files are complete on disk.
  files::SyncDirectoryOf(program).Ignore();
  return true;
}

}  // namespace

void Selfupdate(log::Interface& logger, const std::string& name, const UpdateOptions& options) {
  const BuildInfo& build = options.build;
  if (build.git_branch == kUnknown) {
    logger.Infof("You are not using an official %s build. Not proceeding with the update", name);
    return;
  }
  auto latest = GetLatestInfo(options.store, build.git_branch);
  if (!latest.ok()) {
    logger.WithError(latest.error())->Fatal("Could not get version information from the server");
    return;
  }
  if (build.git_commit == latest->Commit) {
    logger.Info("The git commit of the build on the server is the same as yours");
    logger.Info("Not proceeding with the update");
    return;
  }
  if (auto built = ParseRFC3339(build.build_date)) {
    if (*built == latest->Date) {
      logger.Infof("You have the latest version of %s", name);
      logger.Info("Nothing to update");
      return;
    }
    if (*built > latest->Date) {
      logger.Infof("Your build is %s newer than the build on the server",
                   format::DurationString(time::Sub(*built, latest->Date)));
      logger.Info("Not proceeding with the update");
      return;
    }
    logger.Infof("The build on the server is %s newer than yours",
                 format::DurationString(time::Sub(latest->Date, *built)));
  }

  logger.Infof("Downloading the latest %s...", name);
  auto binary = GetLatest(options.store, build.git_branch, name, latest->Sha256);
  if (!binary.ok()) {
    logger.WithError(binary.error())->Fatal("Could not download latest binary");
    return;
  }
  if (!options.program.ok()) {
    logger.WithError(options.program.error())->Fatal("Could not get path to local binary");
    return;
  }
  if (!Replace(logger, options, *binary)) return;
  logger.Infof("Updated %s to the latest version", name);
}

}  // namespace vyn::version
