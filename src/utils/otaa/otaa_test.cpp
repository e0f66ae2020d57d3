#include "utils/otaa/otaa.h"

#include <gtest/gtest.h>

namespace vyn::otaa {
namespace {

// Expected keys computed outside this code base: AES-128-ECB under the
// AppKey of 0x01 / 0x02, AppNonce, NetID and DevNonce in air order (each
// reversed) and seven zero bytes, with the openssl command line.
TEST(CalculateSessionKeys, KnownAnswer) {
  Result<types::AppKey> app_key = types::ParseAppKey("00112233445566778899AABBCCDDEEFF");
  ASSERT_TRUE(app_key.ok());
  types::AppNonce app_nonce(std::array<uint8_t, 3>{0x01, 0x02, 0x03});
  types::NetID net_id(std::array<uint8_t, 3>{0x00, 0x00, 0x13});
  types::DevNonce dev_nonce(std::array<uint8_t, 2>{0xAB, 0xCD});

  Result<SessionKeys> keys = CalculateSessionKeys(*app_key, app_nonce, net_id, dev_nonce);
  ASSERT_TRUE(keys.ok()) << keys.error().Text();
  EXPECT_EQ(keys->NwkSKey.String(), "09C37CAC4158D399F0489ED219EA8076");
  EXPECT_EQ(keys->AppSKey.String(), "4F2908F7C9D4FF64931BCF42B239AA74");
}

}  // namespace
}  // namespace vyn::otaa
