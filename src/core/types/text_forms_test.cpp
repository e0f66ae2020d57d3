// The JSON and YAML forms of the text-form types.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/types/datarate.h"
#include "core/types/devaddr.h"
#include "core/types/identifiers.h"
#include "core/types/json.h"
#include "core/types/json_time.h"
#include "core/types/yaml.h"

namespace vyn::types {
namespace {

// The zero address becomes an empty string, lower-case hex comes back in upper case, and the /24
// prefix clears the last 8 bits, turning 26001ADA into 26001A00.
TEST(JSONForm, IdentifiersAreTextStrings) {
  nlohmann::json j = {{"app_eui", *ParseAppEUI("70b3d57ef0000024")}, {"dev_addr", DevAddr()},
                      {"prefix", *ParseDevAddrPrefix("26001ADA/24")}, {"rate", DataRate{7, 125}}};
  EXPECT_EQ(j.dump(),
            R"({"app_eui":"70B3D57EF0000024","dev_addr":"","prefix":"26001A00/24","rate":"SF7BW125"})");

  AppEUI eui;
  ASSERT_FALSE(FromJSON(j["app_eui"], eui));
  EXPECT_EQ(eui.String(), "70B3D57EF0000024");
  DevAddrPrefix prefix;
  ASSERT_FALSE(FromJSON(j["prefix"], prefix));
  EXPECT_EQ(prefix.Length, 24);
}

// The order matters: null is read first and must leave the key set, then "" must clear that same
// key.
TEST(JSONForm, EmptyStringReadsAsZeroAndNullLeavesValue) {
  AppKey key = *ParseAppKey("00CF3BA3E3CC6CC2887CA4115725F521");
  ASSERT_FALSE(FromJSON(nlohmann::json(nullptr), key));
  EXPECT_FALSE(key.IsEmpty());
  ASSERT_FALSE(FromJSON(nlohmann::json(""), key));
  EXPECT_TRUE(key.IsEmpty());
}

// Text that is parsed and rejected reports the type's own message, while a JSON number fails
// earlier with a message about the JSON kind.
TEST(JSONForm, ErrorsKeepTheTypeText) {
  DevEUI eui;
  EXPECT_EQ(FromJSON(nlohmann::json("0x12"), eui).Text(), "Invalid input: 0x12 is not hex");
  DataRate rate;
  EXPECT_EQ(FromJSON(nlohmann::json("SF5BW1"), rate).Text(), "vyn/core: Invalid DataRate");
  EXPECT_EQ(FromJSON(nlohmann::json(12), eui).Text(), "json: cannot unmarshal number into a text value");
  JSONTime t;
  // The offset is folded into UTC: 10:32:12 at +02:00 becomes 08:32:12Z.
  EXPECT_FALSE(FromJSON(nlohmann::json("2017-05-11T10:32:12+02:00"), t));
  EXPECT_EQ(nlohmann::json(t).dump(), R"("2017-05-11T08:32:12Z")");
}

// Uses ordered_json because plain nlohmann::json sorts keys and would put "key" before "name".
TEST(JSONForm, AccessKeyInOrderWithNullRights) {
  AccessKey key{"default", "secret", {"messages:up:r", "devices"}};
  EXPECT_EQ(nlohmann::ordered_json(key).dump(),
            R"({"name":"default","key":"secret","rights":["messages:up:r","devices"]})");
  EXPECT_EQ(nlohmann::ordered_json(AccessKey{}).dump(), R"({"name":"","key":"","rights":null})");
  AccessKey back;
  // A missing "key" reads as empty and the unknown member "x" is ignored.
  ASSERT_FALSE(FromJSON(nlohmann::json::parse(R"({"name":"n","rights":["settings"],"x":1})"), back));
  EXPECT_EQ(back, (AccessKey{"n", "", {"settings"}}));
  EXPECT_TRUE(FromJSON(nlohmann::json::parse(R"({"name":5})"), back));
  EXPECT_EQ(FromJSON(nlohmann::json("key"), back).Text(), "json: cannot unmarshal string into AccessKey");
}

// Matching is case-sensitive, and an empty right is not found in an empty list.
TEST(AccessKey, HasRightIsExact) {
  AccessKey key{"k", "", {"Settings"}};
  EXPECT_FALSE(key.HasRight("settings"));
  EXPECT_TRUE(key.HasRight("Settings"));
  EXPECT_FALSE(AccessKey{}.HasRight(""));
  EXPECT_EQ(Right("gateway:delete").String(), "gateway:delete");
}

TEST(YAMLForm, ScalarsRoundTrip) {
  YAML::Node node;
  node["app-eui"] = *ParseAppEUI("70b3d57ef0000024");
  node["dev-addr"] = DevAddr();
  YAML::Emitter out;
  out << node;
  // The zero address must come out quoted, because an empty plain scalar would read back as null
  // in YAML.
  EXPECT_EQ(std::string(out.c_str()), "app-eui: 70B3D57EF0000024\ndev-addr: \"\"");

  YAML::Node read = YAML::Load("app-eui: 70b3d57ef0000024\nbad: nothex\nlist: [1]");
  EXPECT_EQ(read["app-eui"].as<AppEUI>().String(), "70B3D57EF0000024");
  AppEUI eui;
  // FromYAML gives the parse error for a bad scalar and a separate one for a list, which is turned
  // down before its text is looked at.
  EXPECT_EQ(FromYAML(read["bad"], eui).Text(), "Invalid input: nothex is not hex");
  EXPECT_EQ(FromYAML(read["list"], eui).Text(), "yaml: expected a text value");
  EXPECT_THROW(read["bad"].as<AppEUI>(), YAML::BadConversion);
}

}  // namespace
}  // namespace vyn::types
