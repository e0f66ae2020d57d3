// Test helper: a leveled logger that keeps its entries as text lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/log/log.h"

namespace vyn::testing {

// A leveled logger whose entries are kept as "LEVEL message key=value ..."
// lines; a fatal entry does not end the test.
class CapturedLog {
 public:
  CapturedLog();
  ~CapturedLog();
  log::Interface& logger() { return *logger_; }
  std::vector<std::string> lines() const;
  bool fatal() const;

 private:
  struct Handler;
  std::shared_ptr<Handler> handler_;
  std::shared_ptr<log::Leveled> logger_;
};

}  // namespace vyn::testing
