/*
 * Checks the console helpers and the Table class against exact output text, using string streams
 * in place of the terminal. The Confirm tests compare both the answer and the full dialogue, and
 * one runs in a child process because an overlong line ends the program.
 */
#include "vynctl/util/console.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <vector>

#include "vynctl/util/input.h"
#include "vynctl/util/table.h"

namespace vyn::util {
namespace {

// Returns what PrintKV writes for `value` under a fixed key; an empty result means the line was
// skipped.
std::string KV(const format::Arg& value) {
  std::ostringstream out;
  PrintKV("Key", value, out);
  return out.str();
}

TEST(PrintKV, RendersValuesAndSkipsEmptyOnes) {
  // "Key" has 3 characters, so the 20-wide field puts 17 blanks before it.
  EXPECT_EQ(KV(std::vector<uint8_t>{0x01, 0xAB}), "                 Key: 01AB\n");
  EXPECT_EQ(KV("text"), "                 Key: text\n");
  EXPECT_EQ(KV(42), "                 Key: 42\n");
  EXPECT_EQ(KV(true), "                 Key: true\n");
  EXPECT_EQ(KV(1e6), "                 Key: 1e+06\n");
  EXPECT_EQ(KV(""), "");
  EXPECT_EQ(KV(std::optional<std::string>()), "");
  EXPECT_EQ(KV(nullptr), "");
  EXPECT_EQ(KV(std::optional<std::string>("x")), "                 Key: x\n");
}

TEST(PrintBool, ChoosesTheText) {
  std::ostringstream out;
  PrintBool("Public", true, "yes", "no", out);
  PrintBool("Public", false, "yes", "no", out);
  EXPECT_EQ(out.str(), "              Public: yes\n              Public: no\n");
}

TEST(Confirm, Answers) {
  struct Case {
    std::string input;
    bool want;
    int reminders;
  };
  const std::vector<Case> cases = {
      {"Yes\n", true, 0},      {"y\n", true, 0},       {"NO\n", false, 0},
      {"n\n", false, 0},       {"\n", false, 0},       {"", false, 0},
      {"maybe\nyes\n", true, 1}, {"what\nhuh\n", false, 2}, {"  yes please\n", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    std::ostringstream out;
    EXPECT_EQ(Confirm("Sure?", in, out), c.want);
    std::string reminder = "When you make up your mind, please answer yes or no.\n";
    std::string want_out;
    // The question is printed once more than the reminder: with 2 reminders it appears three
    // times, and the last one has no reminder after it.
    for (int i = 0; i <= c.reminders; ++i) want_out += "Sure?\n> " + (i < c.reminders ? reminder : "");
    EXPECT_EQ(out.str(), want_out);
  }
}

TEST(Confirm, AnAnswerLongerThanAnyLineEndsTheRun) {
  // One character over the limit is enough. The fatal line ends the process with code 1, hence the
  // exit test.
  EXPECT_EXIT(
      {
        std::istringstream in(std::string(kMaxInputLine + 1, 'y'));
        std::ostringstream out;
        Confirm("Sure?", in, out);
      },
      ::testing::ExitedWithCode(1), "");
  // The counterpart at the limit: exactly kMaxInputLine characters, padded with blanks, are
  // accepted. The line feed does not count, and the first word is still "yes".
  std::string longest = "yes";
  longest.resize(kMaxInputLine, ' ');
  std::istringstream in(longest + "\n");
  std::ostringstream out;
  EXPECT_TRUE(Confirm("Sure?", in, out));
}

TEST(Table, PadsColumnsAndCutsLongCells) {
  Table t({"", "ID", "Description"});
  t.AddRow({"1", "test", "Test application"});
  t.AddRow({"2", std::string(80, 'x'), ""});
  // A cell is cut to 70 characters, here 67 of its own and 3 dots. That sets the column width, so
  // "ID" gets 68 blanks and "test" 66.
  const std::string cut = std::string(67, 'x') + "...";
  EXPECT_EQ(t.String(),
            " \tID" + std::string(68, ' ') + "\tDescription     \n" +
                "1\ttest" + std::string(66, ' ') + "\tTest application\n" +
                "2\t" + cut + "\t" + std::string(16, ' ') + "\n");
}

}  // namespace
}  // namespace vyn::util
