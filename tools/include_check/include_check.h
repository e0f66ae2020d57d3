// The layer rule of the source tree, checked over its #include lines: every
// folder of src/ that is a library (it has a CMakeLists.txt) belongs to one
// level of the table in ARCHITECTURE.md, code may include folders of its own
// level and below, and no folder reaches itself again through the includes
// of others. Tests (`*_test.cpp`, `*_test.h`) are leaves of the graph and are
// not checked: they may use the test kits of any level.
//
//   std::vector<std::string> problems = include_check::Check("/path/to/vynctl");
//   for (const std::string& p : problems) std::cerr << p << "\n";
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::include_check {

// One row of the table, lowest level first: its name and the folders it
// names. A folder that no row names belongs to the level of its nearest
// named ancestor ("api" holds "api/broker" unless a row names that).
struct Level {
  std::string name;
  std::vector<std::string> folders;
};

// The table under the heading "## Levels" of `markdown`: rows of the form
// "| name | `folder`, `folder` ... |" after the header row and the
// separator row. Fails (empty result, `error` set) when there is no such
// table or a row names no folder.
std::vector<Level> ReadLevels(std::string_view markdown, std::string& error);

// Every breach of the rule in the tree at `root` (which holds
// ARCHITECTURE.md and src/), in a stable order; empty when there is none.
std::vector<std::string> Check(const std::filesystem::path& root);

}  // namespace vyn::include_check
