/*
 * Builds sample device records as protobuf messages. Base sets the identity the variants share,
 * ABPDevice and OTAADevice add their keys, and OnJoinTemplate alters an OTAADevice.
 */
#include "testing/network/samples.h"

#include "testing/network/kit.h"

namespace vyn::testing {

// Reads two digits at a time: "26001ADA" gives the four bytes 26 00 1A DA. std::stoi throws on a
// pair such as "zz".
std::string HexBytes(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

namespace {

::handler::Device Base(const std::string& dev_id) {
  ::handler::Device d;
  // The IDs stand both on the outer record and in the nested LoRaWAN message, so a change to one
  // belongs in both.
  d.set_app_id(kAppID);
  d.set_dev_id(dev_id);
  ::lorawan::Device* lora = d.mutable_lorawan_device();
  lora->set_app_id(kAppID);
  lora->set_dev_id(dev_id);
  lora->set_app_eui(HexBytes(kAppEUI));
  lora->set_dev_eui(HexBytes(kDevEUI));
  return d;
}

}  // namespace

::handler::Device ABPDevice(const std::string& dev_id) {
  ::handler::Device d = Base(dev_id);
  ::lorawan::Device* lora = d.mutable_lorawan_device();
  lora->set_dev_addr(HexBytes(kDevAddr));
  lora->set_app_s_key(HexBytes(kAppSKey));
  lora->set_nwk_s_key(HexBytes(kNwkSKey));
  return d;
}

::handler::Device OTAADevice(const std::string& dev_id) {
  ::handler::Device d = Base(dev_id);
  d.mutable_lorawan_device()->set_app_key(HexBytes(kAppKey));
  d.mutable_lorawan_device()->set_uses32_bit_f_cnt(true);
  return d;
}

::handler::Device OnJoinTemplate(const std::string& prefix) {
  ::handler::Device d = OTAADevice(prefix);
  // Overwrites the DevEUI from Base with the same length, eight bytes.
  d.mutable_lorawan_device()->set_dev_eui(std::string(8, '\0'));
  d.set_description("Device template for on-join registrations for " + std::string(kAppEUI));
  return d;
}

}  // namespace vyn::testing
