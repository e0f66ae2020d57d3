// Tests only: the log handler that keeps every entry a logger writes, for
// tests to look at; safe to write from several threads, and a test may wait
// for an entry that another thread writes.
//
//   logtest::RecordingLogger log;              // a Debug-level logger on a recorder
//   Connect(log.logger);
//   EXPECT_EQ(log.recorder->Messages("Connected"), ...);
//   EXPECT_EQ(log.recorder->Lines()[0], "INFO Connected broker=m:1883");
//
// A fatal line of a leveled logger ends the process; a test that wants to
// see what the code does after one holds a `FatalKeepsRunning`.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/log/log.h"

namespace vyn::logtest {

class Recorder : public log::Handler {
 public:
  void HandleLog(const log::Entry& entry) override;

  std::vector<log::Entry> Entries() const;
  // The entries with exactly this message.
  std::vector<log::Entry> WithMessage(const std::string& message) const;
  // The messages that start with `prefix`, in order.
  std::vector<std::string> Messages(const std::string& prefix = "") const;
  // Every entry as "LEVEL message name=value ...", fields in name order.
  std::vector<std::string> Lines() const;
  // The first fatal entry as "message name=value ..."; empty when none.
  std::string Fatal() const;
  // Waits until `n` messages start with `prefix`; false when they did not
  // within `timeout`.
  bool WaitFor(const std::string& prefix, size_t n = 1,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // The rendered value of field `name` of `entry`, or "<absent>".
  static std::string Field(const log::Entry& entry, const std::string& name);

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<log::Entry> entries_;
};

// A recorder and a leveled logger at Debug writing into it.
struct RecordingLogger {
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  log::Logger logger = log::Wrap(recorder, log::Level::Debug);
};

// While one lives, a fatal line of a leveled logger does not end the
// process (it returns like any other line).
class FatalKeepsRunning {
 public:
  FatalKeepsRunning();
  ~FatalKeepsRunning();
  FatalKeepsRunning(const FatalKeepsRunning&) = delete;
  FatalKeepsRunning& operator=(const FatalKeepsRunning&) = delete;
};

}  // namespace vyn::logtest
