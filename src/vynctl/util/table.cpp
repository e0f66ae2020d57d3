#include "vynctl/util/table.h"

#include <algorithm>

#include "common/format/escape.h"

namespace vyn::util {
namespace {

// Widths and cuts count characters, not the bytes of their UTF-8 form.
size_t Width(const std::string& s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string Cut(const std::string& s) {
  if (Width(s) <= Table::kMaxCellWidth) return s;
  size_t chars = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == Table::kMaxCellWidth - 3) break;
      ++chars;
    }
  }
  return s.substr(0, i) + "...";
}

}  // namespace

Table::Table(std::vector<std::string> header) { AddRow(std::move(header)); }

void Table::AddRow(std::vector<std::string> row) {
  for (auto& cell : row) cell = TableLayout::Shown(cell);
  rows_.push_back(std::move(row));
}

std::string Table::String() const {
  TableLayout layout;
  for (const auto& row : rows_) layout.Measure(row);
  std::string out;
  for (const auto& row : rows_) layout.AppendLine(row, out);
  return out;
}

// Cells come from servers: their control characters are shown escaped
// before the cut, so an escape cannot be cut in two.
std::string TableLayout::Shown(const std::string& cell) { return Cut(format::EscapeControlCharacters(cell)); }

void TableLayout::Measure(const std::vector<std::string>& shown) {
  if (shown.size() > widths_.size()) widths_.resize(shown.size(), 0);
  for (size_t c = 0; c < shown.size(); ++c) widths_[c] = std::max(widths_[c], Width(shown[c]));
}

void TableLayout::AppendLine(const std::vector<std::string>& shown, std::string& out) const {
  for (size_t c = 0; c < shown.size(); ++c) {
    if (c) out += '\t';
    out += shown[c];
    out.append(widths_[c] - Width(shown[c]), ' ');
  }
  out += '\n';
}

}  // namespace vyn::util
