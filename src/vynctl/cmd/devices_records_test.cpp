// The records the device commands build and the changes of `devices set`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vynctl/cmd/devices_records.h"

namespace vyn::cmd {
namespace {

using ::testing::ElementsAre;

TEST(DeviceID, LowerCasedAndChecked) {
  EXPECT_EQ(*DeviceIDArgument("MyDevice", "Device ID"), "mydevice");
  EXPECT_EQ(DeviceIDArgument("", "Device ID").error().Text(), "Device ID not valid: can not be empty");
  EXPECT_FALSE(DeviceIDArgument("a b", "Device ID Prefix").ok());
}

TEST(Records, OTAAAndTemplate) {
  types::AppEUI eui = *types::ParseAppEUI("70B3D57EF0000024");
  types::AppKey key = *types::ParseAppKey("5C1A9E3F7B2D4086A1C3E5F7092B4D6F");
  handler::Device d = NewOTAADevice("app", "dev", eui, *types::ParseDevEUI("0001D544B2936FCE"), key);
  const auto* lora = d.GetLoRaWANDevice();
  ASSERT_NE(lora, nullptr);
  EXPECT_EQ(lora->AppID, "app");
  EXPECT_EQ(lora->DevID, "dev");
  EXPECT_EQ(lora->AppKey, key);
  EXPECT_TRUE(lora->Uses32BitFCnt);
  EXPECT_FALSE(lora->DevAddr || lora->NwkSKey || lora->AppSKey);
  EXPECT_FALSE(d.Validate());

  handler::Device t = NewOnJoinTemplate("app", "pre", eui, key);
  EXPECT_TRUE(t.GetLoRaWANDevice()->DevEUI.IsEmpty());
  EXPECT_EQ(t.DevID, "pre");
  EXPECT_EQ(t.Description, "Device template for on-join registrations for 70B3D57EF0000024");
}

TEST(Records, Personalize) {
  protocol::lorawan::Device lora;
  EXPECT_THAT(PersonalizeUsages(lora), ElementsAre("abp"));
  lora.ActivationConstraints = "local";
  EXPECT_THAT(PersonalizeUsages(lora), ElementsAre("local", "abp"));
  lora.ActivationConstraints = "a,b";
  EXPECT_THAT(PersonalizeUsages(lora), ElementsAre("a", "b", "abp"));

  lora.AppKey = *types::ParseAppKey("5C1A9E3F7B2D4086A1C3E5F7092B4D6F");
  lora.FCntUp = 7;
  lora.FCntDown = 9;
  Personalize(lora, *types::ParseDevAddr("26001ADA"), types::NwkSKey(), types::AppSKey());
  ASSERT_TRUE(lora.AppKey.has_value());
  EXPECT_TRUE(lora.AppKey->IsEmpty());
  EXPECT_EQ(lora.DevAddr->String(), "26001ADA");
  EXPECT_EQ(lora.FCntUp, 0u);
  EXPECT_EQ(lora.FCntDown, 0u);
  EXPECT_EQ(lora.ActivationConstraints, "a,b");
}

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
  DeviceChanges c;
  c.fcnt_up = 0;
  c.fcnt_down = -2;
  ChangeOutcome o = ApplyDeviceChanges(d, c);
  EXPECT_FALSE(o.refused);
  EXPECT_EQ(o.fatal, "");
  EXPECT_EQ(d.GetLoRaWANDevice()->FCntUp, 0u);
  EXPECT_EQ(d.GetLoRaWANDevice()->FCntDown, 4294967294u);

  DeviceChanges unchanged;
  handler::Device e = Fetched();
  ApplyDeviceChanges(e, unchanged);
  EXPECT_TRUE(e.Equal(Fetched()));
}

TEST(SetChanges, FlagPairsAndDefaults) {
  handler::Device d = Fetched();
  DeviceChanges c;
  c.enable_fcnt_check = c.disable_fcnt_check = true;
  c.use_32bit_fcnt = c.use_16bit_fcnt = true;
  c.altitude = 5;
  ApplyDeviceChanges(d, c);
  EXPECT_TRUE(d.GetLoRaWANDevice()->DisableFCntCheck);
  EXPECT_FALSE(d.GetLoRaWANDevice()->Uses32BitFCnt);
  EXPECT_EQ(d.Latitude, 1);
  EXPECT_EQ(d.Altitude, 5);
  EXPECT_EQ(d.Description, "kept");
}

TEST(SetChanges, IdentifiersNeedOverride) {
  handler::Device d = Fetched();
  DeviceChanges c;
  c.dev_addr = "26001ADA";
  c.app_key = "00";
  ChangeOutcome o = ApplyDeviceChanges(d, c);
  EXPECT_TRUE(o.refused);
  EXPECT_THAT(o.warnings, ElementsAre("Manually changing the DevAddr of a device might break routing for this device",
                                      "Use the --override flag if you're really sure you want to do this"));
  EXPECT_FALSE(d.GetLoRaWANDevice()->DevAddr);

  c.app_key.clear();
  c.override_protection = true;
  o = ApplyDeviceChanges(d, c);
  EXPECT_FALSE(o.refused);
  EXPECT_EQ(o.warnings.size(), 1u);
  EXPECT_EQ(d.GetLoRaWANDevice()->DevAddr->String(), "26001ADA");

  c.dev_addr = "26001AD";
  o = ApplyDeviceChanges(d, c);
  EXPECT_THAT(o.fatal, ::testing::StartsWith("Invalid DevAddr: "));

  DeviceChanges first;
  first.app_eui = "70B3D57EF0000024";
  first.dev_eui = "0001D544B2936FCE";
  o = ApplyDeviceChanges(d, first);
  EXPECT_THAT(o.warnings[0], ::testing::HasSubstr("AppEUI"));
  EXPECT_EQ(o.warnings.size(), 2u);
}

TEST(SetChanges, BadKey) {
  handler::Device d = Fetched();
  DeviceChanges c;
  c.nwk_s_key = "0102";
  ChangeOutcome o = ApplyDeviceChanges(d, c);
  EXPECT_THAT(o.fatal, ::testing::StartsWith("Invalid NwkSKey: "));
}

TEST(SetChanges, Attributes) {
  handler::Device d = Fetched();
  DeviceChanges c;
  c.attr_set = {"a:b:c", "x:1", "foo"};
  c.attr_remove = {"x", "missing"};
  ChangeOutcome o = ApplyDeviceChanges(d, c);
  EXPECT_EQ(d.Attributes, (std::map<std::string, std::string>{{"a", "b:c"}}));
  EXPECT_THAT(o.errors, ElementsAre("attr-set: cannot parse key:value [foo]"));
}

TEST(SetChanges, DeviceWithoutLoRaWANRecord) {
  handler::Device d;
  d.AppID = "test";
  d.DevID = "test";
  d.Description = "kept";
  DeviceChanges lora_change;
  lora_change.fcnt_up = 0;
  lora_change.description = "new";
  ChangeOutcome o = ApplyDeviceChanges(d, lora_change);
  EXPECT_EQ(o.fatal, kNotLoRaWANDevice);
  EXPECT_EQ(d.GetLoRaWANDevice(), nullptr);
  EXPECT_EQ(d.Description, "kept");

  DeviceChanges handler_only;
  handler_only.description = "new";
  handler_only.altitude = 3;
  o = ApplyDeviceChanges(d, handler_only);
  EXPECT_EQ(o.fatal, "");
  EXPECT_EQ(d.GetLoRaWANDevice(), nullptr);
  EXPECT_EQ(d.Description, "new");
  EXPECT_EQ(d.Altitude, 3);
}

}  // namespace
}  // namespace vyn::cmd
