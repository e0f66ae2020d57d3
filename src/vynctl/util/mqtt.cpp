// Credential selection and connection for the MQTT commands.
#include "vynctl/util/mqtt.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "common/format/format.h"
#include "utils/errors/errors.h"
#include "vynctl/util/app.h"
#include "vynctl/util/input.h"
#include "vynctl/util/session.h"
#include "vynctl/util/settings.h"
#include "vynctl/util/table.h"

namespace vyn::util {
namespace {

// The outcome of choosing a login: when err is set, the other two fields are empty. Both may also
// be empty without an error, for a connection without a login.
struct Credentials {
  std::string username;
  std::string password;
  errors::Error err;
};

std::string JoinRights(const types::AccessKey& key) {
  std::string out;
  for (size_t i = 0; i < key.Rights.size(); i++) {
    if (i > 0) out += ",";
    out += key.Rights[i].String();
  }
  return out;
}

// Lets the user pick one of several keys; 0 when the answer is no number.
Result<long long> AskForKey(const log::Logger& ctx, const std::vector<types::AccessKey>& keys) {
  ctx->Infof("Found %d access keys for your application:", static_cast<int>(keys.size()));
  Table table({"", "Name", "Rights"});
  for (size_t i = 0; i < keys.size(); i++) {
    table.AddRow({std::to_string(i + 1), keys[i].Name, JoinRights(keys[i])});
  }
  std::cout << "\n" << table.String() << "\n";
  std::cout << "Which one do you want to use?\n";
  // The prompt has no line end, so it is flushed before the program waits for the answer.
  std::cout << format::Sprintf("Enter the number (1 - %d) > ", static_cast<int>(keys.size()));
  std::cout.flush();
  return ScanNumber(Stdin());
}

// Finds the application's keys and settles on one: the key named by access_key, else the only key,
// else the one the user picks. The user name is the application ID in each case, and the password
// is the chosen key's secret.
Credentials AppCredentials(const log::Logger& ctx, const std::string& access_key) {
  std::string app_id = GetAppID(*ctx);
  Result<account::Application> app = GetAccount(ctx).FindApplication(app_id);
  if (!app.ok()) return {"", "", app.error()};
  const std::vector<types::AccessKey>& keys = app.value().AccessKeys;
  // A given name must match exactly. An unknown name is an error even if the application has just
  // one key, so no other key is used in its place.
  if (!access_key.empty()) {
    for (const types::AccessKey& key : keys) {
      if (key.Name == access_key) return {app_id, key.Key, {}};
    }
    return {"", "", errors::New(format::Sprintf("Access key with name %s does not exist",
                                                access_key))};
  }
  if (keys.empty()) {
    return {"", "",
            errors::New("Can not connect to MQTT. Your application does not have any access keys.")};
  }
  if (keys.size() == 1) return {app_id, keys[0].Key, {}};
  Result<long long> choice = AskForKey(ctx, keys);
  if (!choice.ok()) return {"", "", choice.error()};
  // ScanNumber gives 0 for an answer that is no number, so "abc" is refused here along with
  // numbers out of range. With three keys, 1 to 3 pass and select indexes 0 to 2.
  if (*choice < 1 || *choice > static_cast<long long>(keys.size())) {
    return {"", "", errors::New("Invalid choice for access key")};
  }
  return {app_id, keys[static_cast<size_t>(*choice - 1)].Key, {}};
}

// A configured user name takes priority, and access_key is then not looked at. Without one, the
// broker address decides between application credentials and a connection without a login.
Credentials MQTTCredentials(const log::Logger& ctx, const std::string& access_key) {
  std::string username = GetString(setting::kMQTTUsername);
  std::string password = GetString(setting::kMQTTPassword);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test:
  // "localhost:1883" counts as local whatever its port.
  if (username.empty() && GetString(setting::kMQTTAddress).rfind("localhost", 0) != 0) {
    return AppCredentials(ctx, access_key);
  }
  if (username.empty() && !password.empty()) {
    // MQTT 3.1.1 forbids it, and brokers refuse every such connection.
    ctx->Warn("Not sending mqtt-password: MQTT allows a password only together with a user name "
              "(set mqtt-username)");
    password.clear();
  }
  return {username, password, {}};
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The size test comes first because the unsigned subtraction would wrap around for a text
  // shorter than the suffix.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Credentials are settled before the address is checked, so the user may be asked for a key before
// a port 8883 address is refused. log::Fatal ends the run, which is why no branch returns a null
// client.
std::unique_ptr<mqtt::Client> GetMQTT(const log::Logger& ctx, const std::string& access_key) {
  Credentials creds = MQTTCredentials(ctx, access_key);
  if (creds.err) log::Fatal(ctx, "Failed to get MQTT credentials", creds.err);
  std::string address = GetString(setting::kMQTTAddress);
  if (EndsWith(address, ":8883")) log::Fatal(ctx, "TLS connections are not yet supported by vynctl");
  std::string broker = format::Sprintf("%s://%s", "tcp", address);
  std::unique_ptr<mqtt::Client> client =
      mqtt::NewClient(ctx, "vynctl", creds.username, creds.password, {broker});
  ctx->WithFields(log::Fields{{"MQTT Broker", broker}, {"Username", creds.username}})
      ->Info("Connecting to MQTT...");
  if (errors::Error err = client->Connect()) {
    // The library's threads end with the client, before the run ends.
    client.reset();
    log::Fatal(ctx, "Could not connect", err);
  }
  return client;
}

}  // namespace vyn::util
