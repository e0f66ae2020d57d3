/*
 * Builds and checks the device records that commands exchange with the Handler, without any I/O of
 * its own. The checks compare the IDs in an answer with those asked for and return an empty error
 * on a match. New devices all come from one builder, which the on-join template reuses with a
 * blank DevEUI. Personalizing takes two steps around a request by the caller: the usages are
 * derived from the record first, then the address obtained with them is written into it.
 */
#include "vynctl/cmd/devices_records.h"

#include "common/format/format.h"

namespace vyn::cmd {

errors::Error CheckAnsweredDevice(const handler::Device& device, std::string_view app_id, std::string_view dev_id) {
  // Both IDs must match, as a device ID is only meaningful within its application. An answer with
  // empty IDs fails too, and %q shows them as "".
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
  // One record is reused for every Decode, so it holds just the current device. An empty list
  // passes.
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
  // This is a reference into `device`, so the assignments below fill the record that is returned.
  // The IDs are written at both levels.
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
    // Without a further comma the length is npos - start, which substr cuts to the rest of the
    // text. "a,b" gives "a" and "b"; "a," gives "a" and an empty part.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

std::vector<std::string> PersonalizeUsages(const protocol::lorawan::Device& lora) {
  std::vector<std::string> usages;
  // Splitting an empty text would yield one empty part, hence the check.
  if (!lora.ActivationConstraints.empty()) usages = SplitCommas(lora.ActivationConstraints);
  usages.push_back("abp");
  return usages;
}

void Personalize(protocol::lorawan::Device& lora, const types::DevAddr& addr, const types::NwkSKey& nwk_s_key,
                 const types::AppSKey& app_s_key) {
  // The key is set to all zeros, not removed: the optional field still holds a value.
  lora.AppKey = types::AppKey();
  lora.DevAddr = addr;
  lora.NwkSKey = nwk_s_key;
  lora.AppSKey = app_s_key;
  lora.FCntUp = 0;
  lora.FCntDown = 0;
}

}  // namespace vyn::cmd
