/*
 * Passes each warning to the installed sink, or writes it to standard error with a local timestamp
 * when none is set.
 */
#include "lorawan/warning.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "common/format/format.h"

namespace vyn::lorawan {
namespace {

void WriteToStandardError(std::string_view message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string line = StandardErrorLine(local, message);
  // One write per line, so that lines of concurrent decoders do not mix.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::mutex sink_mutex;
// Null means that no sink is installed. Access it only under sink_mutex.
std::shared_ptr<const WarningSink> installed_sink;

}  // namespace

WarningSink SetWarningSink(WarningSink sink) {
  auto next = sink ? std::make_shared<const WarningSink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sink_mutex);
  std::shared_ptr<const WarningSink> previous = std::exchange(installed_sink, std::move(next));
  return previous ? *previous : WarningSink();
}

void Warn(std::string_view message) {
  std::shared_ptr<const WarningSink> sink;
  {
    // The copied pointer keeps the sink alive if another thread replaces it. The call runs
    // unlocked, so a sink may itself call SetWarningSink, but a replaced sink can still be
    // finishing a call.
    std::lock_guard lock(sink_mutex);
    sink = installed_sink;
  }
  if (sink) {
    (*sink)(message);
  } else {
    WriteToStandardError(message);
  }
}

std::string StandardErrorLine(const std::tm& local, std::string_view message) {
  return format::Sprintf("%04d/%02d/%02d %02d:%02d:%02d %s\n", local.tm_year + 1900, local.tm_mon + 1,
                         local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, message);
}

}  // namespace vyn::lorawan
