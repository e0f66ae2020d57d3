/*
 * Logs the build keys, then goes through checks that each end the report early: unknown keys, a
 * failed lookup, an equal commit, an unreadable build date. Only a build that passes them all has
 * its date compared with the store's.
 */
#include "utils/version/report.h"

#include "common/format/format.h"

namespace vyn::version {

void ReportVersion(log::Interface& logger, const BuildInfo& build, const Store& store) {
  logger
      .WithFields({{"Version", build.version},
                   {"Branch", build.git_branch},
                   {"Commit", build.git_commit},
                   {"BuildDate", build.build_date}})
      ->Info("Got build information");
  // Decided before the lookup, so such a build sends no request.
  if (build.git_branch == kUnknown || build.git_commit == kUnknown ||
      build.build_date == kUnknown) {
    logger.Warn("This is not an official vynctl build");
    logger.Warn("If you're building vynctl from source, you should use the Makefile");
    return;
  }
  auto latest = GetLatestInfo(store, build.git_branch);
  if (!latest.ok()) {
    logger.WithError(latest.error())->Warn("Could not get latest version information");
    return;
  }
  // Equal commits settle it whatever the dates say, so a later rebuild of the same commit counts
  // as up to date.
  if (build.git_commit == latest->Commit) {
    logger.Info("This is an up-to-date vynctl build");
    return;
  }
  auto built = ParseRFC3339(build.build_date);
  if (!built) {
    logger.Warn("This vynctl contains invalid build information");
    return;
  }
  logger.Warn("This is not the latest official vynctl build");
  // Equal dates with different commits take the else branch.
  if (*built < latest->Date) {
    logger.Warnf("The newest vynctl build is %s newer.",
                 format::DurationString(time::Sub(latest->Date, *built)));
  } else {
    logger.Warn(
        "Your vynctl build is newer than the latest official one, which is fine if you're a "
        "developer");
  }
}

}  // namespace vyn::version
