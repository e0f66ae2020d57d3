/*
 * Converts topic text to records and back, and decides whether a subscription filter covers a
 * topic. Both parsers cut ID levels off the front of one shrinking view, then take the text after
 * the type word as a single tail, which is checked and trimmed into the field. An empty ID and the
 * level "+" stand for each other in both directions, so wildcard topics survive a round trip. The
 * matcher works on the raw text and uses neither records nor parsers.
 */
#include "mqtt/topics.h"

#include "api/validation.h"

namespace vyn::mqtt {
namespace {

constexpr std::string_view kAny = "+";

errors::Error InvalidTopic() { return errors::New("Invalid topic format"); }

std::string OrAny(const std::string& id) { return id.empty() ? std::string(kAny) : id; }

// Splits off the text up to the next "/" (dropping the "/"); false when
// there is no "/".
bool TakeLevel(std::string_view& rest, std::string_view& level) {
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  level = rest.substr(0, slash);
  // Drops the slash as well: "app/devices" leaves "devices", and "app/" leaves an empty rest.
  rest.remove_prefix(slash + 1);
  return true;
}

// An ID level of a topic: a valid ID, or "+" for any; the "+" reads as empty.
bool ReadID(std::string_view level, std::string& id) {
  if (level == kAny) {
    id.clear();
    return true;
  }
  if (!api::ValidID(level)) return false;
  id = level;
  return true;
}

// An empty tail passes, which is how a topic without a field gets through.
bool TailCharacters(std::string_view tail, bool dash) {
  for (char c : tail) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '/' || (dash && c == '-');
    if (!ok) return false;
  }
  return true;
}

std::string TrimSlashes(std::string_view s) {
  while (!s.empty() && s.front() == '/') s.remove_prefix(1);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::string DeviceTopic::String() const {
  // Built by appending: a sum of temporaries, or a copy assigned
  // anew, trips a false -Wrestrict of g++ 12 in optimised builds.
  const std::string_view field = Type == kDeviceEvents && Field.empty() ? std::string_view(kAny) : Field;
  std::string topic = OrAny(AppID);
  topic += "/devices/";
  topic += OrAny(DevID);
  topic += '/';
  topic += Type;
  // Any other type drops its field: type "down" with field "x" ends in "/down".
  if ((Type == kUplink || Type == kDeviceEvents) && !field.empty()) {
    topic += '/';
    topic += field;
  }
  return topic;
}

bool DeviceTopic::ValidField() const {
  // The length 3 is needed because the set itself holds a NUL; without it the view would stop
  // after "+".
  return Field.find_first_of(std::string_view("*+\0", 3)) == std::string::npos;
}

std::string ApplicationTopic::String() const {
  // An event name may span levels, as "down/acks" does, so the default is "#"; "+" would cover one
  // level only.
  const std::string_view field = Type == kAppEvents && Field.empty() ? std::string_view("#") : Field;
  std::string topic = OrAny(AppID);
  topic += '/';
  topic += Type;
  if (Type == kAppEvents && !field.empty()) {
    topic += '/';
    topic += field;
  }
  return topic;
}

// The accepted form: ^(ID|\+)/(devices)/(ID|\+)/(events|up|down)([0-9a-z/]+)?$
Result<DeviceTopic> ParseDeviceTopic(std::string_view topic) {
  DeviceTopic t;
  std::string_view rest = topic, app, devices, dev;
  if (!TakeLevel(rest, app) || !ReadID(app, t.AppID)) return InvalidTopic();
  if (!TakeLevel(rest, devices) || devices != "devices") return InvalidTopic();
  if (!TakeLevel(rest, dev) || !ReadID(dev, t.DevID)) return InvalidTopic();
  for (const DeviceTopicType& type : {kDeviceEvents, kUplink, kDownlink}) {
    // A prefix test, so no slash is required after the type: "upabc" gives type "up" and field
    // "abc".
    if (rest.starts_with(type)) {
      t.Type = type;
      break;
    }
  }
  if (t.Type.empty()) return InvalidTopic();
  std::string_view tail = rest.substr(t.Type.size());
  if (!TailCharacters(tail, false)) return InvalidTopic();
  if (t.Type != kDownlink) t.Field = TrimSlashes(tail);
  return t;
}

// The accepted form: ^(ID|\+)/(events)([0-9a-z/-]+|/#)?$
Result<ApplicationTopic> ParseApplicationTopic(std::string_view topic) {
  ApplicationTopic t;
  std::string_view rest = topic, app;
  if (!TakeLevel(rest, app) || !ReadID(app, t.AppID)) return InvalidTopic();
  if (!rest.starts_with(kAppEvents)) return InvalidTopic();
  t.Type = kAppEvents;
  std::string_view tail = rest.substr(kAppEvents.size());
  if (tail != "/#" && !TailCharacters(tail, true)) return InvalidTopic();
  t.Field = TrimSlashes(tail);
  return t;
}

bool TopicMatches(std::string_view filter, std::string_view topic) {
  if (!topic.empty() && topic.front() == '$' && !filter.empty() &&
      (filter.front() == '+' || filter.front() == '#')) {
    return false;
  }
  while (true) {
    size_t fs = filter.find('/'), ts = topic.find('/');
    std::string_view f = filter.substr(0, fs), t = topic.substr(0, ts);
    // "#" counts only as the last level; "#/x" matches nothing.
    if (f == "#") return fs == std::string_view::npos;
    if (f != "+" && f != t) return false;
    if (fs == std::string_view::npos || ts == std::string_view::npos) {
      // "a/#" also matches "a": the filter may end in "/#" where the topic ends.
      if (ts == std::string_view::npos && fs != std::string_view::npos) {
        return filter.substr(fs + 1) == "#";
      }
      // Equal only when both texts end here; filter "a" against topic "a/b" has a slash on one
      // side and fails.
      return fs == ts;
    }
    filter.remove_prefix(fs + 1);
    topic.remove_prefix(ts + 1);
  }
}

}  // namespace vyn::mqtt
