// Console tables for the listing commands: a header row first, cells joined
// by a tab and padded on the right with blanks to the widest cell of their
// column, each cell at most 70 characters (a longer one is cut and ends in
// "..."), control characters shown escaped (common/format/escape.h).
//
//   Table t({"", "ID", "Description"});
//   t.AddRow({"1", "test", "Test application"});
//   std::cout << "\n" << t.String() << "\n";   // the callers add the blank lines
//
// A listing too large to hold as cells goes through `TableLayout` in two
// passes over its rows instead: every row measured, then every row written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::util {

// The column widths of a table, learned from its rows, and the lines of
// the rows at those widths: the same text as Table's, for a caller that
// holds its rows elsewhere.
class TableLayout {
 public:
  // A cell as a table shows it: control characters escaped, then cut to
  // Table::kMaxCellWidth characters.
  static std::string Shown(const std::string& cell);
  // Appends `cell` as a table shows it to `out`; returns its width in
  // characters.
  static size_t AppendShown(std::string_view cell, std::string& out);
  // Widens the columns to the cells of one row (shown cells).
  void Measure(const std::vector<std::string>& shown);
  // Appends the line of one row (shown cells, measured before) and "\n".
  void AppendLine(const std::vector<std::string>& shown, std::string& out) const;
  // The same, a cell at a time: widens column `c` to a shown cell of
  // `width` characters; appends such a cell of column `c` to its line (a
  // tab before all but the first, blanks up to the column's width).
  void Widen(size_t c, size_t width);
  void AppendCell(size_t c, std::string_view shown, size_t width, std::string& out) const;

 private:
  std::vector<size_t> widths_;
};

class Table {
 public:
  static constexpr size_t kMaxCellWidth = 70;

  explicit Table(std::initializer_list<std::string_view> header);
  explicit Table(const std::vector<std::string>& header);
  void AddRow(std::initializer_list<std::string_view> row);
  void AddRow(const std::vector<std::string>& row);
  // The rows, one line each, every line ended by "\n".
  std::string String() const;
  // The same text written to `out` a piece at a time.
  void Write(std::ostream& out) const;

 private:
  // A shown cell: where its text ends from its row's start, and its width.
  struct Cell {
    uint32_t end;
    uint32_t width;
  };
  // Where a row's text starts in `text_`, and its first cell in `cells_`.
  struct Row {
    size_t start;
    size_t first;
  };
  template <class Cells>
  void Add(const Cells& row);
  // Appends the line of row `r` to `out`.
  void AppendLine(size_t r, std::string& out) const;

  // The shown cells of every row, one after another: a listing of many
  // rows costs little more than its text.
  std::string text_;
  std::vector<Cell> cells_;
  std::vector<Row> rows_;
  TableLayout layout_;
};

}  // namespace vyn::util
