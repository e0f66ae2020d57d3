// Entry point of vynctl: stores the build keys as settings that nothing can
// override, then runs the command tree on the process arguments.
#include <openssl/crypto.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "utils/process/output.h"
#include "utils/version/build_info.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/execute.h"
#include "vynctl/util/settings.h"

int main(int argc, char** argv) {
  // Before any other use of OpenSSL: its clean-up at exit would free the
  // library's state while the gRPC runtime's threads may still use it, and
  // drop the error state of every thread that has not ended yet.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  // A reader that goes away (`vynctl devices export-all | head`) must show
  // up as a failed write that the command reports, not end the run silently
  // by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // Before any output: the end of the run checks that standard output took
  // everything.
  vyn::process::InstallStandardOutput();
  using vyn::util::Value;
  const auto& build = vyn::version::Build();
  auto& settings = vyn::util::Global();
  namespace key = vyn::util::setting;
  settings.Set(key::kVersion, Value::Text(build.version));
  settings.Set(key::kGitBranch, Value::Text(build.git_branch));
  settings.Set(key::kGitCommit, Value::Text(build.git_commit));
  settings.Set(key::kBuildDate, Value::Text(build.build_date));

  std::string problems;
  auto tree = vyn::cmd::BuildTree(&problems);
  if (!problems.empty()) {
    std::cerr << problems;
    return vyn::cmd::kFrameworkErrorStatus;
  }
  return vyn::cmd::Execute(*tree, std::vector<std::string>(argv + 1, argv + argc));
}
