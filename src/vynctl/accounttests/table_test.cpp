// The console table of the listing commands.
#include "vynctl/util/table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vyn::util {
namespace {

TEST(Table, PadsEveryCellToTheWidestOfItsColumn) {
  Table t({"", "ID", "Description"});
  t.AddRow({"1", "test", "Test application"});
  t.AddRow({"10", "a", ""});
  EXPECT_EQ(t.String(),
            "  \tID  \tDescription     \n"
            "1 \ttest\tTest application\n"
            "10\ta   \t                \n");
}

TEST(Table, HeaderAloneWhenThereAreNoRows) {
  EXPECT_EQ(Table({"", "ID"}).String(), "\tID\n");
}

TEST(Table, CutsCellsLongerThanSeventyCharacters) {
  struct Case {
    size_t length;
    std::string cell;
  };
  const std::vector<Case> cases = {
      {69, std::string(69, 'x')},
      {70, std::string(70, 'x')},
      {71, std::string(67, 'x') + "..."},
      {200, std::string(67, 'x') + "..."},
  };
  for (const auto& c : cases) {
    Table t({"H"});
    t.AddRow({std::string(c.length, 'x')});
    const std::string out = t.String();
    const std::string row = out.substr(out.find('\n') + 1);
    EXPECT_EQ(row, c.cell + "\n") << c.length;
  }
}

TEST(Table, CountsCharactersNotBytes) {
  Table t({"Name", "X"});
  t.AddRow({"Zoë", "1"});
  EXPECT_EQ(t.String(), "Name\tX\nZoë \t1\n");
}

// Written a piece at a time, a table of many rows gives the same text, each
// row padded to widths learned from all the rows, also from the last.
TEST(Table, WritesTheTextOfString) {
  Table t({"", "ID", "Name"});
  const int rows = 5000;
  for (int i = 1; i <= rows; i++)
    t.AddRow({std::to_string(i), "app-" + std::to_string(i), i == rows ? "Zoë\x1b" : "A"});
  std::ostringstream out;
  t.Write(out);
  const std::string text = t.String();
  EXPECT_EQ(out.str(), text);
  EXPECT_GT(text.size(), size_t{64} << 10);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "    \tID      \tName   \n");
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "5000\tapp-5000\tZoë\\x1b\n");
  std::ostringstream none;
  Table({"H"}).Write(none);
  EXPECT_EQ(none.str(), "H\n");
}

}  // namespace
}  // namespace vyn::util
