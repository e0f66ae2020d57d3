/*
 * Keeps a copy of each log entry in memory, to be queried or waited for later. HandleLog appends
 * under the lock and wakes the waiters; the query methods scan a snapshot from Entries, while
 * WaitFor looks at the live list. FatalKeepsRunning switches off the process-wide exit hook, so
 * code after a fatal entry still runs.
 */
#include "common/log/logtest/recorder.h"

#include <atomic>

#include "common/format/format.h"

namespace vyn::logtest {
namespace {

std::string Text(const log::Entry& entry) {
  std::string text = entry.message;
  for (const auto& [name, value] : entry.fields) text += " " + name + "=" + format::Render(value);
  return text;
}

std::string_view LevelName(log::Level level) {
  // Indexed by the level number, so the order must follow log::Level.
  static constexpr std::string_view kNames[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
  return kNames[static_cast<int>(level)];
}

// Nested holders keep the exit switched off until the last one goes.
std::atomic<int> g_keep_running{0};

}  // namespace

void Recorder::HandleLog(const log::Entry& entry) {
  std::lock_guard lock(mu_);
  entries_.push_back(entry);
  cv_.notify_all();
}

// Returns a copy, so callers can walk it while other threads go on logging.
std::vector<log::Entry> Recorder::Entries() const {
  std::lock_guard lock(mu_);
  return entries_;
}

std::vector<log::Entry> Recorder::WithMessage(const std::string& message) const {
  std::vector<log::Entry> out;
  for (const log::Entry& e : Entries())
    if (e.message == message) out.push_back(e);
  return out;
}

// An empty prefix matches every message.
std::vector<std::string> Recorder::Messages(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const log::Entry& e : Entries())
    if (e.message.rfind(prefix, 0) == 0) out.push_back(e.message);
  return out;
}

std::vector<std::string> Recorder::Lines() const {
  std::vector<std::string> out;
  for (const log::Entry& e : Entries()) out.push_back(std::string(LevelName(e.level)) + " " + Text(e));
  return out;
}

std::string Recorder::Fatal() const {
  for (const log::Entry& e : Entries())
    if (e.level == log::Level::Fatal) return Text(e);
  return "";
}

bool Recorder::WaitFor(const std::string& prefix, size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  // The condition is checked before the first wait, so entries already recorded count. It runs
  // with mu_ held and reads entries_ directly, as Entries() would lock mu_ again.
  return cv_.wait_for(lock, timeout, [&] {
    size_t count = 0;
    for (const log::Entry& e : entries_) count += e.message.rfind(prefix, 0) == 0;
    return count >= n;
  });
}

std::string Recorder::Field(const log::Entry& entry, const std::string& name) {
  auto it = entry.fields.find(name);
  // The marker tells a missing field from one whose value renders as empty text.
  return it == entry.fields.end() ? "<absent>" : format::Render(it->second);
}

FatalKeepsRunning::FatalKeepsRunning() {
  // Only the step from 0 to 1 installs the empty hook.
  if (g_keep_running++ == 0) log::Leveled::SetExitFunc([](int) {});
}

FatalKeepsRunning::~FatalKeepsRunning() {
  // Only the step from 1 to 0 restores the default exit, so an inner holder leaves the outer one
  // in force.
  if (--g_keep_running == 0) log::Leveled::SetExitFunc(nullptr);
}

}  // namespace vyn::logtest
