// The connected MQTT client of the commands that talk to the broker
// (`downlink`, `subscribe`).
//
//   std::unique_ptr<mqtt::Client> client = util::GetMQTT(ctx, access_key);
//
// The credentials come from the settings "mqtt-username"/"mqtt-password";
// a broker on "localhost" needs none; otherwise the user name is the
// current application's ID and the password one of its access keys,
// fetched from the account server (named by `access_key`, the only one, or
// picked by the user on the console).
#pragma once

#include <memory>
#include <string>

#include "common/log/log.h"
#include "mqtt/mqtt.h"

namespace vyn::util {

// A client connected to "tcp://" + the setting "mqtt-address". Never returns
// on failure: the run ends with a fatal line ("Failed to get MQTT
// credentials", "TLS connections are not yet supported by vynctl" for port
// 8883, "Could not connect"). Also ends the run through GetAppID/GetAccount
// when application credentials are needed and unavailable.
std::unique_ptr<mqtt::Client> GetMQTT(const log::Logger& ctx, const std::string& access_key);

}  // namespace vyn::util
