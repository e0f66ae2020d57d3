#include "vynctl/cmd/devices_records.h"

#include <algorithm>
#include <cctype>

#include "api/validation.h"
#include "common/format/format.h"

namespace vyn::cmd {

Result<std::string> DeviceIDArgument(std::string_view arg, std::string_view name) {
  std::string id(arg);
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
  if (errors::Error err = api::NotEmptyAndValidID(id, name)) return err;
  return id;
}

errors::Error CheckAnsweredDevice(const handler::Device& device, std::string_view app_id, std::string_view dev_id) {
  if (device.AppID == app_id && device.DevID == dev_id) return {};
  return errors::New(format::Sprintf("the Handler answered with device %q of application %q instead of device %q of "
                                     "application %q",
                                     device.DevID, device.AppID, dev_id, app_id));
}

errors::Error CheckAnsweredApplication(const handler::Application& app, std::string_view app_id) {
  if (app.AppID == app_id) return {};
  return errors::New(
      format::Sprintf("the Handler answered with application %q instead of application %q", app.AppID, app_id));
}

errors::Error CheckListedDevices(const handler::EncodedDevices& devices, std::string_view app_id) {
  handler::Device device;
  for (size_t i = 0; i < devices.size(); ++i) {
    devices.Decode(i, device);
    if (device.AppID == app_id) continue;
    return errors::New(format::Sprintf("the Handler listed device %q of application %q among the devices of "
                                       "application %q",
                                       device.DevID, device.AppID, app_id));
  }
  return {};
}

handler::Device NewOTAADevice(const std::string& app_id, const std::string& dev_id, const types::AppEUI& app_eui,
                              const types::DevEUI& dev_eui, const types::AppKey& app_key) {
  handler::Device device;
  device.AppID = app_id;
  device.DevID = dev_id;
  protocol::lorawan::Device& lora = device.InitLoRaWANDevice();
  lora.AppEUI = app_eui;
  lora.DevEUI = dev_eui;
  lora.AppID = app_id;
  lora.DevID = dev_id;
  lora.AppKey = app_key;
  lora.Uses32BitFCnt = true;
  return device;
}

handler::Device NewOnJoinTemplate(const std::string& app_id, const std::string& prefix, const types::AppEUI& app_eui,
                                  const types::AppKey& app_key) {
  handler::Device device = NewOTAADevice(app_id, prefix, app_eui, types::DevEUI(), app_key);
  device.Description = format::Sprintf("Device template for on-join registrations for %s", app_eui.String());
  return device;
}

namespace {

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

std::vector<std::string> PersonalizeUsages(const protocol::lorawan::Device& lora) {
  std::vector<std::string> usages;
  if (!lora.ActivationConstraints.empty()) usages = SplitCommas(lora.ActivationConstraints);
  usages.push_back("abp");
  return usages;
}

void Personalize(protocol::lorawan::Device& lora, const types::DevAddr& addr, const types::NwkSKey& nwk_s_key,
                 const types::AppSKey& app_s_key) {
  lora.AppKey = types::AppKey();
  lora.DevAddr = addr;
  lora.NwkSKey = nwk_s_key;
  lora.AppSKey = app_s_key;
  lora.FCntUp = 0;
  lora.FCntDown = 0;
}

namespace {

template <class T, class Parse>
bool ChangeKey(const std::string& value, const char* name, Parse parse, ChangeOutcome& outcome, T& field) {
  auto parsed = parse(value);
  if (!parsed.ok()) {
    outcome.fatal = format::Sprintf("Invalid %s: %s", name, parsed.error().Text());
    return false;
  }
  field = *parsed;
  return true;
}

// One identifier flag that may break routing: warned about always, refused
// without the override, else parsed into `field`. Returns false when the
// outcome ends the change.
template <class T, class Parse>
bool ChangeIdentifier(const std::string& value, const char* name, bool override_protection, Parse parse,
                      ChangeOutcome& outcome, T& field) {
  outcome.warnings.push_back(
      format::Sprintf("Manually changing the %s of a device might break routing for this device", name));
  if (!override_protection) {
    outcome.warnings.push_back("Use the --override flag if you're really sure you want to do this");
    outcome.refused = true;
    return false;
  }
  return ChangeKey(value, name, parse, outcome, field);
}

void ChangeAttributes(handler::Device& device, const DeviceChanges& changes, ChangeOutcome& outcome) {
  for (const std::string& entry : changes.attr_set) {
    size_t colon = entry.find(':');
    if (colon == std::string::npos) {
      outcome.errors.push_back(format::Sprintf("attr-set: cannot parse key:value %s", "[" + entry + "]"));
      continue;
    }
    device.Attributes[entry.substr(0, colon)] = entry.substr(colon + 1);
  }
  for (const std::string& name : changes.attr_remove) device.Attributes.erase(name);
}

}  // namespace

ChangeOutcome ApplyDeviceChanges(handler::Device& device, const DeviceChanges& c) {
  ChangeOutcome outcome;
  const bool lora_change = !c.app_eui.empty() || !c.dev_eui.empty() || !c.dev_addr.empty() ||
                           !c.nwk_s_key.empty() || !c.app_s_key.empty() || !c.app_key.empty() || c.fcnt_up != -1 ||
                           c.fcnt_down != -1 || c.enable_fcnt_check || c.disable_fcnt_check || c.use_32bit_fcnt ||
                           c.use_16bit_fcnt;
  if (lora_change) {
    // A device of another kind has no such fields; making up a LoRaWAN
    // record for it would send a device the Handler refuses.
    if (!device.GetLoRaWANDevice()) {
      outcome.fatal = kNotLoRaWANDevice;
      return outcome;
    }
    protocol::lorawan::Device& lora = *device.GetLoRaWANDevice();
    if (!c.app_eui.empty() &&
        !ChangeIdentifier(c.app_eui, "AppEUI", c.override_protection, types::ParseAppEUI, outcome, lora.AppEUI))
      return outcome;
    if (!c.dev_eui.empty() &&
        !ChangeIdentifier(c.dev_eui, "DevEUI", c.override_protection, types::ParseDevEUI, outcome, lora.DevEUI))
      return outcome;
    if (!c.dev_addr.empty() &&
        !ChangeIdentifier(c.dev_addr, "DevAddr", c.override_protection, types::ParseDevAddr, outcome, lora.DevAddr))
      return outcome;
    if (!c.nwk_s_key.empty() && !ChangeKey(c.nwk_s_key, "NwkSKey", types::ParseNwkSKey, outcome, lora.NwkSKey))
      return outcome;
    if (!c.app_s_key.empty() && !ChangeKey(c.app_s_key, "AppSKey", types::ParseAppSKey, outcome, lora.AppSKey))
      return outcome;
    if (!c.app_key.empty() && !ChangeKey(c.app_key, "AppKey", types::ParseAppKey, outcome, lora.AppKey))
      return outcome;
    if (c.fcnt_up != -1) lora.FCntUp = static_cast<uint32_t>(c.fcnt_up);
    if (c.fcnt_down != -1) lora.FCntDown = static_cast<uint32_t>(c.fcnt_down);
    if (c.enable_fcnt_check) lora.DisableFCntCheck = false;
    if (c.disable_fcnt_check) lora.DisableFCntCheck = true;
    if (c.use_32bit_fcnt) lora.Uses32BitFCnt = true;
    if (c.use_16bit_fcnt) lora.Uses32BitFCnt = false;
  }
  if (c.latitude != 0) device.Latitude = c.latitude;
  if (c.longitude != 0) device.Longitude = c.longitude;
  if (c.altitude != 0) device.Altitude = c.altitude;
  if (!c.description.empty()) device.Description = c.description;
  ChangeAttributes(device, c, outcome);
  return outcome;
}

}  // namespace vyn::cmd
