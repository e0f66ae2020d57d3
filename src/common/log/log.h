// The logger every part of vynctl logs through.
//
// `Interface` is a small abstract structured logger; the With operations never
// change the logger they are called on but return a new one that carries the
// extra fields as well. `Get()` is the process-wide default logger: it drops
// everything (Fatal included, which then does not end the process) until the
// root command installs the console logger with `Set`.
//
//   log::Get()->WithField("AppID", id)->WithError(err)->Fatal("Could not get application");
//
// `Leveled` is the tool's leveled logger: a threshold and one output
// `Handler` (the console handler of common/handlers/cli). Its entries collect
// fields; `Fatal` hands the entry to the handler and then ends the process
// with status 1 (utils/process/exit.h).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/format/format.h"
#include "utils/errors/errors.h"
#include "utils/errors/result.h"

namespace vyn::log {

class Interface;
using Logger = std::shared_ptr<Interface>;

// Field name -> value. Values are anything `format::Arg` takes.
using Fields = std::map<std::string, format::Arg>;

class Interface {
 public:
  virtual ~Interface() = default;

  virtual void Debug(std::string_view message) = 0;
  virtual void Error(std::string_view message) = 0;
  virtual void Fatal(std::string_view message) = 0;
  virtual void Info(std::string_view message) = 0;
  virtual void Warn(std::string_view message) = 0;

  template <class... A>
  void Debugf(std::string_view f, const A&... a) { Debug(format::Sprintf(f, a...)); }
  template <class... A>
  void Errorf(std::string_view f, const A&... a) { Error(format::Sprintf(f, a...)); }
  template <class... A>
  void Fatalf(std::string_view f, const A&... a) { Fatal(format::Sprintf(f, a...)); }
  template <class... A>
  void Infof(std::string_view f, const A&... a) { Info(format::Sprintf(f, a...)); }
  template <class... A>
  void Warnf(std::string_view f, const A&... a) { Warn(format::Sprintf(f, a...)); }

  // A new logger with the field "error" holding the error's text and, when
  // the error (or one of its causes) records the place where it was wrapped
  // (errors::WrapHere), the field "source" = "function: file:line".
  virtual Logger WithError(const errors::Error& err) const = 0;
  virtual Logger WithField(std::string name, format::Arg value) const = 0;
  virtual Logger WithFields(Fields fields) const = 0;
};

// A logger that drops everything; its Fatal does not end the process.
Logger Noop();

// The process-wide default logger (a no-op logger until `Set`).
Logger Get();
// Replaces the default logger. Called once, before other threads start.
void Set(Logger logger);

// The one way a step ends the run on a failure: logs the fatal line `message`
// on `logger` (the default logger when it is null), with the error's text as
// the field "error" when there is one, and ends the process with status 1
// through `process::Exit`, also when the logger's Fatal returns.
//
//   if (!conn.ok()) log::Fatal(ctx, "Could not connect to Discovery server", conn.error());
[[noreturn]] void Fatal(const Logger& logger, std::string_view message,
                        const errors::Error& err = errors::Error());

// --- The leveled logger ----------------------------------------------------

enum class Level { Debug = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };

// One finished log entry: its level, message and merged fields (a name set
// more than once keeps the value set last).
struct Entry {
  Level level = Level::Info;
  std::string message;
  Fields fields;
};

// Output of a leveled logger, e.g. the console handler.
class Handler {
 public:
  virtual ~Handler() = default;
  virtual void HandleLog(const Entry& entry) = 0;
};

// Parses "debug", "info", "warn", "warning", "error" or "fatal".
Result<Level> ParseLevel(std::string_view name);

// A leveled logger with one handler and a threshold; entries below the
// threshold are skipped. Thread-safe as long as the handler is.
class Leveled : public Interface, public std::enable_shared_from_this<Leveled> {
 public:
  Leveled(std::shared_ptr<Handler> handler, Level threshold);

  void SetLevel(Level level);
  Level level() const;
  // Sets the threshold from a level name; an unknown name ends the process
  // with the fatal line "Could not parse log level".
  void MustParseLevel(std::string_view name);

  // What a fatal entry does after it was handled; `process::Exit(1)` by
  // default, which flushes the output and ends the process at once.
  // Tests replace it to observe fatal lines without ending the process.
  using ExitFunc = void (*)(int);
  static void SetExitFunc(ExitFunc f);

  void Debug(std::string_view m) override;
  void Error(std::string_view m) override;
  void Fatal(std::string_view m) override;
  void Info(std::string_view m) override;
  void Warn(std::string_view m) override;
  Logger WithError(const errors::Error& err) const override;
  Logger WithField(std::string name, format::Arg value) const override;
  Logger WithFields(Fields fields) const override;

  // Logs one entry with extra fields (used by entries derived from this logger).
  void Log(Level level, std::string_view message, const Fields& fields);

 private:
  std::shared_ptr<Handler> handler_;
  std::atomic<int> threshold_;
};

// The Interface of a logger entry that carries fields.
Logger NewEntry(std::shared_ptr<Leveled> logger, Fields fields);

// Builds a leveled logger on `handler` and returns it as an Interface.
std::shared_ptr<Leveled> Wrap(std::shared_ptr<Handler> handler, Level threshold = Level::Info);

}  // namespace vyn::log
