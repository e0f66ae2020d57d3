/*
 * Carries log calls from any logger to a single handler. The With operations of Leveled produce an
 * EntryLogger, which keeps its own fields and a shared pointer back to the Leveled; its calls
 * return to Leveled::Log, where the threshold, the handler and the exit after a fatal entry are
 * dealt with. A threshold change therefore reaches loggers derived earlier. The default logger and
 * the exit hook are state of the whole process.
 */
#include "common/log/log.h"

#include "utils/process/exit.h"

#include "utils/errors/place.h"

namespace vyn::log {
namespace {

// The fields WithError adds: "error", and "source" for an error that records
// the place where it was wrapped.
Fields ErrorFields(const errors::Error& err) {
  Fields fields{{"error", err.Text()}};
  if (std::optional<errors::Place> place = errors::PlaceOf(err)) fields.insert_or_assign("source", place->String());
  return fields;
}

// Has no state, so the With operations drop their arguments and hand back the one shared instance.
class NoopLogger final : public Interface {
 public:
  void Debug(std::string_view) override {}
  void Error(std::string_view) override {}
  void Fatal(std::string_view) override {}
  void Info(std::string_view) override {}
  void Warn(std::string_view) override {}
  Logger WithError(const errors::Error&) const override { return Noop(); }
  Logger WithField(std::string, format::Arg) const override { return Noop(); }
  Logger WithFields(Fields) const override { return Noop(); }
};

// An entry of a leveled logger: the logger and the fields collected so far.
class EntryLogger final : public Interface {
 public:
  EntryLogger(std::shared_ptr<Leveled> logger, Fields fields)
      : logger_(std::move(logger)), fields_(std::move(fields)) {}

  void Debug(std::string_view m) override { logger_->Log(Level::Debug, m, fields_); }
  void Error(std::string_view m) override { logger_->Log(Level::Error, m, fields_); }
  void Fatal(std::string_view m) override { logger_->Log(Level::Fatal, m, fields_); }
  void Info(std::string_view m) override { logger_->Log(Level::Info, m, fields_); }
  void Warn(std::string_view m) override { logger_->Log(Level::Warn, m, fields_); }

  Logger WithError(const errors::Error& err) const override { return WithFields(ErrorFields(err)); }
  Logger WithField(std::string name, format::Arg value) const override {
    // Works on a copy, because other holders of this logger must not see the new field.
    Fields f = fields_;
    f.insert_or_assign(std::move(name), std::move(value));
    return std::make_shared<EntryLogger>(logger_, std::move(f));
  }
  Logger WithFields(Fields more) const override {
    Fields f = fields_;
    // Overwrites on a repeated name: AppID=test followed by AppID=other leaves "other". A plain
    // insert would keep the older value.
    for (auto& [k, v] : more) f.insert_or_assign(k, v);
    return std::make_shared<EntryLogger>(logger_, std::move(f));
  }

 private:
  std::shared_ptr<Leveled> logger_;
  Fields fields_;
};

// A function-local static is built on first use, so code that logs during static initialisation
// finds it ready. The reference lets Set replace the stored pointer.
Logger& DefaultLogger() {
  static Logger logger = Noop();
  return logger;
}

std::atomic<Leveled::ExitFunc> g_exit{&process::Exit};

}  // namespace

// Each call returns the same instance, so a logger can be compared with Noop() by pointer.
Logger Noop() {
  static const Logger noop = std::make_shared<NoopLogger>();
  return noop;
}

Logger Get() { return DefaultLogger(); }
// Null is turned into the no-op logger, so callers of Get() can use the result without a null
// check.
void Set(Logger logger) { DefaultLogger() = logger ? std::move(logger) : Noop(); }

// The match is exact and case-sensitive: "INFO" is an error, not Level::Info.
Result<Level> ParseLevel(std::string_view name) {
  if (name == "debug") return Level::Debug;
  if (name == "info") return Level::Info;
  if (name == "warn" || name == "warning") return Level::Warn;
  if (name == "error") return Level::Error;
  if (name == "fatal") return Level::Fatal;
  return errors::New("invalid log level: " + std::string(name));
}

Leveled::Leveled(std::shared_ptr<Handler> handler, Level threshold)
    : handler_(std::move(handler)), threshold_(static_cast<int>(threshold)) {}

void Leveled::SetLevel(Level level) { threshold_ = static_cast<int>(level); }
Level Leveled::level() const { return static_cast<Level>(threshold_.load()); }

void Leveled::MustParseLevel(std::string_view name) {
  Result<Level> level = ParseLevel(name);
  if (!level.ok()) {
    // Goes through the normal fatal path, so the line reaches the handler before the exit hook
    // runs. If the hook returns, the return below keeps the old threshold and avoids reading a
    // level that was not parsed.
    WithError(level.error())->WithField("level", std::string(name))->Fatal("Could not parse log level");
    return;
  }
  SetLevel(*level);
}

void Leveled::SetExitFunc(ExitFunc f) { g_exit = f ? f : &process::Exit; }

void Leveled::Log(Level level, std::string_view message, const Fields& fields) {
  // Levels compare as numbers: with the threshold at Warn (2), Info (1) is skipped and Error (3)
  // passes. A null handler drops the entry.
  if (static_cast<int>(level) >= threshold_.load() && handler_) {
    Entry entry{level, std::string(message), fields};
    handler_->HandleLog(entry);
  }
  // Stands outside the check above, so a fatal call reaches the hook even without a handler. It
  // comes last so that the handler has finished with the entry.
  if (level == Level::Fatal) g_exit.load()(1);
}

void Leveled::Debug(std::string_view m) { Log(Level::Debug, m, {}); }
void Leveled::Error(std::string_view m) { Log(Level::Error, m, {}); }
void Leveled::Fatal(std::string_view m) { Log(Level::Fatal, m, {}); }
void Leveled::Info(std::string_view m) { Log(Level::Info, m, {}); }
void Leveled::Warn(std::string_view m) { Log(Level::Warn, m, {}); }

Logger Leveled::WithError(const errors::Error& err) const { return WithFields(ErrorFields(err)); }
Logger Leveled::WithField(std::string name, format::Arg value) const {
  Fields f;
  f.insert_or_assign(std::move(name), std::move(value));
  return WithFields(std::move(f));
}
Logger Leveled::WithFields(Fields fields) const {
  // shared_from_this needs an owning shared_ptr, as Wrap creates; on a Leveled without one it
  // throws std::bad_weak_ptr. It yields a pointer to const here, and the cast is needed because
  // Log is not const.
  auto self = std::const_pointer_cast<Leveled>(shared_from_this());
  return std::make_shared<EntryLogger>(std::move(self), std::move(fields));
}

Logger NewEntry(std::shared_ptr<Leveled> logger, Fields fields) {
  return std::make_shared<EntryLogger>(std::move(logger), std::move(fields));
}

std::shared_ptr<Leveled> Wrap(std::shared_ptr<Handler> handler, Level threshold) {
  return std::make_shared<Leveled>(std::move(handler), threshold);
}

void Fatal(const Logger& logger, std::string_view message, const errors::Error& err) {
  // A local pointer, so that adding the error below rebinds this one and leaves the caller's
  // logger as it was.
  Logger to = logger ? logger : Get();
  if (err) to = to->WithError(err);
  to->Fatal(message);
  // A logger whose Fatal returns (the no-op logger, a test's recorder) must
  // still not let the run go on.
  process::Exit(1);
}

}  // namespace vyn::log
