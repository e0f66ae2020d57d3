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
  // Cells come from servers: their control characters are shown escaped
  // before the cut, so an escape cannot be cut in two.
  for (auto& cell : row) cell = Cut(format::EscapeControlCharacters(cell));
  rows_.push_back(std::move(row));
}

std::string Table::String() const {
  std::vector<size_t> widths;
  for (const auto& row : rows_) {
    if (row.size() > widths.size()) widths.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
  }
  std::string out;
  for (const auto& row : rows_) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c) out += "\t";
      out += row[c] + std::string(widths[c] - Width(row[c]), ' ');
    }
    out += "\n";
  }
  return out;
}

}  // namespace vyn::util
