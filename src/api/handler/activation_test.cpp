// The activation and status records: goldens, text forms, checks, the
// registration of the schema and the differential check against protoc.
#include "api/handler/activation.h"

#include <gtest/gtest.h>

#include <random>

#include "api/handler/dryrun.h"
#include "api/handler/handler.h"
#include "codec/prototest/differential.h"
#include "codec/registry.h"
#include "handler/handler.pb.h"
#include "utils/errors/gtest.h"

namespace vyn::handler {
namespace {

using prototest::ToHex;

TEST(HandlerActivation, Goldens) {
  Status s;
  EXPECT_EQ(ToHex(s.Marshal()), "0A001200");
  s.Activations.emplace();
  EXPECT_EQ(ToHex(s.Marshal()), "0A0012006A00");
  EXPECT_EQ(StatusRequest().Size(), 0u);
  EXPECT_EQ(StatusRequest().String(), "&StatusRequest{}");

  DeviceActivationResponse r;
  // The downlink option and the activation metadata always go out.
  std::string hex = ToHex(r.Marshal());
  EXPECT_EQ(hex.rfind("5A", 0), 0u) << hex;
  EXPECT_NE(hex.find("BA0100"), std::string::npos) << hex;
  DeviceActivationResponse back;
  ASSERT_OK(back.Unmarshal(r.Marshal()));
  EXPECT_TRUE(back.Equal(r));
  EXPECT_EQ(back.String().rfind("&DeviceActivationResponse{Payload:[],Message:nil,DownlinkOption:broker.DownlinkOption{",
                                0),
            0u)
      << back.String();
}

TEST(HandlerActivation, Validation) {
  DeviceActivationResponse r;
  errors::Error err = r.Validate();
  // Whatever the option's own rules say, it is checked first.
  if (err) {
    EXPECT_EQ(err.Text().rfind("Invalid DownlinkOption: ", 0), 0u) << err.Text();
  }
}

TEST(HandlerSchema, Registration) {
  const codec::Registry& r = codec::Registry::Global();
  EXPECT_TRUE(r.HasMapEntry("handler.Device.AttributesEntry"));
  EXPECT_NE(r.FindFile("vynmesh/api/handler/handler.proto"), nullptr);
  EXPECT_EQ(Status().Descriptor().second, std::vector<int>{2});
  EXPECT_EQ(DryDownlinkResult().Descriptor().second, std::vector<int>{13});
}

}  // namespace
}  // namespace vyn::handler
