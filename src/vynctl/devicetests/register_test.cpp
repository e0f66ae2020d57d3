// `devices register` and `devices register on-join` against the fake
// Handler and account server: the records sent, the generated values, the
// on-join access key found or created, and every failure.
#include <nlohmann/json.hpp>

#include "vynctl/devicetests/device_writes.h"

namespace vyn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// 8 bytes as 16 hex digits, in upper case like the output, so that it can be compared with the
// printed value. The AppKey below is 16 bytes in 32 digits.
constexpr char kDevEUI[] = "0001D544B2936FCE";
constexpr char kAppKey[] = "5CB9F6DDA56908133B25FBCD19B6A251";

// The record `devices register` sends, before the generated values.
::handler::Device OTAADevice(const std::string& dev_id, const std::string& dev_eui, const std::string& app_key) {
  ::handler::Device d;
  // The application and device IDs stand twice in the record, outside and in its LoRaWAN part, and
  // both places must agree. Latitude and longitude are left for the caller to set.
  d.set_app_id(kAppID);
  d.set_dev_id(dev_id);
  ::lorawan::Device* lora = d.mutable_lorawan_device();
  lora->set_app_eui(Raw(kAppEUI));
  lora->set_dev_eui(Raw(dev_eui));
  lora->set_app_id(kAppID);
  lora->set_dev_id(dev_id);
  lora->set_app_key(Raw(app_key));
  lora->set_uses32_bit_f_cnt(true);
  return d;
}

// The text of one log field "Name=VALUE" in a line of `out`.
std::string Field(const std::string& out, const std::string& message, const std::string& name) {
  // On a miss the function returns a text in angle brackets, so a matcher fails with the reason in
  // its output instead of an exception from substr.
  size_t line = out.find(message);
  if (line == std::string::npos) return "<no line " + message + ">";
  size_t end = out.find('\n', line);
  // The space in front keeps a name from matching the end of a longer one: "EUI" would otherwise
  // be found in "AppEUI=".
  size_t at = out.find(" " + name + "=", line);
  // A match behind the end of the line belongs to a later line and counts as missing.
  if (at == std::string::npos || at > end) return "<no field " + name + ">";
  // Skips the space, the name and the equals sign: for DevEUI that is 6 + 2 = 8 characters.
  at += name.size() + 2;
  // The value runs to the next space or newline, or to the end of the text if there is neither. A
  // value with a space in it would be cut there.
  return out.substr(at, out.find_first_of(" \n", at) - at);
}

class Register : public DeviceWriteTest {
 protected:
  // Registering needs just this one answer, because the device is written without being read
  // first.
  Register() { handler.calls.On("SetDevice", Answer::Ok()); }
};

// Leaving out the last arguments moves from given to generated values: first the AppKey, then the
// DevEUI too. Given values may be in lower case and come out in upper case, while the device ID is
// turned to lower case, as "MyDevice" to "mydevice". The location is latitude first, so
// "52.37,4.89" gives latitude 52.37.
TEST_F(Register, SendsTheDeviceOfTheArguments) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string dev_id;
    bool dev_eui_generated, app_key_generated;
    float latitude, longitude;
  };
  const Case cases[] = {
      {"everything generated", {"test"}, "test", true, true, 0, 0},
      {"DevEUI given", {"test", kDevEUI}, "test", false, true, 0, 0},
      {"both given, lower-case", {"test", "0001d544b2936fce", "5c1a9e3f7b2d4086a1c3e5f7092b4d6f"}, "test", false,
       false, 0, 0},
      {"upper-case ID and a location", {"MyDevice", kDevEUI, kAppKey, "52.37,4.89"}, "mydevice", false, false, 52.37f,
       4.89f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The check for a single SetDevice below would otherwise count the rounds before.
    handler.calls.ClearCalls();
    std::vector<std::string> args = {"devices", "register"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    std::vector<::handler::Device> sent = Sent<::handler::Device>("SetDevice");
    ASSERT_EQ(sent.size(), 1u);
    const ::lorawan::Device& lora = sent[0].lorawan_device();
    // The sizes are in raw bytes, not hex digits. The check also guards the access to the first
    // byte of the DevEUI further down.
    ASSERT_EQ(lora.dev_eui().size(), 8u);
    ASSERT_EQ(lora.app_key().size(), 16u);
    // Generated values are read back from the sent record, so the comparison of the records then
    // tests the other fields, and the output line is checked against what was really sent.
    const std::string dev_eui = c.dev_eui_generated ? Hex(lora.dev_eui()) : std::string(kDevEUI);
    const std::string app_key = c.app_key_generated ? Hex(lora.app_key()) : std::string(kAppKey);
    ::handler::Device want = OTAADevice(c.dev_id, dev_eui, app_key);
    want.set_latitude(c.latitude);
    want.set_longitude(c.longitude);
    ExpectSameRecord(sent[0], want);
    // A generated DevEUI begins with a zero byte; the other seven are left to chance.
    if (c.dev_eui_generated) {
      EXPECT_EQ(lora.dev_eui()[0], '\0');
    }
    if (c.app_key_generated) {
      EXPECT_NE(app_key, std::string(32, '0'));
    }

    EXPECT_EQ(r.out.find("Generating random DevEUI...") != std::string::npos, c.dev_eui_generated);
    EXPECT_EQ(r.out.find("Generating random AppKey...") != std::string::npos, c.app_key_generated);
    // The DevEUI is generated before the AppKey, in the order of the arguments.
    if (c.dev_eui_generated) {
      EXPECT_LT(r.out.find("random DevEUI"), r.out.find("random AppKey"));
    }
    EXPECT_LT(r.out.find("Using Application"), r.out.find("Discovering Handler..."));
    // The newline right after DevID shows that the location is not part of this line, although the
    // last case sends one.
    EXPECT_THAT(r.out, HasSubstr("INFO Registered device                        AppEUI=70B3D57EF0000024 AppID=test "
                                 "AppKey=" + app_key + " DevEUI=" + dev_eui + " DevID=" + c.dev_id + "\n"));
    EXPECT_EQ(handler.calls.CallsTo("SetDevice")[0].Metadata("token"), kScopedToken);
  }
}

// ClearCalls is left out on purpose of the comparison: both records have to be in the list, in the
// order of the runs. The third run looks at the printed value, two zeros and 14 more digits, 16 in
// all.
TEST_F(Register, GeneratedValuesDifferFromRunToRun) {
  ASSERT_EQ(Run({"devices", "register", "one"}).status, 0);
  ASSERT_EQ(Run({"devices", "register", "two"}).status, 0);
  std::vector<::handler::Device> sent = Sent<::handler::Device>("SetDevice");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].lorawan_device().dev_eui(), sent[1].lorawan_device().dev_eui());
  EXPECT_NE(sent[0].lorawan_device().app_key(), sent[1].lorawan_device().app_key());
  EXPECT_THAT(Field(Run({"devices", "register", "three"}).out, "Registered device", "DevEUI"),
              MatchesRegex("00[0-9A-F]{14}"));
}

// The DevEUI is tried with 15 digits, with 17, and with 16 of which the last is no hex digit. A
// location needs two numbers, and a latitude of 91 lies beyond the pole at 90. The last two rows
// have one argument too many and none at all.
TEST_F(Register, BadArgumentsSendNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{""}, "Device ID not valid: can not be empty"},
      {{"a b"}, "Device ID not valid"},
      {{"test", "0001D544B2936FC"}, "Invalid DevEUI: "},
      {{"test", "0001D544B2936FCE0"}, "Invalid DevEUI: "},
      {{"test", "0001D544B2936FCX"}, "Invalid DevEUI: "},
      {{"test", kDevEUI, "5C1A"}, "Invalid AppKey: "},
      {{"test", kDevEUI, kAppKey, "52.37"}, "Invalid location"},
      {{"test", kDevEUI, kAppKey, "91,4.89"}, "Invalid location"},
      {{"test", kDevEUI, kAppKey, "52.37,4.89", "extra"}, "Invalid number of arguments to command"},
      {{}, "Invalid number of arguments to command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = {"devices", "register"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out + r.err, HasSubstr(c.line));
    EXPECT_THAT(r.out, Not(HasSubstr("Registered device")));
    EXPECT_THAT(handler.calls.Calls(), ::testing::IsEmpty());
    // The Handler is not even looked up, so the arguments are checked before any connection is
    // made.
    EXPECT_THAT(discovery.calls.Calls(), ::testing::IsEmpty());
  }
}

// The short message alone would not tell the user what to type, so the expected format must be
// printed along with it.
TEST_F(Register, LocationErrorIsAttached) {
  RunResult r = Run({"devices", "register", "test", kDevEUI, kAppKey, "52.37"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Invalid location"));
  EXPECT_THAT(r.out, HasSubstr("Location should be on the <latitude>,<longitude> format"));
}

// "on-join" would also do as a device ID, with "test" as its DevEUI. The subcommand has to win,
// which the message about the template shows.
TEST_F(Register, OnJoinIsTheSubcommand) {
  // The lambda is called on the spot to build the reply. With an access key already in the
  // application, the run needs no account server.
  handler.calls.On("GetApplication", Answer::Reply([] {
                     ::handler::Application app;
                     app.set_app_id(kAppID);
                     app.set_register_on_join_access_key("vyn-onjoin-key");
                     return app;
                   }()));
  RunResult r = Run({"devices", "register", "on-join", "test"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("Registered on-join device template"));
  EXPECT_THAT(r.out, Not(HasSubstr("Registered device ")));
}

// A single row is enough, since SetDevice is the only Handler method a registration calls.
TEST_F(Register, HandlerRefusals) {
  ExpectRefusals({{"SetDevice", "Could not register Device", {"SetDevice"}}},
                 [&] { handler.calls.On("SetDevice", Answer::Ok()); },
                 [&] { return Run({"devices", "register", "test"}); });
}

// --- on-join ---------------------------------------------------------------

constexpr char kFindApp[] = "/api/v2/applications/test";
// A GET on the application path above returns the application with its keys; a POST to this path
// adds a key.
constexpr char kAddKey[] = "/api/v2/applications/test/access-keys";

::handler::Application HandlerApp(const std::string& on_join_key) {
  ::handler::Application app;
  // Format and decoder are filled so that a write of the application which keeps just the new
  // access key, and loses the rest, is noticed.
  app.set_app_id(kAppID);
  app.set_payload_format("custom");
  app.set_decoder("function Decoder(b) { return {}; }");
  app.set_register_on_join_access_key(on_join_key);
  return app;
}

::handler::Device Template(const std::string& prefix, const std::string& app_key) {
  ::handler::Device d = OTAADevice(prefix, "0000000000000000", app_key);
  // A template is an OTAA device whose ID is the prefix, with no DevEUI of its own. The AppEUI is
  // written into the description as text, so it must match the one that OTAADevice sets.
  d.set_description("Device template for on-join registrations for 70B3D57EF0000024");
  return d;
}

std::string AccountApp(const nlohmann::json& keys) {
  // The body with which the account server answers the GET; `keys` has to be a JSON array.
  return nlohmann::json({{"id", kAppID}, {"name", "Test"}, {"access_keys", keys}}).dump();
}

class OnJoin : public DeviceWriteTest {
 protected:
  // GetApplication is left out because its answer decides the path: an application with a key
  // leads straight to the template, one without a key goes by the account server first.
  OnJoin() {
    handler.calls.On("SetDevice", Answer::Ok());
    handler.calls.On("SetApplication", Answer::Ok());
  }
  // Takes the arguments by value, so the words of the command can be put in front without changing
  // the list of the caller.
  RunResult OnJoinRun(std::vector<std::string> args) {
    args.insert(args.begin(), {"devices", "register", "on-join"});
    return Run(args);
  }
};

// With a key in place the application is neither saved again nor looked up on the account server.
// The prefix is turned to lower case like a device ID.
TEST_F(OnJoin, ApplicationWithAKeyGoesStraightToTheTemplate) {
  handler.calls.On("GetApplication", Answer::Reply(HandlerApp("vyn-onjoin-key")));
  RunResult r = OnJoinRun({"MyPrefix", kAppKey});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(Methods(), ElementsAre("GetApplication", "SetDevice"));
  EXPECT_EQ(Sent<::handler::ApplicationIdentifier>("GetApplication")[0].app_id(), kAppID);
  ExpectSameRecord(Sent<::handler::Device>("SetDevice")[0], Template("myprefix", kAppKey));
  EXPECT_THAT(account.RequestsTo("GET", kFindApp), ::testing::IsEmpty());
  EXPECT_THAT(r.out, Not(HasSubstr("Generating random AppKey...")));
  EXPECT_THAT(r.out, HasSubstr("WARN On-join registration does not follow LoRaWAN best practices. Unless you "
                               "implement additional security\n"));
  // The warning is split over two log lines, so it can't be matched as one text; the order of the
  // halves is checked instead.
  EXPECT_LT(r.out.find("best practices"), r.out.find("measures, it may corrupt your entire application if even one "
                                                      "of your devices gets compromised.\n"));
  // DevID follows AppKey directly: unlike the line of a normal registration, this one shows no
  // DevEUI.
  EXPECT_THAT(r.out, HasSubstr("INFO Registered on-join device template       AppEUI=70B3D57EF0000024 AppID=test "
                               "AppKey=" + std::string(kAppKey) + " DevID=myprefix\n"));
}

// A key is reused if its name is exactly "register-on-join", and the first such key wins: of
// `other`, `named` and `second` it is "vyn-existing". Its rights are not looked at, as `named`
// lacks "devices". A name that merely starts the same way does not count, so a new key is
// requested.
TEST_F(OnJoin, KeyReusedOrCreated) {
  struct Case {
    const char* name;
    nlohmann::json keys;
    bool created;
    std::string key;
  };
  // In nlohmann::json a braced list of name and value pairs becomes an object, while {"devices"}
  // becomes an array with one element.
  const nlohmann::json other = {{"name", "register-on-join-old"}, {"key", "vyn-other"}, {"rights", {"devices"}}};
  const nlohmann::json named = {{"name", "register-on-join"}, {"key", "vyn-existing"}, {"rights", {"messages:up:r"}}};
  const nlohmann::json second = {{"name", "register-on-join"}, {"key", "vyn-second"}, {"rights", {"devices"}}};
  // The empty list is spelt array() because plain {} would give JSON null.
  const Case cases[] = {
      {"named key among others, whatever its rights", {other, named, second}, false, "vyn-existing"},
      {"only a similar name", {other}, true, "vyn-created"},
      {"no keys", nlohmann::json::array(), true, "vyn-created"},
  };
  // Set once for all rounds. Only the reply to the GET changes with the case, so it is set within
  // the loop.
  handler.calls.On("GetApplication", Answer::Reply(HandlerApp("")));
  account.On("POST", kAddKey,
             Reply::JSON(201, R"({"name":"register-on-join","key":"vyn-created","rights":["devices"]})"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.calls.ClearCalls();
    account.ClearRequests();
    account.On("GET", kFindApp, Reply::JSON(200, AccountApp(c.keys)));
    RunResult r = OnJoinRun({"test"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // The key is saved in the application before the template is written, so a template is not
    // left behind without a key to go with it.
    ASSERT_THAT(Methods(), ElementsAre("GetApplication", "SetApplication", "SetDevice"));
    ExpectSameRecord(Sent<::handler::Application>("SetApplication")[0], HandlerApp(c.key));
    std::vector<::handler::Device> sent = Sent<::handler::Device>("SetDevice");
    // The AppKey is random here and taken from the sent record itself, so this line tests every
    // field but that one.
    ExpectSameRecord(sent[0], Template("test", Hex(sent[0].lorawan_device().app_key())));
    EXPECT_THAT(r.out, HasSubstr("Generating random AppKey..."));
    EXPECT_LT(r.out.find("Application does not have a RegisterOnJoinAccessKey"), r.out.find("Looking for existing key"));

    std::vector<RecordedRequest> added = account.RequestsTo("POST", kAddKey);
    // Also proves the opposite: a key that was found must not lead to a POST.
    ASSERT_EQ(added.size(), c.created ? 1u : 0u);
    if (c.created) {
      // Parsed and compared as values, so neither spacing nor the order of the members matters.
      // "devices" is the one right that is asked for.
      EXPECT_EQ(nlohmann::json::parse(added[0].body),
                nlohmann::json({{"name", "register-on-join"}, {"rights", {"devices"}}}));
      EXPECT_LT(r.out.find("No key found"), r.out.find("Requesting a new key..."));
      EXPECT_LT(r.out.find("Requesting a new key..."), r.out.find("New key registered"));
      EXPECT_THAT(r.out, Not(HasSubstr("Using existing key...")));
    } else {
      EXPECT_THAT(r.out, HasSubstr("Using existing key..."));
      EXPECT_THAT(r.out, Not(HasSubstr("No key found")));
    }
  }
}

// 19 characters are accepted and 20 are refused, before any call to the Handler.
TEST_F(OnJoin, PrefixLength) {
  handler.calls.On("GetApplication", Answer::Reply(HandlerApp("vyn-onjoin-key")));
  const std::string limit(19, 'p');
  RunResult r = OnJoinRun({limit});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Sent<::handler::Device>("SetDevice")[0].dev_id(), limit);

  handler.calls.ClearCalls();
  r = OnJoinRun({limit + "p"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out,
              HasSubstr("Device ID Prefix is too long for on-join registration. The maximum length is 19."));
  EXPECT_THAT(handler.calls.Calls(), ::testing::IsEmpty());
}

// The AppKey is one digit short with 31. On-join takes at most two arguments, so "extra" is one
// too many.
TEST_F(OnJoin, BadArgumentsSendNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{""}, "Device ID Prefix not valid: can not be empty"},
      {{"test", "5C22A257F910F9BBA1BF69E8668D858"}, "Invalid AppKey: "},
      {{"test", kAppKey, "extra"}, "Invalid number of arguments to command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunResult r = OnJoinRun(c.args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out + r.err, HasSubstr(c.line));
    EXPECT_THAT(handler.calls.Calls(), ::testing::IsEmpty());
  }
}

// The application has to come without a key and the account server without a matching one. With a
// key in place SetApplication would be skipped, and its refusal could not happen.
TEST_F(OnJoin, HandlerRefusals) {
  ExpectRefusals(
      {
          {"GetApplication", "Could not get Application from Handler", {"GetApplication"}},
          {"SetApplication", "Could not set Application on Handler", {"GetApplication", "SetApplication"}},
          {"SetDevice", "Could not register Device", {"GetApplication", "SetApplication", "SetDevice"}},
      },
      [&] {
        handler.calls.On("GetApplication", Answer::Reply(HandlerApp("")));
        handler.calls.On("SetApplication", Answer::Ok());
        handler.calls.On("SetDevice", Answer::Ok());
        account.On("GET", kFindApp, Reply::JSON(200, AccountApp(nlohmann::json::array())));
        account.On("POST", kAddKey,
                   Reply::JSON(201, R"({"name":"register-on-join","key":"vyn-created","rights":["devices"]})"));
      },
      [&] { return OnJoinRun({"test"}); });
}

// Whether the lookup or the creation of the key fails, the Handler has seen nothing but the read:
// neither application nor template is written.
TEST_F(OnJoin, AccountFailures) {
  struct Case {
    const char* target;
    Reply reply;
    std::string line;
  };
  const Case cases[] = {
      {kFindApp, Reply::Error(404, 404, "no such app"), "Could not get Application from Account"},
      {kAddKey, Reply::Error(403, 403, "no right"), "Could not create RegisterOnJoinAccessKey"},
  };
  handler.calls.On("GetApplication", Answer::Reply(HandlerApp("")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    handler.calls.ClearCalls();
    // Restores a working lookup, which the first case replaces with its error; the second case
    // needs it to get as far as the POST.
    account.On("GET", kFindApp, Reply::JSON(200, AccountApp(nlohmann::json::array())));
    // The target is turned into a std::string so that the text is compared and not two pointers.
    // For the lookup this replaces the reply set just above.
    account.On(c.target == std::string(kFindApp) ? "GET" : "POST", c.target, c.reply);
    RunResult r = OnJoinRun({"test"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("FATAL " + c.line));
    EXPECT_THAT(Methods(), ElementsAre("GetApplication"));
  }
}

}  // namespace
}  // namespace vyn::testing
