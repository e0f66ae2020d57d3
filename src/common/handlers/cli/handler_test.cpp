/*
 * Compares the console handler's output byte by byte with the expected lines. Most cases write to
 * a string stream; a stream buffer that fails on request covers lost writes, and a child process
 * covers the real exit. The later tests go through log::Wrap, so they also exercise the path from
 * a leveled logger into HandleLog. The exit hook is shared by the whole process, so the test that
 * replaces it puts the default back.
 */
#include "common/handlers/cli/handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace vyn::cli {
namespace {

using log::Entry;
using log::Level;

// The lambda holds its own copy of the map, so the lookup stays valid after this function returns.
// A missing name gives the empty text, as an unset variable does.
EnvLookup Env(std::map<std::string, std::string> vars) {
  return [vars](std::string_view name) {
    auto it = vars.find(std::string(name));
    return it == vars.end() ? std::string() : it->second;
  };
}

std::string Plain(const Entry& entry) {
  std::ostringstream out;
  Handler(out, false).HandleLog(entry);
  return out.str();
}

TEST(Handler, PlainLines) {
  struct Case {
    Entry entry;
    std::string want;
  };
  // With 45 characters the message is over the 40 columns, so it must appear uncut and with no
  // padding.
  std::string long_message(45, 'm');
  // "done" has 4 characters and needs 36 blanks to reach 40. Fields given as b, a come out as a,
  // b, and "Z" (0x5A) sorts before "a" (0x61). The accented word is 6 bytes but 5 characters,
  // hence 35 blanks and not 34.
  const std::vector<Case> cases = {
      {{Level::Info, "done", {}}, "  INFO done" + std::string(36, ' ') + "\n"},
      {{Level::Debug, "d", {}}, " DEBUG d" + std::string(39, ' ') + "\n"},
      {{Level::Warn, "w", {}}, "  WARN w" + std::string(39, ' ') + "\n"},
      {{Level::Error, "e", {}}, " ERROR e" + std::string(39, ' ') + "\n"},
      {{Level::Fatal, "f", {}}, " FATAL f" + std::string(39, ' ') + "\n"},
      {{Level::Info, long_message, {{"a", 1}}}, "  INFO " + long_message + " a=1\n"},
      {{Level::Info, "x", {{"b", 2}, {"a", "x"}}}, "  INFO x" + std::string(39, ' ') + " a=x b=2\n"},
      {{Level::Info, "x", {{"a", 1}, {"Z", 2}}}, "  INFO x" + std::string(39, ' ') + " Z=2 a=1\n"},
      // Widths count characters, not bytes.
      {{Level::Info, "h\xC3\xA9llo", {}}, "  INFO h\xC3\xA9llo" + std::string(35, ' ') + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.message);
    EXPECT_EQ(Plain(c.entry), c.want);
  }
}

TEST(Handler, FieldValues) {
  std::array<uint8_t, 21> id{};
  // The first byte is printed as the number before the first dash; the other 20 follow as groups
  // of 8, 8 and 4 bytes in hex.
  id[0] = 0x05;
  Entry entry{Level::Info,
              "m",
              {{"bytes", std::vector<uint8_t>{0xDE, 0xAD}},
               {"empty", std::vector<uint8_t>{}},
               {"error", errors::New("boom")},
               {"flag", true},
               {"float", 868.1f},
               {"id", id},
               {"list", std::vector<std::string>{"a", "b"}},
               {"nil", nullptr},
               {"took", std::chrono::milliseconds(1500)}}};
  EXPECT_EQ(Plain(entry), "  INFO m" + std::string(39, ' ') +
                              " bytes=DEAD empty= error=boom flag=true float=868.1"
                              " id=5-0000000000000000-0000000000000000-00000000 list=[a b] nil=<nil>"
                              " took=1.5s\n");
}

TEST(Handler, ColouredLine) {
  std::ostringstream out;
  Handler handler(out, true);
  handler.HandleLog({Level::Warn, "careful", {{"AppID", "test"}}});
  // The blanks that right-align the level lie inside the colour, while the message padding lies
  // outside it: "careful" has 7 characters, so 33 blanks follow.
  EXPECT_EQ(out.str(), "\x1b[33m  WARN\x1b[0m careful" + std::string(33, ' ') +
                           " \x1b[33mAppID\x1b[0m=test\n");
  // Empties the stream so that the next comparison sees the second line alone.
  out.str("");
  handler.HandleLog({Level::Debug, "", {}});
  EXPECT_EQ(out.str(), "\x1b[90m DEBUG\x1b[0m " + std::string(40, ' ') + "\n");
}

TEST(Handler, ColourDecision) {
  struct Case {
    std::map<std::string, std::string> env;
    bool want;
  };
  // An empty COLORTERM counts as unset and leaves the choice to TERM. "XTERM" gives no colour
  // because the search is case-sensitive, and a non-empty COLORTERM wins even over a TERM without
  // a match.
  const std::vector<Case> cases = {
      {{}, false},
      {{{"COLORTERM", "truecolor"}}, true},
      {{{"COLORTERM", ""}, {"TERM", "xterm-256color"}}, true},
      {{{"TERM", "screen-color"}}, true},
      {{{"TERM", "vt100"}}, false},
      {{{"TERM", "XTERM"}}, false},
      {{{"COLORTERM", "1"}, {"TERM", "dumb"}}, true},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(Handler::New(out, Env(c.env))->UseColor(), c.want);
  }
}

// A console whose writes fail while `broken` is set.
class FlakyConsole : public std::streambuf {
 public:
  bool broken = false;
  std::string written;

 protected:
  // Reporting fewer characters than asked makes ostream::write mark the stream as bad.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (broken) return 0;
    written.append(s, static_cast<size_t>(n));
    return n;
  }
  // Without a put area each single character written ends up here; returning eof reports the
  // failure.
  int_type overflow(int_type c) override {
    if (broken || c == traits_type::eof()) return traits_type::eof();
    written.push_back(static_cast<char>(c));
    return c;
  }
};

TEST(Handler, WriteErrorsAreIgnoredAndLoggingGoesOn) {
  FlakyConsole console;
  std::ostream out(&console);
  Handler handler(out, false);
  console.broken = true;
  handler.HandleLog({Level::Info, "lost", {}});
  // Confirms that the first write did fail, so the next line really tests the recovery.
  EXPECT_TRUE(out.fail());
  console.broken = false;
  handler.HandleLog({Level::Info, "kept", {}});
  EXPECT_EQ(console.written, "  INFO kept" + std::string(36, ' ') + "\n");
}

TEST(Handler, LinesOfThreadsNeverInterleave) {
  std::ostringstream out;
  auto handler = std::make_shared<Handler>(out, false);
  log::Logger logger = log::Wrap(handler, Level::Debug);
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    // t is captured by value because the loop goes on changing it; logger can be a reference since
    // every thread is joined before it goes out of scope.
    threads.emplace_back([&logger, t] {
      auto mine = logger->WithField("thread", t);
      for (int i = 0; i < kLines; i++) mine->Info(std::string(50, static_cast<char>('a' + t)));
    });
  }
  for (auto& t : threads) t.join();
  std::istringstream lines(out.str());
  int count = 0;
  for (std::string line; std::getline(lines, line); count++) {
    // "  INFO " takes 7 characters, the message 50 with no padding, and " thread=" plus one digit
    // 9. The sum holds only while thread numbers have a single digit.
    ASSERT_EQ(line.size(), 7u + 50u + 9u) << line;
    // The first message character tells which thread wrote the line: 'c' - 'a' gives thread 2. A
    // mixed line would not match the text rebuilt from it.
    char c = line[7];
    EXPECT_EQ(line, "  INFO " + std::string(50, c) + " thread=" + std::to_string(c - 'a'));
  }
  EXPECT_EQ(count, kThreads * kLines);
}

// The leveled logger on a console handler, as the tool builds it.
int g_exit_status = -1;

TEST(Handler, FatalWritesItsLineThenExits) {
  std::ostringstream out;
  auto logger = log::Wrap(std::make_shared<Handler>(out, false), Level::Info);
  // The hook is a plain function pointer, so the lambda cannot capture and stores the status in a
  // global.
  log::Leveled::SetExitFunc([](int status) { g_exit_status = status; });
  logger->WithError(errors::New("no such file"))->Fatal("Could not read config");
  // Null brings back process::Exit, which the next test depends on.
  log::Leveled::SetExitFunc(nullptr);
  EXPECT_EQ(g_exit_status, 1);
  EXPECT_EQ(out.str(), " FATAL Could not read config" + std::string(19, ' ') + " error=no such file\n");
}

TEST(Handler, FatalExitsTheProcessWithStatusOne) {
  // EXPECT_EXIT runs the block in a child process, so the real exit ends only that child, and the
  // pattern is searched for in its standard error.
  EXPECT_EXIT(
      {
        auto logger = log::Wrap(std::make_shared<Handler>(std::cerr, false), Level::Error);
        logger->Fatalf("bad %d", 7);
      },
      ::testing::ExitedWithCode(1), "FATAL bad 7");
}

}  // namespace
}  // namespace vyn::cli
