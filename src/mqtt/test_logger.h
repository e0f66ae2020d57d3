// Test helper: a logger that records every line of the MQTT client (Debug
// and up) and lets a test wait for a line that another thread writes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/log/log.h"

namespace vyn::mqtt::testing {

class LogRecorder : public log::Handler {
 public:
  struct Line {
    log::Level level;
    std::string message;
  };

  void HandleLog(const log::Entry& entry) override {
    std::lock_guard lock(mu_);
    lines_.push_back({entry.level, entry.message});
    cv_.notify_all();
  }

  std::vector<Line> Lines() const {
    std::lock_guard lock(mu_);
    return lines_;
  }
  // The messages that start with `prefix`, in order.
  std::vector<std::string> Messages(const std::string& prefix = "") const {
    std::vector<std::string> out;
    for (const Line& l : Lines()) {
      if (l.message.rfind(prefix, 0) == 0) out.push_back(l.message);
    }
    return out;
  }
  // Waits until `n` messages start with `prefix`; false when they did not in time.
  bool WaitFor(const std::string& prefix, size_t n = 1,
               std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, timeout, [&] {
      size_t count = 0;
      for (const Line& l : lines_) count += l.message.rfind(prefix, 0) == 0;
      return count >= n;
    });
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Line> lines_;
};

// A recorder and the logger that writes into it.
struct RecordingLogger {
  std::shared_ptr<LogRecorder> recorder = std::make_shared<LogRecorder>();
  log::Logger logger = log::Wrap(recorder, log::Level::Debug);
};

}  // namespace vyn::mqtt::testing
