#include "utils/version/build_info.h"

#include <gtest/gtest.h>

#include <regex>

#include "utils/version/timestamp.h"

namespace vyn::version {
namespace {

// The keys come from git at build time; whatever git gave, each has the form
// the version commands rely on.
TEST(Build, KeysHaveTheirForms) {
  const BuildInfo& build = Build();
  EXPECT_FALSE(build.version.empty());
  EXPECT_FALSE(build.git_branch.empty());
  EXPECT_NE(build.git_branch, "HEAD");
  if (build.git_commit != "unknown") {
    EXPECT_TRUE(std::regex_match(build.git_commit, std::regex("[0-9a-f]{40}"))) << build.git_commit;
  }
  if (build.build_date != "unknown") {
    EXPECT_TRUE(ParseRFC3339(build.build_date).has_value()) << build.build_date;
  }
  EXPECT_EQ(&Build(), &build);
}

}  // namespace
}  // namespace vyn::version
