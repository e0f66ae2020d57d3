/*
 * Runs the checker on small source trees written to a temporary directory, and the table reader on
 * markdown given as strings. The fixture starts each test from a tree that keeps the rule; a test
 * then adds or overwrites files to break it in one way and compares the complete list of problems,
 * so wording and order are checked too.
 */
#include "include_check.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace vyn::include_check {
namespace {

namespace fs = std::filesystem;

// A small tree: two base folders, a program folder with a subfolder, and
// the level table that places them.
class FixtureTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep the directories of tests running at the same time apart.
    root_ = fs::path(::testing::TempDir()) / ("include_check_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    // The table under "Other" must not be read: its folder `b` does not exist and would be
    // reported.
    Write("ARCHITECTURE.md",
          "# Architecture\n\n## Levels\n\n| level | folders |\n|---|---|\n"
          "| base | `base/text`, `base/files` |\n| program | `app` |\n\n## Other\n\n| a | `b` |\n");
    Folder("base/text", {{"text.h", "#pragma once\n#include <string>\n"}});
    Folder("base/files", {{"files.h", "#include \"base/text/text.h\"\n"}});
    // "app/sub" has no row and takes its level from "app". No gen/keys.inc is written, so that
    // include must make no edge.
    Folder("app",
           {{"main.cpp", "#include \"base/files/files.h\"\n#include \"app/sub/sub.h\"\n#include \"gen/keys.inc\"\n"}});
    Folder("app/sub", {{"sub.h", "#include \"base/text/text.h\"\n"}});
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // Check reads it.
    std::ofstream(root_ / path) << text;
  }
  void Folder(const std::string& folder, std::vector<std::pair<std::string, std::string>> files) {
    // The presence of CMakeLists.txt makes the folder a library; its content is not read.
    Write("src/" + folder + "/CMakeLists.txt", "vyn_library()\n");
    for (const auto& [name, text] : files) Write("src/" + folder + "/" + name, text);
  }

  fs::path root_;
};

TEST_F(FixtureTree, AcceptsIncludesDownwardAndWithinALevel) {
  EXPECT_EQ(Check(root_), std::vector<std::string>());
  // A test may include anything: it is a leaf of the graph.
  Write("src/base/text/text_test.cpp", "#include \"app/sub/sub.h\"\n");
  // The same include in a file that is no test would climb from base to program.
  EXPECT_EQ(Check(root_), std::vector<std::string>());
}

TEST_F(FixtureTree, FailsOnABaseFolderIncludingAHigherOne) {
  // The blanks around "#" and the trailing remark also try the parsing of the include line.
  Write("src/base/files/files.cpp", "  #  include \"app/sub/sub.h\"  // upward\n");
  EXPECT_EQ(Check(root_), (std::vector<std::string>{"base/files (base) includes app/sub (program), a level above it: "
                                                    "src/base/files/files.cpp includes \"app/sub/sub.h\""}));
}

TEST_F(FixtureTree, FailsOnACycleBetweenFolders) {
  // Within one level, both directions make a cycle.
  Write("src/base/text/text.cpp", "#include \"base/files/files.h\"\n");
  // The fixture already has base/files including base/text. The cycle starts at base/files because
  // that name sorts first.
  EXPECT_EQ(Check(root_), (std::vector<std::string>{"include cycle: base/files -> base/text -> base/files "
                                                    "(src/base/files/files.h includes \"base/text/text.h\"; "
                                                    "src/base/text/text.cpp includes \"base/files/files.h\")"}));
}

TEST_F(FixtureTree, FailsOnAFolderWithoutALevelAndARowOfNoFolder) {
  Folder("tools", {{"tool.cpp", "#include \"base/text/text.h\"\n"}});
  Write("ARCHITECTURE.md",
        "## Levels\n\n| level | folders |\n|---|---|\n| base | `base/text`, `base/files`, `base/gone` |\n"
        "| program | `app` |\n");
  // Problems with the names in the table come before those of folders without a level.
  EXPECT_EQ(Check(root_), (std::vector<std::string>{"the level table names base/gone, which holds no library folder",
                                                    "src/tools has no level in the table of ARCHITECTURE.md"}));
}

TEST(ReadLevels, ReadsTheRowsInOrderAndRefusesAMissingTable) {
  std::string error;
  std::vector<Level> levels = ReadLevels(
      "## Levels\n\nText.\n\n| level | folders |\n|---|---|\n| base | `utils/errors`, `utils/hex` |\n"
      "| tests | `testing` (tests only) |\n\nAfter.\n| x | `y` |\n",
      error);
  // Stops the test here on a wrong count, since the lines below index both levels. The row after
  // "After." must not become a third.
  ASSERT_EQ(levels.size(), 2u) << error;
  EXPECT_EQ(levels[0].name, "base");
  EXPECT_EQ(levels[0].folders, (std::vector<std::string>{"utils/errors", "utils/hex"}));
  EXPECT_EQ(levels[1].name, "tests");
  EXPECT_EQ(levels[1].folders, (std::vector<std::string>{"testing"}));

  // A table under another heading does not count.
  EXPECT_TRUE(ReadLevels("# Architecture\n\n| level | folders |\n|---|---|\n| base | `a` |\n", error).empty());
  EXPECT_EQ(error, "ARCHITECTURE.md has no table of levels under \"## Levels\"");
  // Here "none" stands without backticks, so the row names no folder.
  EXPECT_TRUE(ReadLevels("## Levels\n| level | folders |\n|---|---|\n| base | none |\n", error).empty());
  EXPECT_EQ(error, "a row of the level table names no level or no folder: | base | none |");
}

}  // namespace
}  // namespace vyn::include_check
