/*
 * Checks both ways into the wrapper: messages the gRPC runtime logs through gpr_log, and direct
 * calls on a Wrapper. A recording logger sits behind each, and the tests read its entries in the
 * order they were logged. The runtime's logger and the exit function outlast a single test, so
 * each test passes null to them once done.
 */
#include "common/grpc/grpclog/grpclog.h"

#include <grpc/support/log.h>
#include <gtest/gtest.h>

#include "common/grpc/grpctest/recorder.h"

namespace vyn::grpclog {
namespace {

TEST(GRPCLog, RuntimeMessagesAppearAtDebugLevel) {
  auto rec = grpctest::NewRecordingLogger();
  SetLogger(Wrap(rec.logger));
  gpr_log(GPR_ERROR, "handshake failed: %s", "wrong version number");
  // Arrives only if GRPC_VERBOSITY is unset or admits info, as SetLogger leaves a chosen verbosity
  // alone.
  gpr_log(GPR_INFO, "channel created");
  SetLogger(nullptr);
  gpr_log(GPR_ERROR, "dropped");
  auto entries = rec.recorder->Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].level, log::Level::Debug);
  EXPECT_EQ(entries[0].message, "handshake failed: wrong version number");
  EXPECT_EQ(entries[1].message, "channel created");
}

// Starts at -1 so that 1 proves the replacement exit function ran; at namespace scope the
// captureless lambda can write it.
int g_exit_status = -1;

TEST(GRPCLog, WrapperOperations) {
  auto rec = grpctest::NewRecordingLogger();
  auto w = Wrap(rec.logger);
  w->Print({"a", 1, 2, "b", 3});
  w->Println({"x", "y"});
  w->Printf("%s=%d", "n", 5);
  log::Leveled::SetExitFunc([](int status) { g_exit_status = status; });
  w->Fatal({"bad ", 7});
  w->Fatalf("code %d", 9);
  log::Leveled::SetExitFunc(nullptr);
  w->WithField("k", "v")->Info("forwarded");

  auto entries = rec.recorder->Entries();
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].message, "a1 2b3");
  EXPECT_EQ(entries[1].message, "xy");
  EXPECT_EQ(entries[2].message, "n=5");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entries[i].level, log::Level::Debug);
  EXPECT_EQ(entries[3].level, log::Level::Fatal);
  EXPECT_EQ(entries[3].message, "bad 7");
  EXPECT_EQ(entries[4].message, "code 9");
  EXPECT_EQ(g_exit_status, 1);
  EXPECT_EQ(entries[5].level, log::Level::Info);
  EXPECT_EQ(grpctest::Recorder::Field(entries[5], "k"), "v");
}

}  // namespace
}  // namespace vyn::grpclog
