/*
 * Checks the sandbox itself with ordinary system programs in place of vynctl. Small shell scripts,
 * cat and sleep make the environment, the streams, the terminal and the time-out visible in the
 * run's result, and a last group covers the file helpers and the vynctl path.
 */
#include "testing/harness/harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vyn::testing {
namespace {

using ::testing::HasSubstr;

TEST(Sandbox, RunsWithItsOwnEnvironmentAndCapturesBothStreams) {
  Sandbox box;
  // EXTRA is added and TERM removed, so the last field of the echoed line is empty.
  auto r = box.RunProgram("/bin/sh", {"-c", "echo \"$HOME|$XDG_DATA_HOME|${EXTRA}|${TERM}\"; echo err >&2; exit 3"},
                          {.env = {{"EXTRA", "x"}, {"TERM", std::nullopt}}});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, box.Home().string() + "|" + box.DataHome().string() + "|x|\n");
  EXPECT_EQ(r.err, "err\n");
}

TEST(Sandbox, FeedsStandardInputAndClosesIt) {
  Sandbox box;
  // The text has no final newline, to show that nothing is added; cat ends only because its input
  // is closed.
  auto r = box.RunProgram("/bin/cat", {}, {.stdin_text = "line one\nline two"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "line one\nline two");
}

TEST(Sandbox, GivesATerminalWhenAsked) {
  Sandbox box;
  auto r = box.RunProgram("/bin/sh", {"-c", "test -t 0 && echo tty; read a; echo \"got $a\""},
                          {.stdin_text = "hello\n", .terminal = true});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "tty\ngot hello\n");
  EXPECT_THAT(r.terminal, HasSubstr("hello"));  // the terminal's echo
}

TEST(Sandbox, SendsStandardOutputElsewhereWhenAsked) {
  Sandbox box;
  // Ignoring SIGPIPE makes a lost reader a failed echo with status 1 instead of a killed shell.
  // The status goes to standard error, which is still captured.
  const std::string script = "trap '' PIPE; echo hi 2>/dev/null; echo \"rc=$?\" >&2";
  auto captured = box.RunProgram("/bin/sh", {"-c", script});
  EXPECT_EQ(captured.out, "hi\n");
  EXPECT_EQ(captured.err, "rc=0\n");
  for (const LostStdout& lost : LostStdoutCases()) {
    SCOPED_TRACE(lost.name);
    auto r = box.RunProgram("/bin/sh", {"-c", script}, lost.options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "rc=1\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(Sandbox, KillsARunThatOutlivesItsTimeout) {
  Sandbox box;
  // The sleep far exceeds the 200 ms limit, so only the kill can end it.
  auto r = box.RunProgram("/bin/sleep", {"30"}, {.timeout = std::chrono::milliseconds(200)});
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.status, 128 + 9);
}

TEST(Sandbox, WritesAndInspectsFiles) {
  Sandbox box;
  box.WriteFile("data/vynctl/app", "id: test\n", 0600);
  // The relative path and DataDir() must name the same file.
  EXPECT_TRUE(box.Exists(box.DataDir() / "app"));
  EXPECT_EQ(box.ReadFile("data/vynctl/app"), "id: test\n");
  EXPECT_EQ(box.Mode("data/vynctl/app"), 0600);
  EXPECT_EQ(box.Mode("missing"), -1);
}

TEST(Sandbox, KnowsWhereVynctlIs) { EXPECT_THAT(VynctlPath(), HasSubstr("vynctl")); }

}  // namespace
}  // namespace vyn::testing
