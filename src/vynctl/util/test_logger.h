// Tests only: a logger that records what a run would print, fatal lines
// included, instead of ending the process, so that the code after a fatal
// line (which then goes on with empty values) can be observed.
#pragma once

#include <memory>
#include <string>

#include "common/log/log.h"

namespace vyn::util {

class RecordingLogger : public log::Interface {
 public:
  RecordingLogger() : record_(std::make_shared<std::string>()) {}

  void Debug(std::string_view m) override { Add("DEBUG", m); }
  void Error(std::string_view m) override { Add("ERROR", m); }
  void Info(std::string_view m) override { Add("INFO", m); }
  void Warn(std::string_view m) override { Add("WARN", m); }
  void Fatal(std::string_view m) override {
    Add("FATAL", m);
    if (fatal_->empty()) *fatal_ = std::string(m) + fields_;
  }
  log::Logger WithError(const errors::Error& err) const override {
    return WithField("error", err.Text());
  }
  log::Logger WithField(std::string name, format::Arg value) const override {
    auto l = std::make_shared<RecordingLogger>(*this);
    l->fields_ += " " + name + "=" + format::Render(value);
    return l;
  }
  log::Logger WithFields(log::Fields fields) const override {
    auto l = std::make_shared<RecordingLogger>(*this);
    for (const auto& [k, v] : fields) l->fields_ += " " + k + "=" + format::Render(v);
    return l;
  }

  // Every line, "LEVEL message fields\n".
  const std::string& lines() const { return *record_; }
  // The first fatal line with its fields; empty when there was none.
  const std::string& fatal() const { return *fatal_; }

 private:
  void Add(const char* level, std::string_view m) {
    *record_ += std::string(level) + " " + std::string(m) + fields_ + "\n";
  }
  std::shared_ptr<std::string> record_;
  std::shared_ptr<std::string> fatal_ = std::make_shared<std::string>();
  std::string fields_;
};

}  // namespace vyn::util
