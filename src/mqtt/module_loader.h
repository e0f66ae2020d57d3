// Loading the MQTT module (mqtt/paho) on first use.
//
// The module is built with the program and carried inside it as bytes, so
// that it is found wherever the program runs (the build tree, an installed
// copy, a copy replaced by `selfupdate`) and always matches the program
// that loads it. The first connection copies it into an anonymous memory
// file and opens that with dlopen; nothing is written to the disk.
//
// Internal to the MQTT client.
#pragma once

#include "mqtt/paho/module.h"
#include "utils/errors/result.h"

namespace vyn::mqtt::internal {

// The module's table of operations, loaded on the first call. Fails, on
// this and every later call, with "mqtt: could not load the MQTT module: "
// and the reason when the module cannot be loaded.
Result<const vyn_mqtt_module*> LoadModule();

}  // namespace vyn::mqtt::internal
