// Routes the gRPC runtime's own log output into the tool's logger, at Debug
// level, so that it shows only when debugging is on.
//
//   grpclog::SetLogger(grpclog::Wrap(logger));   // root command, once
//
// `Wrapper` offers the runtime-logger operations (Print, Printf, Println,
// Fatal, Fatalf, Fatalln) and, by forwarding, the whole `log::Interface`.
#pragma once

#include <initializer_list>
#include <memory>
#include <string_view>

#include "common/log/log.h"

namespace vyn::grpclog {

class Wrapper final : public log::Interface {
 public:
  explicit Wrapper(log::Logger logger) : logger_(std::move(logger)) {}

  // Debug of the values concatenated (a blank only between two adjacent
  // operands that are both not text); Println adds nothing of its own.
  void Print(std::initializer_list<format::Arg> values);
  void Println(std::initializer_list<format::Arg> values);
  template <class... A>
  void Printf(std::string_view f, const A&... a) {
    logger_->Debugf(f, a...);
  }
  // Fatal of the values concatenated the same way.
  void Fatal(std::initializer_list<format::Arg> values);
  void Fatalln(std::initializer_list<format::Arg> values);

  void Debug(std::string_view m) override { logger_->Debug(m); }
  void Error(std::string_view m) override { logger_->Error(m); }
  void Fatal(std::string_view m) override { logger_->Fatal(m); }
  void Info(std::string_view m) override { logger_->Info(m); }
  void Warn(std::string_view m) override { logger_->Warn(m); }
  log::Logger WithError(const errors::Error& err) const override { return logger_->WithError(err); }
  log::Logger WithField(std::string name, format::Arg value) const override {
    return logger_->WithField(std::move(name), std::move(value));
  }
  log::Logger WithFields(log::Fields fields) const override { return logger_->WithFields(std::move(fields)); }

 private:
  log::Logger logger_;
};

std::shared_ptr<Wrapper> Wrap(log::Logger logger);

// Installs `wrapper` as the runtime's logger: every message the runtime logs
// (info, warning and error) goes to its Print. Null drops them. Thread-safe.
void SetLogger(std::shared_ptr<Wrapper> wrapper);

}  // namespace vyn::grpclog
