// The device records the `devices` commands send to the Handler, built from
// arguments: a new over-the-air device, the on-join template and the
// personalised (ABP) form of a fetched device (the changes of `devices set`
// are in devices_set.h); and the checks that a record fetched to be changed
// and sent back is the one asked for. Pure functions on records; the
// commands do the I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/handler/encoded_devices.h"
#include "api/handler/handler.h"
#include "core/types/devaddr.h"
#include "core/types/identifiers.h"

namespace vyn::cmd {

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

}  // namespace vyn::cmd
