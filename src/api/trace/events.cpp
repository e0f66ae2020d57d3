// Recording events on a trace and reading them back: fresh IDs from the
// package's own pseudo-random source, new events that follow a trace, the
// flattened list and the event log.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "api/trace/trace.h"
#include "common/pseudorandom/pseudorandom.h"
#include "common/random/random.h"
#include "utils/base64/base64.h"

namespace vyn::trace {
namespace {

// The identity of the service that records events. This tool records as
// no particular service, so both stay empty.
const std::string kServiceID;
const std::string kServiceName;

// The package's random source, seeded once from the clock. IDs need only be
// unlikely to collide, not unpredictable; the source has its own lock.
random::Interface& Rand() {
  static const std::shared_ptr<random::Interface> source = pseudorandom::New(pseudorandom::ClockSeed());
  return *source;
}

int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Key/value arguments come in pairs; checked before the receiver is copied.
errors::Error CheckPairs(std::initializer_list<format::Arg> keyvals) {
  if (keyvals.size() % 2 != 0) return errors::New("Got an odd number of key-value pairs");
  return {};
}

// Builds the event that follows `parent` (absent for a first event); the
// parent is taken as given, already copied or moved by the caller.
Trace NewEvent(std::optional<Trace> parent, std::string_view event, std::initializer_list<format::Arg> keyvals) {
  Trace t;
  t.Time = NowNanoseconds();
  t.ServiceID = kServiceID;
  t.ServiceName = kServiceName;
  t.Event = std::string(event);
  if (parent) t.Parents.push_back(std::move(*parent));
  if (t.GetIDs().empty()) t.GenID();
  for (auto it = keyvals.begin(); it != keyvals.end(); it += 2) {
    t.Metadata[format::Value(*it)] = format::Value(*(it + 1));
  }
  return t;
}

}  // namespace

void Trace::GenID() {
  uint8_t bytes[16];
  Rand().FillBytes(bytes);
  ID = base64::Encode(bytes, base64::kRawURL);
}

Result<Trace> Trace::WithEvent(std::string_view event, std::initializer_list<format::Arg> keyvals) const& {
  if (errors::Error err = CheckPairs(keyvals)) return err;
  return NewEvent(*this, event, keyvals);
}

Result<Trace> Trace::WithEvent(std::string_view event, std::initializer_list<format::Arg> keyvals) && {
  if (errors::Error err = CheckPairs(keyvals)) return err;
  return NewEvent(std::move(*this), event, keyvals);
}

Result<Trace> WithEvent(const Trace* receiver, std::string_view event, std::initializer_list<format::Arg> keyvals) {
  if (receiver) return receiver->WithEvent(event, keyvals);
  if (errors::Error err = CheckPairs(keyvals)) return err;
  return NewEvent(std::nullopt, event, keyvals);
}

std::vector<const Trace*> Trace::Flatten() const {
  // Pre-order (the trace, then each parent's flattening in list order),
  // then sorted by time.
  std::vector<const Trace*> all;
  std::vector<const Trace*> stack{this};
  while (!stack.empty()) {
    const Trace* t = stack.back();
    stack.pop_back();
    all.push_back(t);
    for (auto p = t->Parents.rbegin(); p != t->Parents.rend(); ++p) stack.push_back(&*p);
  }
  std::sort(all.begin(), all.end(), [](const Trace* a, const Trace* b) { return a->Time < b->Time; });
  return all;
}

std::string Trace::EventLog() const {
  std::string log;
  for (const Trace* t : Flatten()) {
    log += format::Sprintf("%d | %s %s | %s", t->Time, t->ServiceName, t->ServiceID, t->Event);
    for (const auto& [key, value] : t->Metadata) log += format::Sprintf(" (%s=%s)", key, value);
    log += '\n';
  }
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  size_t begin = 0, end = log.size();
  while (begin < end && space(log[begin])) ++begin;
  while (end > begin && space(log[end - 1])) --end;
  return log.substr(begin, end - begin);
}

}  // namespace vyn::trace
