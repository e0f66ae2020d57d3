// The checks of the handler records: identifiers must be valid IDs, and a
// device must carry a valid LoRaWAN record.
#include "api/handler/dryrun.h"
#include "api/handler/handler.h"

namespace vyn::handler {

namespace {
// The application ID, then the device ID: the first failure wins.
errors::Error CheckIDs(const std::string& app_id, const std::string& dev_id) {
  if (errors::Error err = api::NotEmptyAndValidID(app_id, "AppID")) return err;
  return api::NotEmptyAndValidID(dev_id, "DevID");
}
}  // namespace

errors::Error ApplicationIdentifier::Validate() const { return api::NotEmptyAndValidID(AppID, "AppID"); }

errors::Error Application::Validate() const { return api::NotEmptyAndValidID(AppID, "AppID"); }

errors::Error DeviceIdentifier::Validate() const { return CheckIDs(AppID, DevID); }

errors::Error SimulatedUplinkMessage::Validate() const { return CheckIDs(AppID, DevID); }

errors::Error Device_LoRaWANDevice::Validate() const {
  return api::NotNilAndValid(LoRaWANDevice.get(), "LoRaWANDevice");
}

errors::Error Device::Validate() const {
  if (errors::Error err = CheckIDs(AppID, DevID)) return err;
  return api::NotNilAndValid(std::get_if<Device_LoRaWANDevice>(&Device), "Device");
}

}  // namespace vyn::handler
