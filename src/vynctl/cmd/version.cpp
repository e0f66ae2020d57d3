// `vynctl version` and `vynctl selfupdate`: report this build and how it
// compares with the latest published one, and replace the program with it.
//
// The release store is the setting `release-host` (a host name, optionally
// with a port); `release-ca-file` names a PEM file of certificates to trust
// for it instead of the system's. Neither has a flag: they are meant for a
// private store and for tests, set in the environment or the file.
#include "utils/version/program_file.h"
#include "utils/version/release.h"
#include "utils/version/report.h"
#include "utils/version/selfupdate.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/util/settings.h"

namespace vyn::cmd {
namespace {

// The build keys as the entry point stored them.
version::BuildInfo BuildKeys() {
  namespace key = util::setting;
  return {util::GetString(key::kVersion), util::GetString(key::kGitBranch), util::GetString(key::kGitCommit),
          util::GetString(key::kBuildDate)};
}

version::Store ReleaseStore() {
  return {util::GetString(util::setting::kReleaseHost), util::GetString(util::setting::kReleaseCAFile)};
}

void VersionRun(Invocation&) { version::ReportVersion(*ctx, BuildKeys(), ReleaseStore()); }

void SelfupdateRun(Invocation&) {
  version::Selfupdate(*ctx, "vynctl",
                      version::UpdateOptions{BuildKeys(), ReleaseStore(), version::ExecutablePath()});
}

}  // namespace

void RegisterVersion(Tree& tree) {
  // The path of the running program is taken at start-up, before anything
  // could move the file.
  version::ExecutablePath().error().Ignore();

  Command selfupdate;
  selfupdate.use = "selfupdate";
  selfupdate.short_help = "Update vynctl to the latest version";
  selfupdate.long_help = "vynctl selfupdate updates the current vynctl to the latest version";
  selfupdate.args = ArgBounds{0, kNoMaximum};
  selfupdate.run = SelfupdateRun;
  tree.Add("", std::move(selfupdate));

  Command version;
  version.use = "version";
  version.short_help = "Get build and version information";
  version.long_help = "vynctl version gets the build and version information of vynctl";
  version.args = ArgBounds{0, kNoMaximum};
  version.run = VersionRun;
  tree.Add("", std::move(version));
}

}  // namespace vyn::cmd
