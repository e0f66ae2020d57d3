#include "vynctl/cmd/devices_set.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "common/format/format.h"
#include "core/types/devaddr.h"
#include "core/types/identifiers.h"

namespace vyn::cmd {
namespace {

using LoRaWANRecord = protocol::lorawan::Device;

// The record a change of a field of `Record` touches, and what it is.
template <class Record>
Record& RecordOf(handler::Device& device) {
  if constexpr (std::is_same_v<Record, LoRaWANRecord>) {
    // Never null: LoRaWAN changes are applied only to a device with a LoRaWAN record.
    return *device.GetLoRaWANDevice();
  } else {
    static_assert(std::is_same_v<Record, handler::Device>, "a change touches the device or its LoRaWAN record");
    return device;
  }
}
template <class Record>
constexpr SetTarget kTargetOf = std::is_same_v<Record, LoRaWANRecord> ? SetTarget::LoRaWAN : SetTarget::Device;

// The flag kind whose values have type T.
template <class T>
constexpr FlagKind KindOf() {
  if constexpr (std::is_same_v<T, bool>) return FlagKind::Bool;
  if constexpr (std::is_same_v<T, int64_t>) return FlagKind::Int;
  if constexpr (std::is_same_v<T, double>) return FlagKind::Float;
  if constexpr (std::is_same_v<T, std::vector<std::string>>) return FlagKind::TextList;
  return FlagKind::Text;
}

// How a flag changes the device: the kind and default of its flag, what it
// touches, and how a value other than the default becomes its change.
struct How {
  FlagKind kind;
  std::string default_value;
  SetTarget target;
  std::function<FlagReading(const FlagSet& flags, const std::string& name)> read;
};

// A flag of values of type T; `make(name, value)` gives the change of a
// value other than the default (a reading without step changes nothing).
template <class T, class Make>
How Reading(std::string default_value, SetTarget target, Make make) {
  return {KindOf<T>(), std::move(default_value), target,
          [make](const FlagSet& flags, const std::string& name) -> FlagReading {
            Result<T> value = flags.Get<T>(name);
            if (!value.ok()) return {.failure = FlagFailure{"Failed to read " + name + " flag", value.error()}};
            return make(name, *value);
          }};
}

DeviceSetFlag Row(std::string_view name, std::string help, How how) {
  return {
      Flag{.name = std::string(name), .kind = how.kind, .default_value = how.default_value, .help = std::move(help)},
      how.target, std::move(how.read)};
}

// The step that sets `member` of its record to `value`.
template <class Record, class Field, class Value>
ChangeStep Assign(Field Record::*member, Value value) {
  return [member, value](handler::Device& device, const DeviceChanges&, ChangeOutcome&) {
    RecordOf<Record>(device).*member = value;
    return true;
  };
}

// Parses `text` into `field`; a bad value is the fatal "Invalid <what>: <error>".
template <class Parse, class Field>
bool ParseInto(const std::string& text, const char* what, Parse parse, ChangeOutcome& outcome, Field& field) {
  auto parsed = parse(text);
  if (!parsed.ok()) {
    outcome.fatal = format::Sprintf("Invalid %s: %s", what, parsed.error().Text());
    return false;
  }
  field = *parsed;
  return true;
}

// A flag that changes nothing by itself: the other changes ask whether it
// was given.
How Modifier() {
  return Reading<bool>("false", SetTarget::None, [](const std::string&, bool) {
    return FlagReading{.step = [](handler::Device&, const DeviceChanges&, ChangeOutcome&) { return true; }};
  });
}

// A key, parsed into `member`.
template <class Record, class Field, class Parse>
How Key(const char* what, Parse parse, Field Record::*member) {
  return Reading<std::string>("", kTargetOf<Record>, [=](const std::string&, const std::string& text) {
    return FlagReading{.step = [=](handler::Device& device, const DeviceChanges&, ChangeOutcome& outcome) {
      return ParseInto(text, what, parse, outcome, RecordOf<Record>(device).*member);
    }};
  });
}

// An identifier that may break routing: warned about always, refused
// without the override (nothing is sent then), else parsed into `member`.
template <class Record, class Field, class Parse>
How Identifier(const char* what, Parse parse, Field Record::*member) {
  return Reading<std::string>("", kTargetOf<Record>, [=](const std::string&, const std::string& text) {
    return FlagReading{.step = [=](handler::Device& device, const DeviceChanges& changes, ChangeOutcome& outcome) {
      outcome.warnings.push_back(
          format::Sprintf("Manually changing the %s of a device might break routing for this device", what));
      if (!changes.Asks(kOverrideFlag)) {
        outcome.warnings.push_back("Use the --override flag if you're really sure you want to do this");
        outcome.refused = true;
        return false;
      }
      return ParseInto(text, what, parse, outcome, RecordOf<Record>(device).*member);
    }};
  });
}

// A frame counter: the low 32 bits of the value; -1 leaves it.
template <class Record>
How Counter(uint32_t Record::*member) {
  return Reading<int64_t>("-1", kTargetOf<Record>, [member](const std::string&, int64_t value) {
    return FlagReading{.step = Assign(member, static_cast<uint32_t>(value))};
  });
}

// A switch that, when given, sets `member` to `value`.
template <class Record>
How Switch(bool Record::*member, bool value) {
  return Reading<bool>("false", kTargetOf<Record>, [member, value](const std::string&, bool) {
    return FlagReading{.step = Assign(member, value)};
  });
}

// A coordinate within [-bound, bound] (NaN and anything else end the run
// before the Handler is asked), as a 32-bit float. 0 leaves it, and so does
// a value that the float rounds to 0.
template <class Record>
How Coordinate(const char* what, int bound, float Record::*member) {
  return Reading<double>("0", kTargetOf<Record>, [=](const std::string& name, double value) -> FlagReading {
    if (!(value >= -bound && value <= bound)) {
      return {.failure = FlagFailure{
                  format::Sprintf("Invalid %s: %s should be in range [-%d, %d]", name, what, bound, bound), {}}};
    }
    const float narrowed = static_cast<float>(value);
    if (narrowed == 0) return {};
    return {.step = Assign(member, narrowed)};
  });
}

// A 32-bit signed number; 0 leaves it, a value beyond 32 bits ends the run.
template <class Record>
How Number32(int32_t Record::*member) {
  return Reading<int64_t>("0", kTargetOf<Record>, [member](const std::string& name, int64_t value) -> FlagReading {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      return {.failure =
                  FlagFailure{"Invalid " + name + ": " + std::to_string(value) + " does not fit in 32 bits", {}}};
    return {.step = Assign(member, static_cast<int32_t>(value))};
  });
}

template <class Record>
How Text(std::string Record::*member) {
  return Reading<std::string>("", kTargetOf<Record>, [member](const std::string&, const std::string& text) {
    return FlagReading{.step = Assign(member, text)};
  });
}

// "key:value" entries split at their first colon; an entry without one is
// logged as an error and skipped.
How SetAttributes() {
  using Entries = std::vector<std::string>;
  return Reading<Entries>("", SetTarget::Device, [](const std::string&, const Entries& entries) {
    return FlagReading{.step = [entries](handler::Device& device, const DeviceChanges&, ChangeOutcome& outcome) {
      for (const std::string& entry : entries) {
        const size_t colon = entry.find(':');
        if (colon == std::string::npos) {
          outcome.errors.push_back(format::Sprintf("attr-set: cannot parse key:value %s", "[" + entry + "]"));
          continue;
        }
        device.Attributes[entry.substr(0, colon)] = entry.substr(colon + 1);
      }
      return true;
    }};
  });
}

How RemoveAttributes() {
  using Names = std::vector<std::string>;
  return Reading<Names>("", SetTarget::Device, [](const std::string&, const Names& names) {
    return FlagReading{.step = [names](handler::Device& device, const DeviceChanges&, ChangeOutcome&) {
      for (const std::string& name : names) device.Attributes.erase(name);
      return true;
    }};
  });
}

}  // namespace

const std::vector<DeviceSetFlag>& DeviceSetFlags() {
  using Device = handler::Device;
  using LoRaWAN = LoRaWANRecord;
  // The kind of change gives the flag's kind and default, and the field it
  // names says which record the change touches.
  static const std::vector<DeviceSetFlag> rows = {
      Row(kOverrideFlag, "Override protection against breaking changes", Modifier()),
      Row("app-eui", "Set AppEUI", Identifier("AppEUI", types::ParseAppEUI, &LoRaWAN::AppEUI)),
      Row("dev-eui", "Set DevEUI", Identifier("DevEUI", types::ParseDevEUI, &LoRaWAN::DevEUI)),
      Row("dev-addr", "Set DevAddr", Identifier("DevAddr", types::ParseDevAddr, &LoRaWAN::DevAddr)),
      Row("nwk-s-key", "Set NwkSKey", Key("NwkSKey", types::ParseNwkSKey, &LoRaWAN::NwkSKey)),
      Row("app-s-key", "Set AppSKey", Key("AppSKey", types::ParseAppSKey, &LoRaWAN::AppSKey)),
      Row("app-key", "Set AppKey", Key("AppKey", types::ParseAppKey, &LoRaWAN::AppKey)),
      Row("fcnt-up", "Set FCnt Up", Counter(&LoRaWAN::FCntUp)),
      Row("fcnt-down", "Set FCnt Down", Counter(&LoRaWAN::FCntDown)),
      // Applied before disable-fcnt-check, which wins when both are given.
      Row("enable-fcnt-check", "Enable FCnt check (default)", Switch(&LoRaWAN::DisableFCntCheck, false)),
      Row("disable-fcnt-check", "Disable FCnt check", Switch(&LoRaWAN::DisableFCntCheck, true)),
      Row("32-bit-fcnt", "Use 32 bit FCnt (default)", Switch(&LoRaWAN::Uses32BitFCnt, true)),
      Row("16-bit-fcnt", "Use 16 bit FCnt", Switch(&LoRaWAN::Uses32BitFCnt, false)),
      Row("latitude", "Set latitude", Coordinate("Latitude", 90, &Device::Latitude)),
      Row("longitude", "Set longitude", Coordinate("Longitude", 180, &Device::Longitude)),
      Row("altitude", "Set altitude", Number32(&Device::Altitude)),
      Row("description", "Set Description", Text(&Device::Description)),
      Row("attr-set", "Add a device attribute (key:value)", SetAttributes()),
      Row("attr-remove", "Remove device attribute", RemoveAttributes()),
  };
  return rows;
}

std::vector<Flag> DeviceSetCommandFlags() {
  std::vector<Flag> flags;
  for (const DeviceSetFlag& row : DeviceSetFlags()) flags.push_back(row.flag);
  return flags;
}

bool DeviceChanges::Asks(std::string_view name) const {
  return std::any_of(changes_.begin(), changes_.end(), [&](const Change& c) { return c.row->flag.name == name; });
}

bool DeviceChanges::ChangesLoRaWAN() const {
  return std::any_of(changes_.begin(), changes_.end(),
                     [](const Change& c) { return c.row->target == SetTarget::LoRaWAN; });
}

std::optional<FlagFailure> ReadDeviceChanges(const FlagSet& flags, DeviceChanges& changes) {
  for (const DeviceSetFlag& row : DeviceSetFlags()) {
    if (flags.IsDefault(row.flag.name)) continue;
    FlagReading reading = row.read(flags, row.flag.name);
    if (reading.failure) return reading.failure;
    if (reading.step) changes.Add(row, std::move(reading.step));
  }
  return std::nullopt;
}

ChangeOutcome ApplyDeviceChanges(handler::Device& device, const DeviceChanges& changes) {
  ChangeOutcome outcome;
  // A device of another kind has no such fields; making up a LoRaWAN
  // record for it would send a device the Handler refuses.
  if (changes.ChangesLoRaWAN() && !device.GetLoRaWANDevice()) {
    outcome.fatal = kNotLoRaWANDevice;
    return outcome;
  }
  for (const DeviceChanges::Change& change : changes.changes()) {
    if (!change.step(device, changes, outcome)) break;
  }
  return outcome;
}

}  // namespace vyn::cmd
