// The flags of `devices set` and what each one changes in the device
// fetched from the Handler, one row per flag (`DeviceSetFlags`): the flag as
// the command line and the help know it, the record it changes (the
// LoRaWAN record or the device around it) and how. The command's flag list,
// the reading of the values, the changes and the refusal of LoRaWAN changes
// for a device without a LoRaWAN record all come from the rows, so a new
// flag is one row. Pure functions on flag values and records; the command
// does the I/O.
//
//   DeviceChanges changes;
//   if (std::optional<FlagFailure> failure = ReadDeviceChanges(c.flags(), changes)) ...
//   ChangeOutcome outcome = ApplyDeviceChanges(device, changes);
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/handler/handler.h"
#include "utils/errors/errors.h"
#include "vynctl/cmd/command.h"
#include "vynctl/cmd/flags.h"

namespace vyn::cmd {

// The fatal message of a LoRaWAN change asked of a device that has no
// LoRaWAN record.
inline constexpr const char* kNotLoRaWANDevice =
    "Device is not a LoRaWAN device: its LoRaWAN properties cannot be changed";

// How applying changes went: `refused` is set when an identifier flag was
// refused for want of the override (nothing is to be sent then); `fatal`
// holds the fatal message of a bad value; `warnings` and `errors` are the
// lines to log, in order.
struct ChangeOutcome {
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  bool refused = false;
  std::string fatal;
};

// A flag value that ends the run before the device is fetched: the fatal
// line's message and the error it shows (none for a value out of range).
struct FlagFailure {
  std::string message{};
  errors::Error err{};
};

// What a flag changes: the device's LoRaWAN record, the device around it,
// or nothing by itself (`override` only says how other flags apply).
enum class SetTarget { None, LoRaWAN, Device };

class DeviceChanges;

// The change of one flag, bound to the value given: applies it to `device`
// and returns false when the change ends there (`outcome` says why).
using ChangeStep = std::function<bool(handler::Device& device, const DeviceChanges& changes, ChangeOutcome& outcome)>;

// What a flag's value asks for: the step that applies it, or the failure
// that ends the run.
struct FlagReading {
  ChangeStep step{};
  std::optional<FlagFailure> failure{};
};

// One flag of `devices set`. `read` turns the flag's value, when it is not
// the default, into its change; `target` names what that change touches,
// and a LoRaWAN change is applied only to a device that has a LoRaWAN
// record.
struct DeviceSetFlag {
  Flag flag;
  SetTarget target = SetTarget::None;
  std::function<FlagReading(const FlagSet& flags, const std::string& name)> read;
};

// Every flag of `devices set`, in the order in which their changes are
// applied (the help lists flags by name).
const std::vector<DeviceSetFlag>& DeviceSetFlags();
// The flags of the rows, for the command record.
std::vector<Flag> DeviceSetCommandFlags();

// The name of the flag that lets identifier changes through.
inline constexpr std::string_view kOverrideFlag = "override";

// The changes that the flags of one run ask for, in the order of the rows.
class DeviceChanges {
 public:
  struct Change {
    const DeviceSetFlag* row = nullptr;
    ChangeStep step;
  };

  void Add(const DeviceSetFlag& row, ChangeStep step) { changes_.push_back({&row, std::move(step)}); }
  const std::vector<Change>& changes() const { return changes_; }
  // True when the flag `name` asks for a change (its value is not the default).
  bool Asks(std::string_view name) const;
  // True when a change touches the LoRaWAN record.
  bool ChangesLoRaWAN() const;

 private:
  std::vector<Change> changes_;
};

// Reads the flag of every row from `flags` (a set holding the flags of
// `DeviceSetCommandFlags`); a flag at its default asks for nothing. Returns
// the failure of the first value that can never be applied ("Invalid
// latitude: ...", "Invalid altitude: ...", a flag that cannot be read), else
// fills `changes`.
std::optional<FlagFailure> ReadDeviceChanges(const FlagSet& flags, DeviceChanges& changes);

// Applies `changes` to `device` in their order. A LoRaWAN change asked of a
// device without a LoRaWAN record is refused with `kNotLoRaWANDevice` as the
// fatal message before anything is changed.
ChangeOutcome ApplyDeviceChanges(handler::Device& device, const DeviceChanges& changes);

}  // namespace vyn::cmd
