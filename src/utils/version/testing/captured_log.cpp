/*
 * Collects log entries as text for tests to read back, with one mutex guarding what the logging
 * side writes and the accessors copy out. While an instance lives, the static exit function of the
 * logger does nothing.
 */
#include "utils/version/testing/captured_log.h"

#include <mutex>

#include "common/format/format.h"

namespace vyn::testing {

struct CapturedLog::Handler : log::Handler {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
  bool fatal = false;
  void HandleLog(const log::Entry& entry) override {
    static constexpr const char* kLevels[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    // The numeric level indexes `kLevels`, so the table must keep the order of `log::Level`,
    // starting at zero.
    std::string line = std::string(kLevels[int(entry.level)]) + " " + entry.message;
    for (const auto& [name, value] : entry.fields) line += " " + name + "=" + format::Render(value);
    std::lock_guard lock(mutex);
    lines.push_back(line);
    fatal = fatal || entry.level == log::Level::Fatal;
  }
};

CapturedLog::CapturedLog()
    : handler_(std::make_shared<Handler>()), logger_(log::Wrap(handler_, log::Level::Debug)) {
  log::Leveled::SetExitFunc([](int) {});
}

CapturedLog::~CapturedLog() { log::Leveled::SetExitFunc(nullptr); }

std::vector<std::string> CapturedLog::lines() const {
  std::lock_guard lock(handler_->mutex);
  return handler_->lines;
}

bool CapturedLog::fatal() const {
  std::lock_guard lock(handler_->mutex);
  return handler_->fatal;
}

}  // namespace vyn::testing
