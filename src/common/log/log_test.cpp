/*
 * Tests the leveled logger, the default logger and the free function Fatal. The LeveledTest cases
 * send entries to a recording handler and replace the exit hook, so a fatal call returns and its
 * effects can be checked. The death tests keep the real exit and run in a child process, where
 * exit status and standard error are compared. Both groups share the static exit hook, so the
 * fixture must restore it after each test.
 */
#include "common/log/log.h"

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

#include "utils/errors/place.h"

namespace vyn::log {
namespace {

// Keeps every entry handed over, with its fields rendered.
class Recorder : public Handler {
 public:
  // Fields are stored as rendered text so that the tests can compare them with plain string maps.
  struct Line {
    Level level;
    std::string message;
    std::map<std::string, std::string> fields;
  };
  std::vector<Line> lines;

  void HandleLog(const Entry& entry) override {
    Line line{entry.level, entry.message, {}};
    for (const auto& [name, value] : entry.fields) line.fields[name] = format::Render(value);
    lines.push_back(std::move(line));
  }
};

// The exit hook is a function pointer that cannot capture, so it reports through these globals.
int g_exits = 0;
int g_last_status = -1;

class LeveledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter outlives a single test and has to start again from zero.
    g_exits = 0;
    Leveled::SetExitFunc([](int status) {
      g_exits++;
      g_last_status = status;
    });
  }
  // Without this the hook would stay in place for the death tests, which need the real process
  // exit.
  void TearDown() override { Leveled::SetExitFunc(nullptr); }

  // Must be declared before logger: members are initialised in declaration order, and logger is
  // built from it.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<Leveled> logger = Wrap(recorder, Level::Info);
};

TEST_F(LeveledTest, WithOperationsReturnNewLoggers) {
  Logger with = logger->WithField("AppID", "test");
  // AppID is set a second time here, to check which of the two values survives.
  Logger more = with->WithFields({{"DevID", "dev"}, {"AppID", "other"}});
  logger->Info("plain");
  with->Info("one");
  more->WithError(errors::New("boom"))->Warn("three");
  // Logs through the earlier logger again, after others were derived from it; its entry must still
  // have one field.
  with->Info("one again");

  ASSERT_EQ(recorder->lines.size(), 4u);
  EXPECT_TRUE(recorder->lines[0].fields.empty());
  EXPECT_EQ(recorder->lines[1].fields, (std::map<std::string, std::string>{{"AppID", "test"}}));
  // The value set last wins.
  EXPECT_EQ(recorder->lines[2].fields, (std::map<std::string, std::string>{
                                           {"AppID", "other"}, {"DevID", "dev"}, {"error", "boom"}}));
  EXPECT_EQ(recorder->lines[2].level, Level::Warn);
  EXPECT_EQ(recorder->lines[3].fields.size(), 1u);
}

TEST_F(LeveledTest, ErrorsThatRecordTheirPlaceAddTheSourceField) {
  errors::Error placed = errors::WrapHere(errors::NewErrNotFound("Device"), "Could not get device from Handler");
  // Read from the error and not spelled out, because the recorded line number moves with every
  // edit above it.
  const std::string source = errors::PlaceOf(placed)->String();
  logger->WithError(placed)->Warn("entry");
  // The outer wrap adds text only; the place has to be found in the error it wraps.
  logger->WithField("AppID", "test")->WithError(errors::Wrap(placed, "outer"))->Warn("entry");
  // Nothing in this chain records a place, so the entry must have "error" but no "source".
  logger->WithError(errors::Wrap(errors::New("boom"), "plain"))->Warn("entry");

  ASSERT_EQ(recorder->lines.size(), 3u);
  EXPECT_EQ(recorder->lines[0].fields, (std::map<std::string, std::string>{
                                           {"error", "Could not get device from Handler: Device not found"},
                                           {"source", source}}));
  EXPECT_EQ(recorder->lines[1].fields.at("source"), source);
  EXPECT_EQ(recorder->lines[2].fields, (std::map<std::string, std::string>{{"error", "plain: boom"}}));
  // rfind with position 0 tests for a prefix: it can match only at the very start.
  EXPECT_EQ(source.rfind("vyn::log::", 0), 0u) << source;
  EXPECT_NE(source.find(": src/common/log/log_test.cpp:"), std::string::npos) << source;
}

TEST_F(LeveledTest, ThresholdSkipsLowerLevels) {
  logger->Debug("hidden");
  logger->Debugf("hidden %d", 1);
  logger->Infof("shown %s %d", "a", 2);
  // Takes effect for the logger derived on the next line too, since that one refers to the same
  // Leveled.
  logger->SetLevel(Level::Debug);
  logger->WithField("k", 1)->Debug("now shown");
  logger->SetLevel(Level::Error);
  logger->Warn("hidden");
  logger->Errorf("err %v", errors::New("x"));
  // Of the six calls three pass: the Infof at Info, the Debug after lowering the threshold, and
  // the Errorf at Error.
  ASSERT_EQ(recorder->lines.size(), 3u);
  EXPECT_EQ(recorder->lines[0].message, "shown a 2");
  EXPECT_EQ(recorder->lines[1].message, "now shown");
  EXPECT_EQ(recorder->lines[2].message, "err x");
}

TEST_F(LeveledTest, FatalHandsOverThenExitsOne) {
  // The highest threshold still lets a fatal entry through, because an equal level passes.
  logger->SetLevel(Level::Fatal);
  logger->WithField("a", 1)->Fatalf("gone %d", 1);
  ASSERT_EQ(recorder->lines.size(), 1u);
  EXPECT_EQ(recorder->lines[0].level, Level::Fatal);
  EXPECT_EQ(recorder->lines[0].message, "gone 1");
  EXPECT_EQ(g_exits, 1);
  EXPECT_EQ(g_last_status, 1);
}

TEST_F(LeveledTest, MustParseLevel) {
  const std::vector<std::pair<std::string, Level>> names = {
      {"debug", Level::Debug}, {"info", Level::Info},   {"warn", Level::Warn},
      {"warning", Level::Warn}, {"error", Level::Error}, {"fatal", Level::Fatal}};
  for (const auto& [name, level] : names) {
    logger->MustParseLevel(name);
    EXPECT_EQ(logger->level(), level) << name;
  }
  EXPECT_EQ(g_exits, 0);

  // The loop ended with the threshold at Fatal. Starting from Info lets the last check show that
  // an unknown name changes nothing.
  logger->SetLevel(Level::Info);
  logger->MustParseLevel("loud");
  // The replaced hook returns, so MustParseLevel comes back here after handing over its fatal
  // line.
  EXPECT_EQ(g_exits, 1);
  ASSERT_EQ(recorder->lines.size(), 1u);
  EXPECT_EQ(recorder->lines[0].message, "Could not parse log level");
  EXPECT_EQ(recorder->lines[0].fields.at("level"), "loud");
  EXPECT_EQ(recorder->lines[0].fields.count("error"), 1u);
  EXPECT_EQ(logger->level(), Level::Info);
}

TEST_F(LeveledTest, DefaultLoggerDropsEverythingUntilSet) {
  // Compares pointers, so it holds only while no earlier test in the process has left another
  // default logger behind.
  ASSERT_EQ(Get(), Noop());
  Get()->WithField("a", 1)->WithError(errors::New("x"))->Fatal("dropped");
  Get()->Fatalf("dropped %d", 2);
  // Neither fatal call on the no-op logger reached the exit hook.
  EXPECT_EQ(g_exits, 0);

  Set(logger);
  Get()->Info("kept");
  // Puts the no-op logger back, so the default no longer refers to this fixture's logger once the
  // test ends.
  Set(nullptr);
  EXPECT_EQ(Get(), Noop());
  ASSERT_EQ(recorder->lines.size(), 1u);
  EXPECT_EQ(recorder->lines[0].message, "kept");
}

// A handler that writes the entry to standard error without flushing it.
class BufferedStderr : public Handler {
 public:
  void HandleLog(const Entry& entry) override {
    // std::cerr normally flushes after each output operation. With unitbuf off the stream stops
    // doing so, which leaves the flush to the exit path under test.
    std::cerr.unsetf(std::ios::unitbuf);
    std::cerr << "FATAL " << entry.message;
    for (const auto& [name, value] : entry.fields) std::cerr << " " << name << "=" << format::Render(value);
  }
};

TEST(FatalDeathTest, FatalLineOfTheLeveledLoggerIsFlushedAndEndsWithOne) {
  EXPECT_EXIT(Wrap(std::make_shared<BufferedStderr>())->WithError(errors::New("refused"))->Fatal("Could not connect"),
              ::testing::ExitedWithCode(1), "FATAL Could not connect error=refused");
}

TEST(FatalDeathTest, EndsTheRunAlsoWhenTheLoggersFatalReturns) {
  // The no-op logger's Fatal returns; the run must end all the same.
  EXPECT_EXIT(Fatal(Noop(), "Could not connect", errors::New("refused")), ::testing::ExitedWithCode(1), "");
  // A null logger stands for the default one, which is the no-op logger here, so the exit has to
  // come from the free function itself.
  EXPECT_EXIT(Fatal(nullptr, "no logger at all"), ::testing::ExitedWithCode(1), "");
}

TEST(FatalDeathTest, AttachesTheErrorOnlyWhenThereIsOne) {
  auto logger = Wrap(std::make_shared<BufferedStderr>());
  EXPECT_EXIT(Fatal(logger, "Could not connect", errors::New("refused")), ::testing::ExitedWithCode(1),
              "^FATAL Could not connect error=refused$");
  // The anchors matter: with $ right after the message, an added " error=" field would make the
  // match fail.
  EXPECT_EXIT(Fatal(logger, "Gateway token was empty"), ::testing::ExitedWithCode(1), "^FATAL Gateway token was empty$");
}

}  // namespace
}  // namespace vyn::log
