// A log handler for tests that keeps every entry, and a leveled logger at
// Debug level on it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "common/log/log.h"

namespace vyn::grpctest {

class Recorder : public log::Handler {
 public:
  void HandleLog(const log::Entry& entry) override;
  std::vector<log::Entry> Entries() const;
  // The entries with this message.
  std::vector<log::Entry> WithMessage(const std::string& message) const;
  // The messages in order.
  std::vector<std::string> Messages() const;
  // The rendered value of field `name` of `entry`, or "<absent>".
  static std::string Field(const log::Entry& entry, const std::string& name);

 private:
  mutable std::mutex mu_;
  std::vector<log::Entry> entries_;
};

struct RecordingLogger {
  std::shared_ptr<Recorder> recorder;
  log::Logger logger;
};
RecordingLogger NewRecordingLogger();

}  // namespace vyn::grpctest
