/*
 * Checks the recorder through a Debug-level logger that writes into it: what its queries give back
 * for lines with and without fields, and waiting for a line from another thread.
 */
#include "common/log/logtest/recorder.h"

#include <gtest/gtest.h>

#include <thread>

namespace vyn::logtest {
namespace {

TEST(Recorder, KeepsEntriesAsLinesAndTheFirstFatal) {
  // Held for the whole test, since the two Fatal lines below would otherwise end the process
  // before anything is compared.
  FatalKeepsRunning keep;
  RecordingLogger log;
  // The fields go in as b, a and are expected back as a, b.
  log.logger->WithFields({{"b", 2}, {"a", "x"}})->Info("Connected");
  log.logger->Debug("Connecting again");
  log.logger->WithField("error", "refused")->Fatal("Could not connect");
  log.logger->Fatal("later");
  EXPECT_EQ(log.recorder->Lines(), (std::vector<std::string>{"INFO Connected a=x b=2", "DEBUG Connecting again",
                                                              "FATAL Could not connect error=refused",
                                                              "FATAL later"}));
  EXPECT_EQ(log.recorder->Fatal(), "Could not connect error=refused");
  EXPECT_EQ(log.recorder->Messages("Conn"), (std::vector<std::string>{"Connected", "Connecting again"}));
  ASSERT_EQ(log.recorder->WithMessage("Connected").size(), 1u);
  EXPECT_EQ(Recorder::Field(log.recorder->WithMessage("Connected")[0], "b"), "2");
  EXPECT_EQ(Recorder::Field(log.recorder->WithMessage("Connected")[0], "c"), "<absent>");
}

TEST(Recorder, WaitsForALineOfAnotherThread) {
  RecordingLogger log;
  // Nothing orders this write against the WaitFor below, so the wait has to succeed whether the
  // entry is already there or comes later.
  std::thread writer([&] { log.logger->Info("ready"); });
  EXPECT_TRUE(log.recorder->WaitFor("ready"));
  writer.join();
  // The zero timeout keeps the failing case from holding up the test.
  EXPECT_FALSE(log.recorder->WaitFor("never", 1, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace vyn::logtest
