// The flags of `devices set` as the command reads them, the changes they
// make, and every row of the flag table checked to change what it names.
#include "vynctl/cmd/devices_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "testing/harness/harness.h"
#include "utils/errors/gtest.h"

namespace vyn::cmd {
namespace {

using ::testing::ElementsAre;
using vyn::testing::RunResult;
using vyn::testing::Sandbox;

// What the flag tokens ("--fcnt-up=0") ask for, read through the rows, or
// the failure of the reading.
std::optional<FlagFailure> Read(const std::vector<std::string>& tokens, DeviceChanges& changes) {
  // Built once and never resized, because each FlagSet is handed pointers into this vector rather
  // than the flags themselves.
  static const std::vector<Flag> flags = DeviceSetCommandFlags();
  std::vector<const Flag*> pointers;
  for (const Flag& f : flags) pointers.push_back(&f);
  FlagSet set(pointers);
  // A token that cannot be parsed comes back in the same form as a value rejected by a row, so
  // callers have one failure to check.
  if (errors::Error err = set.Parse(tokens)) return FlagFailure{err.Text(), err};
  return ReadDeviceChanges(set, changes);
}

// The result stays usable after the flag set inside Read is gone: each change points at a row of
// the static table, and its step holds its own copy of the value.
DeviceChanges Changes(const std::vector<std::string>& tokens) {
  DeviceChanges changes;
  std::optional<FlagFailure> failure = Read(tokens, changes);
  // The message is streamed only when the expectation fails, which is exactly when failure holds a
  // value, so the dereference never touches an empty optional.
  EXPECT_FALSE(failure.has_value()) << failure->message;
  return changes;
}

// The fields get values that differ from the flag defaults, so a change applied by mistake shows
// up when a device is compared with a new copy.
handler::Device Fetched() {
  handler::Device d;
  d.AppID = "test";
  d.DevID = "test";
  auto& lora = d.InitLoRaWANDevice();
  lora.FCntUp = 10;
  lora.FCntDown = 20;
  lora.Uses32BitFCnt = true;
  d.Latitude = 1;
  d.Description = "kept";
  return d;
}

TEST(SetChanges, Counters) {
  handler::Device d = Fetched();
  // Zero is a real request here, since the counter flags default to -1. The value -2 keeps its low
  // 32 bits: 4294967296 - 2 = 4294967294.
  ChangeOutcome o = ApplyDeviceChanges(d, Changes({"--fcnt-up=0", "--fcnt-down=-2"}));
  EXPECT_FALSE(o.refused);
  EXPECT_EQ(o.fatal, "");
  EXPECT_EQ(d.GetLoRaWANDevice()->FCntUp, 0u);
  EXPECT_EQ(d.GetLoRaWANDevice()->FCntDown, 4294967294u);

  handler::Device e = Fetched();
  ApplyDeviceChanges(e, Changes({}));
  EXPECT_TRUE(e.Equal(Fetched()));
  // A flag counts as default by its value, not by being absent from the command line. If
  // --fcnt-up=-1 got as far as Counter, it would store 4294967295.
  ApplyDeviceChanges(e, Changes({"--fcnt-up=-1", "--latitude=0", "--description=", "--attr-set=", "--override=false"}));
  EXPECT_TRUE(e.Equal(Fetched()));
  // Switch ignores the boolean it is handed, so --enable-fcnt-check=false has to be dropped during
  // reading; otherwise it would enable the check.
  EXPECT_TRUE(Changes({"--fcnt-up=-1", "--enable-fcnt-check=false"}).changes().empty());
}

TEST(SetChanges, FlagPairsAndDefaults) {
  handler::Device d = Fetched();
  // Row order decides the winner, not token order. DisableFCntCheck is written false and then
  // true, Uses32BitFCnt true and then false, and swapping the tokens would give the same result.
  ApplyDeviceChanges(
      d, Changes({"--enable-fcnt-check", "--disable-fcnt-check", "--32-bit-fcnt", "--16-bit-fcnt", "--altitude=5"}));
  EXPECT_TRUE(d.GetLoRaWANDevice()->DisableFCntCheck);
  EXPECT_FALSE(d.GetLoRaWANDevice()->Uses32BitFCnt);
  EXPECT_EQ(d.Latitude, 1);
  EXPECT_EQ(d.Altitude, 5);
  EXPECT_EQ(d.Description, "kept");
}

TEST(SetChanges, IdentifiersNeedOverride) {
  handler::Device d = Fetched();
  // The dev-addr row comes before app-key and its step returns false, which ends the loop. The
  // short app-key is therefore never parsed and adds no fatal message.
  ChangeOutcome o = ApplyDeviceChanges(d, Changes({"--dev-addr=26001ADA", "--app-key=00"}));
  EXPECT_TRUE(o.refused);
  EXPECT_THAT(o.warnings, ElementsAre("Manually changing the DevAddr of a device might break routing for this device",
                                      "Use the --override flag if you're really sure you want to do this"));
  EXPECT_FALSE(d.GetLoRaWANDevice()->DevAddr);

  // The override may follow the identifier, because Asks searches all collected changes. It
  // silences only the hint about --override; the routing warning remains, hence one warning.
  o = ApplyDeviceChanges(d, Changes({"--dev-addr=26001ADA", "--override"}));
  EXPECT_FALSE(o.refused);
  EXPECT_EQ(o.warnings.size(), 1u);
  EXPECT_EQ(d.GetLoRaWANDevice()->DevAddr->String(), "26001ADA");

  // One hex digit is missing. ParseInto returns before assigning, so a failed parse leaves the
  // earlier address in place.
  o = ApplyDeviceChanges(d, Changes({"--dev-addr=26001AD", "--override"}));
  EXPECT_THAT(o.fatal, ::testing::StartsWith("Invalid DevAddr: "));

  // Two warnings, not four: the refused AppEUI gives its warning and the hint, then the loop stops
  // before DevEUI. Each call returns a new outcome, so nothing carries over from the calls above.
  o = ApplyDeviceChanges(d, Changes({"--app-eui=70B3D57EF0000024", "--dev-eui=0001D544B2936FCE"}));
  EXPECT_THAT(o.warnings[0], ::testing::HasSubstr("AppEUI"));
  EXPECT_EQ(o.warnings.size(), 2u);
}

TEST(SetChanges, BadKey) {
  handler::Device d = Fetched();
  // Keys need no override. Their text is parsed when the change is applied, not when flags are
  // read, so Changes succeeds and the bad length surfaces in the outcome.
  ChangeOutcome o = ApplyDeviceChanges(d, Changes({"--nwk-s-key=0102"}));
  EXPECT_THAT(o.fatal, ::testing::StartsWith("Invalid NwkSKey: "));
}

TEST(SetChanges, Attributes) {
  handler::Device d = Fetched();
  // The entries are a:b:c, x:1 and foo. The first splits into a and b:c, and foo is logged without
  // stopping the rest. Removal is a later row, so it erases the x just added; erasing a missing
  // name does nothing.
  ChangeOutcome o =
      ApplyDeviceChanges(d, Changes({"--attr-set=a:b:c,x:1", "--attr-set=foo", "--attr-remove=x,missing"}));
  EXPECT_EQ(d.Attributes, (std::map<std::string, std::string>{{"a", "b:c"}}));
  EXPECT_THAT(o.errors, ElementsAre("attr-set: cannot parse key:value [foo]"));
}

TEST(SetChanges, DeviceWithoutLoRaWANRecord) {
  handler::Device d;
  d.AppID = "test";
  d.DevID = "test";
  d.Description = "kept";
  // The refusal covers the whole run: the description would be valid alone, but the record check
  // precedes the first step, so it is not applied either.
  ChangeOutcome o = ApplyDeviceChanges(d, Changes({"--fcnt-up=0", "--description=new"}));
  EXPECT_EQ(o.fatal, kNotLoRaWANDevice);
  EXPECT_EQ(d.GetLoRaWANDevice(), nullptr);
  EXPECT_EQ(d.Description, "kept");

  o = ApplyDeviceChanges(d, Changes({"--description=new", "--altitude=3"}));
  EXPECT_EQ(o.fatal, "");
  EXPECT_EQ(d.GetLoRaWANDevice(), nullptr);
  EXPECT_EQ(d.Description, "new");
  EXPECT_EQ(d.Altitude, 3);
}

TEST(SetChanges, ValuesThatCanNeverApplyFailTheReading) {
  struct Case {
    std::string token;
    std::string message;
  };
  // The altitudes lie one past each end of the 32-bit range. NaN fails every comparison, so it is
  // caught only because Coordinate negates an in-range test; testing for below or above the bounds
  // would let it through.
  const Case cases[] = {
      {"--latitude=90.5", "Invalid latitude: Latitude should be in range [-90, 90]"},
      {"--latitude=nan", "Invalid latitude: Latitude should be in range [-90, 90]"},
      {"--longitude=-180.5", "Invalid longitude: Longitude should be in range [-180, 180]"},
      {"--altitude=2147483648", "Invalid altitude: 2147483648 does not fit in 32 bits"},
      {"--altitude=-2147483649", "Invalid altitude: -2147483649 does not fit in 32 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    DeviceChanges changes;
    // The counter row is read first, so its change is already in the collection when the second
    // flag fails. After a failure the collection may be partly filled and should not be applied.
    std::optional<FlagFailure> failure = Read({"--fcnt-up=0", c.token}, changes);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, c.message);
    EXPECT_FALSE(failure->err);
  }
  // The bounds themselves are taken; a coordinate too small for a 32-bit
  // float changes nothing, as 0 does.
  handler::Device d = Fetched();
  ApplyDeviceChanges(d, Changes({"--latitude=-90", "--longitude=180", "--altitude=-2147483648"}));
  EXPECT_EQ(d.Latitude, -90);
  EXPECT_EQ(d.Longitude, 180);
  EXPECT_EQ(d.Altitude, -2147483648);
  // The smallest positive 32-bit float is about 1.4e-45, so 1e-50 narrows to 0 and the reading
  // carries no step.
  EXPECT_TRUE(Changes({"--latitude=1e-50"}).changes().empty());
}

// A value for each flag that changes a device of `Bases`. A new flag needs
// its value here, and is then checked like every other.
const std::map<std::string, std::string>& Samples() {
  // Each value must differ from its flag's default and from what at least one base device holds,
  // such as counter 7 against 10 and 20, or floor 3 against 2.
  static const std::map<std::string, std::string> samples = {
      {"override", "true"},
      {"app-eui", "70B3D57EF00000FF"},
      {"dev-eui", "0004A30B001B7AD2"},
      {"dev-addr", "26001ADA"},
      {"nwk-s-key", "C7F1A3E5092B4D6F8A0C2E4B6D8F1A3C"},
      {"app-s-key", "9B4E2C7A1F3D5068B2D4F6A8C0E1A3B5"},
      {"app-key", "00112233445566778899AABBCCDDEEFF"},
      {"fcnt-up", "7"},
      {"fcnt-down", "7"},
      {"enable-fcnt-check", "true"},
      {"disable-fcnt-check", "true"},
      {"32-bit-fcnt", "true"},
      {"16-bit-fcnt", "true"},
      {"latitude", "52.37"},
      {"longitude", "4.89"},
      {"altitude", "12"},
      {"description", "on the roof"},
      {"attr-set", "floor:3"},
      {"attr-remove", "floor"},
  };
  return samples;
}

// Two fetched devices whose switches stand the other way round, so that
// every change shows on at least one of them.
std::vector<handler::Device> Bases() {
  // For example, --16-bit-fcnt shows only on the first device and --enable-fcnt-check only on the
  // second. The floor attribute gives --attr-remove something to erase.
  handler::Device one = Fetched();
  one.Attributes["floor"] = "2";
  handler::Device other = one;
  other.GetLoRaWANDevice()->Uses32BitFCnt = false;
  other.GetLoRaWANDevice()->DisableFCntCheck = true;
  return {one, other};
}

// The device without its LoRaWAN record, to compare what lies around it.
handler::Device Around(handler::Device d) {
  // The parameter is a copy, so the caller's device keeps its record. With the variant emptied,
  // GetLoRaWANDevice returns null, which the refusal check below relies on.
  d.Device = std::monostate();
  return d;
}

TEST(SetFlagRows, EachFlagAloneChangesTheRecordItNames) {
  for (const DeviceSetFlag& row : DeviceSetFlags()) {
    const std::string& name = row.flag.name;
    SCOPED_TRACE("--" + name);
    auto sample = Samples().find(name);
    if (sample == Samples().end()) {
      ADD_FAILURE() << "no sample value for --" << name << " in Samples()";
      continue;
    }
    // The override lets identifier changes through and changes nothing itself.
    std::vector<std::string> tokens = {"--" + name + "=" + sample->second};
    if (name != kOverrideFlag) tokens.push_back("--" + std::string(kOverrideFlag));
    const DeviceChanges changes = Changes(tokens);
    // Every token must yield one change: two for an ordinary flag with its override, one for the
    // override alone. A sample equal to its default would fail here.
    ASSERT_EQ(changes.changes().size(), tokens.size());
    EXPECT_TRUE(changes.Asks(name));

    bool lorawan_changed = false;
    bool around_changed = false;
    for (const handler::Device& base : Bases()) {
      handler::Device d = base;
      ChangeOutcome outcome = ApplyDeviceChanges(d, changes);
      EXPECT_EQ(outcome.fatal, "");
      EXPECT_FALSE(outcome.refused);
      EXPECT_THAT(outcome.errors, ::testing::IsEmpty());
      lorawan_changed |= !d.GetLoRaWANDevice()->Equal(*base.GetLoRaWANDevice());
      around_changed |= !Around(d).Equal(Around(base));
    }
    // Checked in both directions: a row must change the record it names and leave the other alone.
    // For the override, both sides must stay unchanged.
    EXPECT_EQ(lorawan_changed, row.target == SetTarget::LoRaWAN);
    EXPECT_EQ(around_changed, row.target == SetTarget::Device);
    EXPECT_EQ(changes.ChangesLoRaWAN(), row.target == SetTarget::LoRaWAN);

    // A device without a LoRaWAN record refuses exactly the LoRaWAN changes.
    handler::Device plain = Around(Bases()[0]);
    ChangeOutcome outcome = ApplyDeviceChanges(plain, changes);
    EXPECT_EQ(outcome.fatal, row.target == SetTarget::LoRaWAN ? kNotLoRaWANDevice : "");
    EXPECT_EQ(plain.GetLoRaWANDevice(), nullptr);
  }
}

TEST(SetFlagRows, TheHelpListsEveryFlagWithItsKindAndDefault) {
  Sandbox box;
  RunResult r = box.Run({"devices", "set", "--help"});
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t start = r.out.find("Flags:\n");
  const size_t end = r.out.find("\nGlobal Flags:\n");
  // Both headings must be found before slicing, since substr throws when its start is npos.
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  // The help sorts flags by name, unlike the table, whose order is the order of application.
  EXPECT_EQ(r.out.substr(start, end - start),
            "Flags:\n"
            "  -h, --help                  help for set\n"
            "      --16-bit-fcnt           Use 16 bit FCnt\n"
            "      --32-bit-fcnt           Use 32 bit FCnt (default)\n"
            "      --altitude int          Set altitude\n"
            "      --app-eui string        Set AppEUI\n"
            "      --app-key string        Set AppKey\n"
            "      --app-s-key string      Set AppSKey\n"
            "      --attr-remove strings   Remove device attribute\n"
            "      --attr-set strings      Add a device attribute (key:value)\n"
            "      --description string    Set Description\n"
            "      --dev-addr string       Set DevAddr\n"
            "      --dev-eui string        Set DevEUI\n"
            "      --disable-fcnt-check    Disable FCnt check\n"
            "      --enable-fcnt-check     Enable FCnt check (default)\n"
            "      --fcnt-down int         Set FCnt Down (default -1)\n"
            "      --fcnt-up int           Set FCnt Up (default -1)\n"
            "      --latitude float        Set latitude\n"
            "      --longitude float       Set longitude\n"
            "      --nwk-s-key string      Set NwkSKey\n"
            "      --override              Override protection against breaking changes\n");
}

}  // namespace
}  // namespace vyn::cmd
