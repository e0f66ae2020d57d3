#include "vynctl/util/yaml_limits.h"

#include <gtest/gtest.h>

namespace vyn::util {
namespace {

TEST(WithinNodeLimit, CountsEveryValueOnceAliasesExpanded) {
  // The mapping, 2 keys, the list, 3 items and the alias expanded again: 1+2+4+4.
  const YAML::Node root = YAML::Load("a: &x [1, 2, 3]\nb: *x\n");
  EXPECT_TRUE(WithinNodeLimit(root, 11));
  EXPECT_FALSE(WithinNodeLimit(root, 10));
}

TEST(WithinNodeLimit, StopsEarlyOnNestedAliases) {
  std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 10; ++i) {
    // Appended: "a" + a temporary trips a false -Wrestrict of g++ 12 at -O2.
    const std::string name = std::string("a").append(std::to_string(i));
    const std::string previous = std::string("a").append(std::to_string(i - 1));
    text.append(name).append(": &").append(name).append(" [");
    for (int j = 0; j < 10; ++j) text.append(j ? ", *" : "*").append(previous);
    text += "]\n";
  }
  EXPECT_FALSE(WithinNodeLimit(YAML::Load(text)));
  EXPECT_TRUE(WithinNodeLimit(YAML::Load("id: my-app\neui: 70b3d57ed0000001\n")));
}

}  // namespace
}  // namespace vyn::util
