// The build keys of this program: which version, branch and commit it was
// built from and when. They are written from git when the program is built
// ("unknown" where git had nothing to say); the entry point stores them as
// settings, and the version commands compare them with the release store.
#pragma once

#include <string>

namespace vyn::version {

struct BuildInfo {
  std::string version, git_branch, git_commit, build_date;
};

// The keys of this build. Never fails; a key git could not give is "unknown".
const BuildInfo& Build();

}  // namespace vyn::version
