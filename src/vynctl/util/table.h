// Console tables for the listing commands: a header row first, cells joined
// by a tab and padded on the right with blanks to the widest cell of their
// column, each cell at most 70 characters (a longer one is cut and ends in
// "..."), control characters shown escaped (common/format/escape.h).
//
//   Table t({"", "ID", "Description"});
//   t.AddRow({"1", "test", "Test application"});
//   std::cout << "\n" << t.String() << "\n";   // the callers add the blank lines
#pragma once

#include <string>
#include <vector>

namespace vyn::util {

class Table {
 public:
  static constexpr size_t kMaxCellWidth = 70;

  explicit Table(std::vector<std::string> header);
  void AddRow(std::vector<std::string> row);
  // The rows, one line each, every line ended by "\n".
  std::string String() const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace vyn::util
