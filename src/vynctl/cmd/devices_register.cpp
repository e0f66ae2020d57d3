// The `devices` commands that put a device at the Handler: `register` (an
// over-the-air device), `register on-join` (the template the Handler
// registers joining devices from, with the application's on-join access
// key) and `personalize` (a fetched device turned into an ABP device).
// Values not given on the command line are generated: the DevEUI from the
// pseudo-random source, keys from the cryptographic one.
#include <span>
#include <string>
#include <vector>

#include "common/pseudorandom/pseudorandom.h"
#include "common/random/random.h"
#include "vynctl/cmd/commands.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/devices_records.h"
#include "vynctl/cmd/devices_steps.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/app.h"
#include "vynctl/util/connections.h"
#include "vynctl/util/location.h"
#include "vynctl/util/session.h"

namespace vyn::cmd {
namespace {

constexpr const char* kRegisterExample =
    "$ vynctl devices register test\n"
    "  INFO Using Application                        AppEUI=70B3D57EF0000024 AppID=test\n"
    "  INFO Generating random DevEUI...\n"
    "  INFO Generating random AppKey...\n"
    "  INFO Discovering Handler...\n"
    "  INFO Connecting with Handler...\n"
    "  INFO Registered device                        AppEUI=70B3D57EF0000024 AppID=test "
    "AppKey=5CB9F6DDA56908133B25FBCD19B6A251 DevEUI=0001D544B2936FCE DevID=test\n";

constexpr const char* kPersonalizeExample =
    "$ vynctl devices personalize test\n"
    "  INFO Using Application                        AppEUI=70B3D57EF0000024 AppID=test\n"
    "  INFO Generating random NwkSKey...\n"
    "  INFO Generating random AppSKey...\n"
    "  INFO Discovering Handler...                   Handler=vyn-handler-eu\n"
    "  INFO Connecting with Handler...               Handler=eu.vynmesh.example:1904\n"
    "  INFO Requesting DevAddr for device...\n"
    "  INFO Personalized device                      AppID=test AppSKey=9B4E2C7A1F3D5068B2D4F6A8C0E1A3B5 "
    "DevAddr=26001ADA DevID=test NwkSKey=C7F1A3E5092B4D6F8A0C2E4B6D8F1A3C\n";

// The longest prefix accepted, counted in bytes: 19 passes and 20 ends the run. The message in
// RegisterOnJoinRun spells the number out, so the two have to change together.
constexpr size_t kMaxOnJoinPrefix = 19;

// A DevEUI whose first byte is 0x00, the other seven pseudo-random.
types::DevEUI RandomDevEUI() {
  types::DevEUI eui;
  pseudorandom::Global().FillBytes(std::span<uint8_t>(eui.Array()).subspan(1));
  return eui;
}

// A 16-byte key from the cryptographic source.
template <class Key>
Key RandomKey() {
  Key key;
  random::Global().FillBytes(key.Array());
  return key;
}

// The argument `index` parsed with `parse` when there are more arguments
// than `index`, else a generated value announced as "Generating random
// <name>...". A bad argument ends the run with "Invalid <name>: <error>".
template <class T, class Parse, class Generate>
T GivenOrGenerated(const Invocation& c, size_t index, const char* name, Parse parse, Generate generate) {
  // Arguments are positional, so one can be left out only together with those after it: for index
  // 2, two arguments lead to a generated value and three to parsing the third. An empty argument
  // still counts as given and is parsed, which is how a mistyped value is kept from being silently
  // replaced by a random one.
  if (c.args().size() <= index) {
    ctx->Info(std::string("Generating random ") + name + "...");
    return generate();
  }
  auto parsed = parse(c.args()[index]);
  // Fatal does not return, which is what makes reading the parsed value below valid.
  if (!parsed.ok()) log::Fatal(ctx, std::string("Invalid ") + name + ": " + parsed.error().Text());
  return *parsed;
}

// Settles every value, given or generated, before connecting, so a bad EUI, key or location is
// reported without contacting the Handler. The record is built from scratch, not from a fetched
// one.
void RegisterRun(Invocation& c) {
  const std::string dev_id = IDArgumentOrFatal(c, 0, "Device ID");
  const std::string app_id = util::GetAppID(*ctx);
  const types::AppEUI app_eui = util::GetAppEUI(*ctx);
  const auto dev_eui = GivenOrGenerated<types::DevEUI>(c, 1, "DevEUI", types::ParseDevEUI, RandomDevEUI);
  const auto app_key = GivenOrGenerated<types::AppKey>(c, 2, "AppKey", types::ParseAppKey, RandomKey<types::AppKey>);

  handler::Device device = NewOTAADevice(app_id, dev_id, app_eui, dev_eui, app_key);
  // The bounds allow one to four arguments, so exactly four means that a location was given. It
  // can therefore follow only an explicit DevEUI and AppKey. Otherwise the coordinates are left as
  // the new record has them.
  if (c.args().size() == 4) {
    account::Location location = Must(util::ParseLocation(c.args()[3]), "Invalid location");
    // The record keeps coordinates as floats, so the parsed values are narrowed here.
    device.Latitude = static_cast<float>(location.Latitude);
    device.Longitude = static_cast<float>(location.Longitude);
  }

  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  Must(manager->SetDevice(device), "Could not register Device");
  // A generated DevEUI or AppKey has not been printed before: the earlier line only announces that
  // it is being made. These fields are where the user learns the values to put on the device.
  ctx->WithFields({{"AppID", app_id},
                   {"DevID", dev_id},
                   {"AppEUI", app_eui},
                   {"DevEUI", dev_eui},
                   {"AppKey", app_key}})
      ->Info("Registered device");
  util::CloseConn(conn);
}

// The key text of the application's access key named "register-on-join",
// created with the right "devices" when there is none.
std::string OnJoinAccessKey(const std::string& app_id) {
  // RegisterOnJoinRun calls this only when the Handler's application record has no on-join key,
  // which is what the message refers to. The key is then sought in the account, a separate place
  // from the Handler.
  ctx->Info("Application does not have a RegisterOnJoinAccessKey");
  ctx->Info("Looking for existing key...");
  account::Account account = util::GetAccount(ctx);
  account::Application app = Must(account.FindApplication(app_id), "Could not get Application from Account");
  // The first key with exactly this name is returned and no new one is requested, so registering
  // further templates does not add a key each time.
  for (const types::AccessKey& key : app.AccessKeys) {
    if (key.Name == "register-on-join") {
      ctx->Info("Using existing key...");
      return key.Key;
    }
  }
  ctx->Info("No key found");
  ctx->Info("Requesting a new key...");
  // The name has to equal the one searched for above; otherwise later runs would not find this key
  // and would request another.
  types::AccessKey key = Must(account.AddAccessKey(app_id, "register-on-join", std::vector<types::Right>{"devices"}),
                              "Could not create RegisterOnJoinAccessKey");
  ctx->Info("New key registered");
  return key.Key;
}

// Sends up to two records: the application, when it still lacks an on-join access key, and then
// the device template. The prefix takes the place of a device ID in both the record and the log
// line.
void RegisterOnJoinRun(Invocation& c) {
  const std::string prefix = IDArgumentOrFatal(c, 0, "Device ID Prefix");
  if (prefix.size() > kMaxOnJoinPrefix)
    log::Fatal(ctx, "Device ID Prefix is too long for on-join registration. The maximum length is 19.");
  const std::string app_id = util::GetAppID(*ctx);
  const types::AppEUI app_eui = util::GetAppEUI(*ctx);
  // Index 1 here, not 2 as in RegisterRun, because a template has no DevEUI argument.
  const auto app_key = GivenOrGenerated<types::AppKey>(c, 1, "AppKey", types::ParseAppKey, RandomKey<types::AppKey>);
  ctx->Warn("On-join registration does not follow LoRaWAN best practices. Unless you implement additional security");
  ctx->Warn("measures, it may corrupt your entire application if even one of your devices gets compromised.");

  handler::Device device = NewOnJoinTemplate(app_id, prefix, app_eui, app_key);
  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  // SetApplication below sends a whole application record, so the current one is fetched and only
  // its key field is changed.
  handler::Application app = Must(manager->GetApplication(app_id), "Could not get Application from Handler");
  // Without this check an answer for some other application could be given this application's key
  // and be sent back.
  Must(CheckAnsweredApplication(app, app_id), "Could not get Application from Handler");
  // An application that already has a key is left untouched, and the account is not asked at all.
  if (app.RegisterOnJoinAccessKey.empty()) {
    app.RegisterOnJoinAccessKey = OnJoinAccessKey(app_id);
    Must(manager->SetApplication(app), "Could not set Application on Handler");
  }
  // The template goes last, after the application has been given the key that on-join registration
  // uses.
  Must(manager->SetDevice(device), "Could not register Device");
  ctx->WithFields({{"AppID", app_id}, {"DevID", prefix}, {"AppEUI", app_eui}, {"AppKey", app_key}})
      ->Info("Registered on-join device template");
  util::CloseConn(conn);
}

// Turns an existing device into an ABP one. The session keys are settled before connecting, so a
// bad key argument ends the run early; the address cannot be, since it comes from the Handler and
// depends on the fetched record's activation constraints.
void PersonalizeRun(Invocation& c) {
  const std::string dev_id = IDArgumentOrFatal(c, 0, "Device ID");
  const std::string app_id = util::GetAppID(*ctx);
  const auto nwk_s_key =
      GivenOrGenerated<types::NwkSKey>(c, 1, "NwkSKey", types::ParseNwkSKey, RandomKey<types::NwkSKey>);
  const auto app_s_key =
      GivenOrGenerated<types::AppSKey>(c, 2, "AppSKey", types::ParseAppSKey, RandomKey<types::AppSKey>);

  auto [conn, manager] = util::GetHandlerManager(ctx, app_id);
  handler::Device device = DeviceToChangeOrFatal(conn, *manager, app_id, dev_id);
  // The pointer leads into `device`, so what Personalize changes through it is part of the record
  // that SetDevice sends. It is valid only as long as `device` is.
  protocol::lorawan::Device* lora = device.GetLoRaWANDevice();
  // Only a LoRaWAN device has session keys; sending one back without its
  // LoRaWAN record would only be refused by the Handler.
  if (!lora) log::Fatal(ctx, "Device is not a LoRaWAN device: it cannot be personalized");
  ctx->Info("Requesting DevAddr for device...");
  // The device's own constraints go along with the request: "local" asks for the usages "local"
  // and "abp", and a device without constraints asks for "abp" alone.
  types::DevAddr dev_addr = Must(manager->GetDevAddr(PersonalizeUsages(*lora)), "Could not request device address");
  // Comes after the address request because it overwrites the AppKey, the session keys and the
  // counters in one go, and needs the new address to do so.
  Personalize(*lora, dev_addr, nwk_s_key, app_s_key);
  Must(manager->SetDevice(device), "Could not update Device");
  // Logs the address and both keys because the device itself must be set up with the same values,
  // and generated keys have not been shown until now.
  ctx->WithFields({{"AppID", app_id},
                   {"DevID", dev_id},
                   {"DevAddr", dev_addr},
                   {"NwkSKey", nwk_s_key},
                   {"AppSKey", app_s_key}})
      ->Info("Personalized device");
  util::CloseConn(conn);
}

}  // namespace

void RegisterDevicesRegister(Tree& tree) {
  Command reg;
  reg.use = "register [Device ID] [DevEUI] [AppKey] [Lat,Long]";
  reg.short_help = "Register a new device";
  reg.long_help = "vynctl devices register can be used to register a new device.";
  reg.example = kRegisterExample;
  // One required ID and up to three optional values. RegisterRun's test for four arguments relies
  // on this maximum.
  reg.args = ArgBounds{1, 4};
  reg.run = RegisterRun;
  tree.Add("devices", std::move(reg));

  Command on_join;
  on_join.use = "on-join [Device ID Prefix] [AppKey]";
  on_join.short_help = "Register a new device on join";
  on_join.long_help =
      "vynctl devices register on-join can be used to register a device template for on-join registrations.";
  on_join.args = ArgBounds{1, 2};
  on_join.run = RegisterOnJoinRun;
  // The parent path is "devices register", so this command is typed after `register`, which also
  // runs by itself. It is added after its parent.
  tree.Add("devices register", std::move(on_join));

  Command personalize;
  personalize.use = "personalize [Device ID] [NwkSKey] [AppSKey]";
  personalize.short_help = "Personalize a device";
  personalize.long_help = "vynctl devices personalize can be used to personalize a device (ABP).";
  personalize.example = kPersonalizeExample;
  // The ID is required; either the second session key or both may be left out and are then
  // generated.
  personalize.args = ArgBounds{1, 3};
  personalize.run = PersonalizeRun;
  tree.Add("devices", std::move(personalize));
}

}  // namespace vyn::cmd
