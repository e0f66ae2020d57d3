// vyn_include_check ROOT: checks the layer rule of the tree at ROOT (see
// include_check.h); prints every breach and fails when there is one.
#include <iostream>

#include "include_check.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vyn_include_check ROOT\n";
    return 2;
  }
  const std::vector<std::string> problems = vyn::include_check::Check(argv[1]);
  for (const std::string& problem : problems) std::cerr << problem << "\n";
  if (!problems.empty()) return 1;
  std::cout << "no include cycle between folders, and no folder includes one of a level above it\n";
  return 0;
}
