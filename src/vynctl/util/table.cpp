/*
 * Lays out text tables whose columns are padded to their widest cell and separated by tabs.
 * `Table` appends the shown cells to one string and records offsets and widths, while
 * `TableLayout` tracks the column widths. Since a later row can still widen a column, padding is
 * added only when `String` or `Write` runs.
 */
#include "vynctl/util/table.h"

#include <algorithm>

#include "common/format/escape.h"

namespace vyn::util {
namespace {

// Widths and cuts count characters, not the bytes of their UTF-8 form.
size_t Width(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    // UTF-8 continuation bytes have the bits 10 on top, so counting the other bytes counts
    // characters: a two-byte `é` has width 1.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string Cut(const std::string& s) {
  if (Width(s) <= Table::kMaxCellWidth) return s;
  size_t chars = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // Leaves room for the three dots. Stopping at the first byte of a character keeps the cut
      // from splitting one.
      if (chars == Table::kMaxCellWidth - 3) break;
      ++chars;
    }
  }
  return s.substr(0, i) + "...";
}

// A cell of printable ASCII within the width limit is shown as it is.
bool IsShownAsItIs(std::string_view cell) {
  if (cell.size() > Table::kMaxCellWidth) return false;
  for (char c : cell) {
    // Bytes from 0x80 up fail either way: they are negative where `char` is signed and above 0x7E
    // where it is not.
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

Table::Table(std::initializer_list<std::string_view> header) { AddRow(header); }

Table::Table(const std::vector<std::string>& header) { AddRow(header); }

void Table::AddRow(std::initializer_list<std::string_view> row) { Add(row); }

void Table::AddRow(const std::vector<std::string>& row) { Add(row); }

template <class Cells>
void Table::Add(const Cells& row) {
  const size_t start = text_.size();
  rows_.push_back({start, cells_.size()});
  size_t c = 0;
  for (std::string_view cell : row) {
    const size_t width = TableLayout::AppendShown(cell, text_);
    // A row is at most its cells of kMaxCellWidth characters.
    cells_.push_back({static_cast<uint32_t>(text_.size() - start), static_cast<uint32_t>(width)});
    layout_.Widen(c++, width);
  }
}

void Table::AppendLine(size_t r, std::string& out) const {
  const Row& row = rows_[r];
  // A row records only its first cell; it ends where the next row begins or, for the last row,
  // with the cells.
  const size_t end = r + 1 < rows_.size() ? rows_[r + 1].first : cells_.size();
  const std::string_view text = std::string_view(text_).substr(row.start);
  size_t from = 0;
  for (size_t i = row.first; i < end; ++i) {
    // Ends count from the row's start: cells `ab` and `c` have ends 2 and 3, so the second spans
    // bytes 2 to 3.
    layout_.AppendCell(i - row.first, text.substr(from, cells_[i].end - from), cells_[i].width, out);
    from = cells_[i].end;
  }
  out += '\n';
}

std::string Table::String() const {
  std::string out;
  for (size_t r = 0; r < rows_.size(); ++r) AppendLine(r, out);
  return out;
}

void Table::Write(std::ostream& out) const {
  constexpr size_t kPiece = 64 << 10;
  std::string text;
  text.reserve(kPiece + 1024);
  for (size_t r = 0; r < rows_.size(); ++r) {
    AppendLine(r, text);
    // Lines are gathered into pieces of at least 64 KiB, and the last row flushes the remainder.
    if (text.size() >= kPiece || r + 1 == rows_.size()) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  }
}

// Cells come from servers: their control characters are shown escaped
// before the cut, so an escape cannot be cut in two.
std::string TableLayout::Shown(const std::string& cell) { return Cut(format::EscapeControlCharacters(cell)); }

size_t TableLayout::AppendShown(std::string_view cell, std::string& out) {
  if (IsShownAsItIs(cell)) {
    out.append(cell);
    return cell.size();
  }
  const std::string shown = Shown(std::string(cell));
  out.append(shown);
  return Width(shown);
}

void TableLayout::Widen(size_t c, size_t width) {
  // Rows may differ in length; a new column starts at width 0.
  if (c >= widths_.size()) widths_.resize(c + 1, 0);
  widths_[c] = std::max(widths_[c], width);
}

void TableLayout::AppendCell(size_t c, std::string_view shown, size_t width, std::string& out) const {
  if (c) out += '\t';
  out.append(shown);
  // The subtraction is unsigned, so the column must already have been widened to at least `width`.
  // That is why `Measure` has to see each line before `AppendLine` prints it.
  out.append(widths_[c] - width, ' ');
}

void TableLayout::Measure(const std::vector<std::string>& shown) {
  for (size_t c = 0; c < shown.size(); ++c) Widen(c, Width(shown[c]));
}

void TableLayout::AppendLine(const std::vector<std::string>& shown, std::string& out) const {
  for (size_t c = 0; c < shown.size(); ++c) AppendCell(c, shown[c], Width(shown[c]), out);
  out += '\n';
}

}  // namespace vyn::util
