// `vynctl downlink [DevID] [Payload]`: sends one downlink message to a device
// of the current application over the MQTT broker, the payload given as
// hexadecimal bytes or, with --json, as payload fields.
#include <cstdlib>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "common/format/format.h"
#include "core/types/hex.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/help.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/app.h"
#include "vynctl/util/mqtt.h"

namespace vyn::cmd {
namespace {

constexpr const char* kDownlinkExample =
    "$ vynctl downlink test aabc\n"
    "  INFO Connecting to MQTT...\n"
    "  INFO Connected to MQTT\n"
    "  INFO Enqueued downlink                        AppID=test DevID=test\n"
    "\n"
    "$ vynctl downlink test --json '{\"led\":\"on\"}'\n"
    "  INFO Connecting to MQTT...\n"
    "  INFO Connected to MQTT\n"
    "  INFO Enqueued downlink                        AppID=test DevID=test\n";

// Why a payload argument does not fit the chosen form: the fatal line and
// its error.
struct PayloadError {
  std::string message;
  errors::Error err;
};

// Fills the payload of `message` from the argument.
std::optional<PayloadError> SetPayload(types::DownlinkMessage& message, const std::string& payload,
                                       bool json) {
  if (!json) {
    // An odd digit count fails too: the text must be exactly twice the length.
    Result<std::vector<uint8_t>> raw = types::ParseHEX(payload, payload.size() / 2);
    if (!raw.ok()) return PayloadError{"Invalid Payload", raw.error()};
    message.PayloadRaw = std::move(raw).value();
    return std::nullopt;
  }
  if (payload.size() % 2 == 0 && types::ParseHEX(payload, payload.size() / 2).ok()) {
    return PayloadError{"You are providing a valid HEX payload while sending payload in JSON.", {}};
  }
  nlohmann::json fields = nlohmann::json::parse(payload, nullptr, false);
  if (fields.is_discarded()) return PayloadError{"Invalid json string", errors::New("malformed JSON text")};
  if (!fields.is_null() && !fields.is_object()) {
    return PayloadError{"Invalid json string", errors::New("the JSON value is not an object")};
  }
  if (fields.is_object() && !fields.empty()) message.PayloadFields = std::move(fields);
  return std::nullopt;
}

void DownlinkRun(Invocation& c) {
  std::string app_id = util::GetAppID(*ctx);
  ctx = ctx->WithField("AppID", app_id);
  const std::string dev_id = IDArgumentOrFatal(c, 0, "Device ID");
  ctx = ctx->WithField("DevID", dev_id);

  const bool json = FlagOrFatal<bool>(c, "json");
  const int64_t fport = FlagOrFatal<int64_t>(c, "fport");
  const bool confirmed = FlagOrFatal<bool>(c, "confirmed");
  const std::string access_key = FlagOrFatal<std::string>(c, "access-key");
  // A port outside the byte would go out wrapped (256 as 0, the MAC-command
  // port), so it is refused before anything is connected or sent.
  if (fport < 0 || fport > 255) {
    log::Fatal(ctx, "Invalid FPort",
         errors::New(format::Sprintf("the FPort must be between 0 and 255, not %d", fport)));
  }

  std::unique_ptr<mqtt::Client> client = util::GetMQTT(ctx, access_key);
  // Every way out of the command after this point destroys the client
  // first, so that no library thread runs while the run ends.
  auto fail = [&client](std::string_view message, const errors::Error& err) {
    client.reset();
    log::Fatal(ctx, message, err);
  };

  types::DownlinkMessage message;
  message.AppID = app_id;
  message.DevID = dev_id;
  message.FPort = static_cast<uint8_t>(fport);
  message.Confirmed = confirmed;

  const std::string& payload = c.args()[1];
  if (payload.empty()) {
    ctx->Info("Invalid command");
    std::cout << UsageText(c.command());
    client->Disconnect();
    client.reset();
    return;
  }
  if (std::optional<PayloadError> bad = SetPayload(message, payload, json)) {
    fail(bad->message, bad->err);
  }

  mqtt::TokenPtr token = client->PublishDownlink(message);
  token->Wait();
  if (errors::Error err = token->Error()) fail("Could not enqueue downlink", err);
  ctx->Info("Enqueued downlink");
  client->Disconnect();
  client.reset();
}

}  // namespace

void RegisterDownlink(Tree& tree) {
  Command downlink;
  downlink.use = "downlink [DevID] [Payload]";
  downlink.short_help = "Send a downlink message to a device";
  downlink.long_help = "vynctl downlink can be used to send a downlink message to a device.";
  downlink.example = kDownlinkExample;
  downlink.flags = {
      Flag{.name = "fport", .kind = FlagKind::Int, .default_value = "1", .help = "FPort for downlink"},
      Flag{.name = "confirmed", .kind = FlagKind::Bool, .default_value = "false",
           .help = "Confirmed downlink"},
      Flag{.name = "json", .kind = FlagKind::Bool, .default_value = "false",
           .help = "Provide the payload as JSON"},
      Flag{.name = "access-key", .help = "The access key to use"},
  };
  downlink.args = ArgBounds{2, 2};
  downlink.run = DownlinkRun;
  tree.Add("", std::move(downlink));
}

}  // namespace vyn::cmd
