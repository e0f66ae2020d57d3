/*
 * Builds tokens from JSON payloads and checks how they are read, that rights depend on scopes, and
 * which errors malformed tokens give.
 */
#include "accountlib/claims/claims.h"

#include <gtest/gtest.h>

#include "utils/base64/base64.h"

namespace vyn::claims {
namespace {

std::string Base64URL(const std::string& in) { return base64::Encode(in, base64::kRawURL); }

// Only the middle segment is ever decoded, so a fixed header and a dummy signature are enough.
std::string Token(const std::string& payload) { return "eyJhbGciOiJub25lIn0." + Base64URL(payload) + ".sig"; }

TEST(Claims, ReadsThePayload) {
  const std::string payload =
      R"({"iss":"vyn","exp":1800000000,"scope":["apps:demo"],"apps":{"demo":["settings"]},)"
      R"("username":"jo","email":"jo@example.net","name":{"first":"Jo","last":"Doe"},"extra":1})";
  // Guards the test itself: a payload whose length is a multiple of 3 would need no padding, and
  // the padded case below would then test nothing new. Keep this in mind when editing the payload.
  ASSERT_NE(Base64URL(payload).size() % 4, 0u);  // unpadded on purpose
  Result<Claims> c = FromTokenWithoutValidation(Token(payload));
  ASSERT_TRUE(c.ok()) << c.error().Text();
  EXPECT_EQ(c->ExpiresAt, 1800000000);
  EXPECT_EQ(c->GetIssuer(), "vyn");
  EXPECT_EQ(c->Username, "jo");
  EXPECT_EQ(c->Name.Last, "Doe");
  EXPECT_TRUE(c->AppAccess("demo"));
  EXPECT_TRUE(c->AppRight("demo", "settings"));
  EXPECT_FALSE(c->AppRight("demo", "devices"));
  EXPECT_FALSE(c->AppAccess("Demo"));
  EXPECT_FALSE(c->GatewayAccess("demo"));

  // Padding is accepted as well.
  std::string padded = Base64URL(payload);
  while (padded.size() % 4 != 0) padded += "=";
  EXPECT_TRUE(FromTokenWithoutValidation("h." + padded + ".s").ok());
}

TEST(Claims, RightsNeedTheScope) {
  Result<Claims> c = FromTokenWithoutValidation(Token(R"({"apps":{"demo":["settings"]},"gateways":{"g":["x"]}})"));
  ASSERT_TRUE(c.ok());
  // There is no "scope" key, so the listed rights must not count.
  EXPECT_FALSE(c->AppRight("demo", "settings"));
  EXPECT_FALSE(c->GatewayRight("g", "x"));
  EXPECT_EQ(c->ExpiresAt, 0);
}

TEST(Claims, Failures) {
  EXPECT_EQ(FromTokenWithoutValidation("a.b").error().Text(), "Invalid access token segments");
  EXPECT_EQ(FromTokenWithoutValidation("a.b.c.d").error().Text(), "Invalid access token segments");
  // The position counts within the payload segment: in "b*c" the "*" is byte 1.
  EXPECT_EQ(FromTokenWithoutValidation("a.b*c.d").error().Text(), "illegal base64 data at input byte 1");
  EXPECT_FALSE(FromTokenWithoutValidation(Token("not json")).ok());
  // Valid JSON, but a text where "exp" needs a number.
  EXPECT_FALSE(FromTokenWithoutValidation(Token(R"({"exp":"soon"})")).ok());
}

}  // namespace
}  // namespace vyn::claims
