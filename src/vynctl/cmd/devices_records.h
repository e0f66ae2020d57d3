// The device records the `devices` commands send to the Handler, built from
// arguments and flags: a new over-the-air device, the on-join template, the
// personalised (ABP) form of a fetched device and the changes of
// `devices set`; and the checks that a record fetched to be changed and
// sent back is the one asked for. Pure functions on records; the commands
// do the I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/handler/encoded_devices.h"
#include "api/handler/handler.h"
#include "core/types/devaddr.h"
#include "core/types/identifiers.h"

namespace vyn::cmd {

// A device ID (or prefix) as the commands use it: lower-cased, then checked
// by NotEmptyAndValidID under `name`. Returns the ID or the check's error.
Result<std::string> DeviceIDArgument(std::string_view arg, std::string_view name);

// No error when the Handler's answer `device` is device `dev_id` of
// application `app_id`; otherwise an error naming what was asked and what came, so that a command
// never sends back a device in the place of another.
errors::Error CheckAnsweredDevice(const handler::Device& device, std::string_view app_id, std::string_view dev_id);

// No error when the Handler's answer `app` is application `app_id`;
// otherwise an error naming both (an empty ID included).
errors::Error CheckAnsweredApplication(const handler::Application& app, std::string_view app_id);

// No error when every device of the Handler's list belongs to application
// `app_id`; otherwise an error naming the first that does not.
errors::Error CheckListedDevices(const handler::EncodedDevices& devices, std::string_view app_id);

// An over-the-air device: its LoRaWAN record holds the EUIs, the IDs, the
// AppKey and 32-bit counters; nothing else is set.
handler::Device NewOTAADevice(const std::string& app_id, const std::string& dev_id, const types::AppEUI& app_eui,
                              const types::DevEUI& dev_eui, const types::AppKey& app_key);

// The template the Handler registers joining devices from: an all-zero
// DevEUI, the prefix as DevID and a description naming the AppEUI.
handler::Device NewOnJoinTemplate(const std::string& app_id, const std::string& prefix, const types::AppEUI& app_eui,
                                  const types::AppKey& app_key);

// The usages of a DevAddr request for personalising `lora`: its activation
// constraints split at "," (none when empty), then "abp".
std::vector<std::string> PersonalizeUsages(const protocol::lorawan::Device& lora);

// Turns `lora` into an ABP device: an all-zero AppKey, the address, the two
// session keys and both counters back to 0; everything else kept.
void Personalize(protocol::lorawan::Device& lora, const types::DevAddr& addr, const types::NwkSKey& nwk_s_key,
                 const types::AppSKey& app_s_key);

// The flags of `devices set`, each at its default when not given.
struct DeviceChanges {
  bool override_protection = false;
  std::string app_eui, dev_eui, dev_addr, nwk_s_key, app_s_key, app_key;
  int64_t fcnt_up = -1, fcnt_down = -1;
  bool disable_fcnt_check = false, enable_fcnt_check = false;
  bool use_32bit_fcnt = false, use_16bit_fcnt = false;
  float latitude = 0, longitude = 0;
  int32_t altitude = 0;
  std::string description;
  std::vector<std::string> attr_set, attr_remove;
};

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

// The fatal message of a LoRaWAN change asked of a device that has no
// LoRaWAN record.
inline constexpr const char* kNotLoRaWANDevice =
    "Device is not a LoRaWAN device: its LoRaWAN properties cannot be changed";

// Applies `changes` to `device` in the fixed order of `devices set`. A
// LoRaWAN field asked of a device without a LoRaWAN record is refused with
// `kNotLoRaWANDevice` as the fatal message before anything is changed.
ChangeOutcome ApplyDeviceChanges(handler::Device& device, const DeviceChanges& changes);

}  // namespace vyn::cmd
