// `vynctl subscribe`: prints the activations and uplink messages that the
// broker delivers for the presented credentials until the process is
// interrupted or terminated.
#include <pthread.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "common/format/format.h"
#include "core/types/hex.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/console.h"
#include "vynctl/util/mqtt.h"
#include "vynctl/util/session.h"

namespace vyn::cmd {
namespace {

// A decoded field's value as printed: texts as they are, numbers in their
// shortest form, nested values as compact JSON in the JSON library's own
// text (json::Writer would print floats such as 2.0 and the characters <,
// > and & otherwise).
format::Arg FieldText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return format::FloatString(value.get<double>());
  if (value.is_null()) return nullptr;
  return value.dump();
}

void PrintActivation(mqtt::Client&, const std::string& app_id, const std::string& dev_id,
                     const types::Activation& activation) {
  ctx->Info("Activation");
  util::PrintKV("AppID", app_id);
  util::PrintKV("DevID", dev_id);
  util::PrintKV("AppEUI", activation.AppEUI.String());
  util::PrintKV("DevEUI", activation.DevEUI.String());
  util::PrintKV("DevAddr", activation.DevAddr.String());
  std::cout << "\n";
  std::cout.flush();
}

void PrintUplink(mqtt::Client&, const std::string& app_id, const std::string& dev_id,
                 const types::UplinkMessage& uplink) {
  ctx->Info("Uplink Message");
  util::PrintKV("AppID", app_id);
  util::PrintKV("DevID", dev_id);
  util::PrintKV("Port", uplink.FPort);
  util::PrintKV("FCnt", uplink.FCnt);
  util::PrintKV("Payload (hex)", uplink.PayloadRaw);
  if (uplink.PayloadFields.is_object() && !uplink.PayloadFields.empty()) {
    ctx->Info("Decoded fields");
    for (const auto& [name, value] : uplink.PayloadFields.items()) {
      util::PrintKV(name, FieldText(value));
    }
  }
  std::cout << "\n";
  std::cout.flush();
}

// The two signals that end the wait for messages. They are blocked, and
// then taken by sigwait, only from the moment the client is connected:
// before that they keep their default action, so that Ctrl-C ends the
// access-key prompt and the connection attempts at once. The MQTT library's
// threads never take them (the MQTT module starts them with signals
// blocked), so blocking them here holds them for sigwait.
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

void SubscribeRun(Invocation& c) {
  const std::string access_key = FlagOrFatal<std::string>(c, "access-key");
  util::GetAccount(ctx);

  std::unique_ptr<mqtt::Client> client = util::GetMQTT(ctx, access_key);
  sigset_t stop = StopSignals();
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // Every way out of the command after this point destroys the client
  // first, so that no library thread runs while the run ends.
  auto fail = [&client](std::string_view message, const errors::Error& err) {
    client.reset();
    log::Fatal(ctx, message, err);
  };

  mqtt::TokenPtr token = client->SubscribeActivations(PrintActivation);
  token->Wait();
  if (errors::Error err = token->Error()) fail("Could not subscribe to activations", err);
  ctx->Info("Subscribed to activations");

  token = client->SubscribeUplink(PrintUplink);
  token->Wait();
  if (errors::Error err = token->Error()) fail("Could not subscribe to uplink", err);
  ctx->Info("Subscribed to uplink");
  std::cout.flush();

  int sig = 0;
  sigwait(&stop, &sig);
  ctx->WithField("signal", std::string(strsignal(sig)))->Info("signal received");
  client->Disconnect();
  client.reset();
}

}  // namespace

void RegisterSubscribe(Tree& tree) {
  Command subscribe;
  subscribe.use = "subscribe";
  subscribe.short_help = "Subscribe to events for this application";
  subscribe.long_help = "vynctl subscribe can be used to subscribe to events for this application.";
  subscribe.flags = {Flag{.name = "access-key", .help = "The access key to use"}};
  subscribe.args = ArgBounds{0, 0};
  subscribe.run = SubscribeRun;
  tree.Add("", std::move(subscribe));
}

}  // namespace vyn::cmd
