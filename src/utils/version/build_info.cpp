/*
 * Wraps the build-key macros in one static object, made at the first call.
 */
#include "utils/version/build_info.h"

#include "utils/version/build_keys.inc"

namespace vyn::version {

const BuildInfo& Build() {
  // The values are matched by position and all are strings, so a swapped pair would still compile.
  static const BuildInfo info{VYN_BUILD_VERSION, VYN_BUILD_GIT_BRANCH, VYN_BUILD_GIT_COMMIT,
                              VYN_BUILD_DATE};
  return info;
}

}  // namespace vyn::version
