// The records the device commands build.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vynctl/cmd/devices_records.h"

namespace vyn::cmd {
namespace {

using ::testing::ElementsAre;

// Checks both builders on the same EUI and key, so that the template's differences stand out: a
// blank DevEUI, the prefix as DevID and the description.
TEST(Records, OTAAAndTemplate) {
  types::AppEUI eui = *types::ParseAppEUI("70B3D57EF0000024");
  types::AppKey key = *types::ParseAppKey("5CB9F6DDA56908133B25FBCD19B6A251");
  handler::Device d = NewOTAADevice("app", "dev", eui, *types::ParseDevEUI("0001D544B2936FCE"), key);
  const auto* lora = d.GetLoRaWANDevice();
  ASSERT_NE(lora, nullptr);
  EXPECT_EQ(lora->AppID, "app");
  EXPECT_EQ(lora->DevID, "dev");
  EXPECT_EQ(lora->AppKey, key);
  EXPECT_TRUE(lora->Uses32BitFCnt);
  // An over-the-air device gets its address and session keys when it joins, so these optional
  // fields must be unset, not merely zero.
  EXPECT_FALSE(lora->DevAddr || lora->NwkSKey || lora->AppSKey);
  // An error converts to true, so false means the record passes validation.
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

  lora.AppKey = *types::ParseAppKey("5CB9F6DDA56908133B25FBCD19B6A251");
  // The counters start at non-zero values so that the reset to 0 can be seen.
  lora.FCntUp = 7;
  lora.FCntDown = 9;
  Personalize(lora, *types::ParseDevAddr("26001ADA"), types::NwkSKey(), types::AppSKey());
  // Tells a zeroed key from an absent one: the field must hold a value, and that value must be all
  // zeros.
  ASSERT_TRUE(lora.AppKey.has_value());
  EXPECT_TRUE(lora.AppKey->IsEmpty());
  EXPECT_EQ(lora.DevAddr->String(), "26001ADA");
  EXPECT_EQ(lora.FCntUp, 0u);
  EXPECT_EQ(lora.FCntDown, 0u);
  // Personalizing must leave the constraints alone.
  EXPECT_EQ(lora.ActivationConstraints, "a,b");
}

}  // namespace
}  // namespace vyn::cmd
