// The management messages: goldens, decode errors with exact texts and
// identities, text forms, getters, registration and the registration rule.
#include "api/broker/status.h"

#include <gtest/gtest.h>

#include <functional>

#include "codec/prototest/differential.h"
#include "codec/registry.h"
#include "utils/errors/gtest.h"

namespace vyn::broker {
namespace {

using prototest::Hex;
using prototest::ToHex;

TEST(StatusTest, Goldens) {
  Status empty;
  // Tags 0x0A and 0x12 are fields 1 and 2, each followed by length 0. Zero counters and absent
  // statistics add nothing.
  EXPECT_EQ(ToHex(empty.Marshal()), "0A001200");  // the held records always
  EXPECT_EQ(empty.Size(), 4u);

  Status routers;
  routers.ConnectedRouters = 300;
  // Field 21 as a varint has tag 21 * 8 = 168, written A8 01. The value 300 is AC 02: the low
  // seven bits 0x2C with the continuation bit, then 2.
  EXPECT_EQ(ToHex(routers.Marshal()), "0A001200A801AC02");

  Status all;
  all.Uplink.emplace().Rate1 = 1;
  all.ConnectedHandlers = 1;
  all.Deduplication.emplace();
  // 5A 05 opens Uplink with five bytes: 0D for Rate1 and 1.0 in little-endian order. 82 01 00 is
  // the empty Deduplication, field 16, and B0 01 01 is ConnectedHandlers. Output follows field
  // numbers, not the order of assignment above.
  EXPECT_EQ(ToHex(all.Marshal()), "0A0012005A050D0000803F820100B00101");

  Status back;
  ASSERT_OK(back.Unmarshal(all.Marshal()));
  EXPECT_TRUE(back.Equal(all));
  Status fresh;
  ASSERT_OK(fresh.Unmarshal(empty.Marshal()));
  EXPECT_TRUE(fresh.Equal(empty));
}

// Presence of an optional record is information of its own: it must survive in both Equal and the
// encoding, even when all its rates are zero.
TEST(StatusTest, PresentEmptyRatesDifferFromAbsent) {
  Status absent, present;
  present.Uplink.emplace();
  EXPECT_FALSE(present.Equal(absent));
  EXPECT_FALSE(absent.Equal(present));
  // The two extra bytes are the tag 5A and a zero length.
  EXPECT_EQ(present.Size(), absent.Size() + 2);
  EXPECT_EQ(ToHex(present.Marshal()), "0A0012005A00");
}

TEST(StatusTest, Decoding) {
  Status s;
  ASSERT_OK(s.Unmarshal(Hex("A8 01 05")));
  EXPECT_EQ(s.ConnectedRouters, 5u);
  // The input names neither held record, so both must be at their defaults and not be treated as
  // missing.
  EXPECT_TRUE(s.System.Equal(api::SystemStats()));
  EXPECT_TRUE(s.Component.Equal(api::ComponentStats()));

  // The low 32 bits of a wider varint.
  ASSERT_OK(s.Unmarshal(Hex("B0 01 81 80 80 80 10")));
  // The varint encodes 1 + (16 << 28), that is 2^32 + 1. The excess is cut off without an error,
  // leaving 1.
  EXPECT_EQ(s.ConnectedHandlers, 1u);

  // A second occurrence decodes onto the record already there.
  Status merged;
  // Each 5A part sets a different rate: 0D is Rate1 = 1.0 and 15 is Rate5 = 2.0. Replacing the
  // record on the second part would lose Rate1.
  ASSERT_OK(merged.Unmarshal(Hex("5A 05 0D 00 00 80 3F 5A 05 15 00 00 00 40")));
  ASSERT_TRUE(merged.Uplink);
  EXPECT_EQ(merged.Uplink->Rate1, 1.0f);
  EXPECT_EQ(merged.Uplink->Rate5, 2.0f);
}

struct DecodeError {
  std::string name;
  // A factory and not a record, so each case decodes into a new object and the table can mix
  // message types.
  std::function<std::unique_ptr<codec::Message>()> make;
  std::string hex;
  std::string text;
};

TEST(StatusTest, DecodeErrors) {
  auto status = [] { return std::make_unique<Status>(); };
  auto request = [] { return std::make_unique<StatusRequest>(); };
  auto subscribe = [] { return std::make_unique<SubscribeRequest>(); };
  auto registration = [] { return std::make_unique<ApplicationHandlerRegistration>(); };
  // Tag bytes are field * 8 + wire type, so AA 01 (170) is field 21 with type 2. The input 04 has
  // both field 0 and type 4, and the end-group error is expected, so that check comes before the
  // one for tag zero. Nine FF bytes end while the varint could still continue, hence EOF and not
  // overflow. The nested case names SystemStats, the inner record that failed.
  const std::vector<DecodeError> cases = {
      {"wrong wire type", status, "AA 01", "proto: wrong wireType = 2 for field ConnectedRouters"},
      {"wrong wire type of a record", status, "08 00", "proto: wrong wireType = 0 for field System"},
      {"handlers", status, "B5 01", "proto: wrong wireType = 5 for field ConnectedHandlers"},
      {"tag zero", request, "00", "proto: StatusRequest: illegal tag 0 (wire type 0)"},
      {"end group", request, "0C", "proto: StatusRequest: wiretype end group for non-group"},
      {"subscribe tag zero", subscribe, "00", "proto: SubscribeRequest: illegal tag 0 (wire type 0)"},
      {"subscribe end group", subscribe, "04", "proto: SubscribeRequest: wiretype end group for non-group"},
      {"registration tag zero", registration, "00",
       "proto: ApplicationHandlerRegistration: illegal tag 0 (wire type 0)"},
      {"registration wire type", registration, "10 01", "proto: wrong wireType = 0 for field HandlerID"},
      {"short text", registration, "0A 05 61", "unexpected EOF"},
      {"nine bytes of varint", status, "FF FF FF FF FF FF FF FF FF", "unexpected EOF"},
      {"nested failure", status, "0A 02 00 00", "proto: SystemStats: illegal tag 0 (wire type 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors::Error err = c.make()->Unmarshal(Hex(c.hex));
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.text);
  }
}

TEST(StatusTest, SharedErrorValues) {
  Status s;
  // One byte more than the EOF case above: the tenth byte still asks for another, which is too
  // long for a 64-bit varint.
  EXPECT_EQ(s.Unmarshal(Hex("FF FF FF FF FF FF FF FF FF FF")), ErrIntOverflowBroker());
  EXPECT_EQ(ErrIntOverflowBroker().Text(), "proto: integer overflow");
  ApplicationHandlerRegistration r;
  // The length bytes encode 0xFFFFFFFF, which is -1 as a signed 32-bit number. It is reported as a
  // negative length and not as a short input.
  EXPECT_EQ(r.Unmarshal(Hex("0A FF FF FF FF 0F")), ErrInvalidLengthBroker());
  EXPECT_EQ(ErrInvalidLengthBroker().Text(), "proto: negative length found during unmarshaling");
  EXPECT_EQ(ErrUnexpectedEndOfGroupBroker().Text(), "proto: unexpected end of group");
}

TEST(StatusTest, EmptyRequestsSkipEverything) {
  StatusRequest request;
  // Covers each way a field can be skipped: varint (08), length-delimited (12), fixed32 (1D),
  // fixed64 (19) and a group (1B) with a field inside, closed by the matching 1C.
  EXPECT_OK(request.Unmarshal(Hex("08 01 12 01 00 1D 00 00 00 00 19 00 00 00 00 00 00 00 00 1B 08 01 1C")));
  // Skipped fields are not stored, so the record still encodes to nothing.
  EXPECT_EQ(request.Size(), 0u);
  EXPECT_TRUE(request.Marshal().empty());
  EXPECT_TRUE(request.Equal(StatusRequest()));
  // Both types have no fields and the same empty encoding, yet they differ: Equal also compares
  // the type.
  EXPECT_FALSE(request.Equal(SubscribeRequest()));
  // Two nulls count as equal, while a record never equals null, as the next line checks.
  EXPECT_TRUE(codec::Equal(nullptr, static_cast<const codec::Message*>(nullptr)));
  EXPECT_FALSE(request.Equal(nullptr));

  SubscribeRequest subscribe;
  EXPECT_OK(subscribe.Unmarshal(Hex("08 01")));
  EXPECT_TRUE(subscribe.Marshal().empty());
  EXPECT_EQ(subscribe.String(), "&SubscribeRequest{}");
  EXPECT_EQ(request.String(), "&StatusRequest{}");
}

// Pins the exact text, including the comma after the last field. Held records print without &,
// present optional ones with &, and absent ones as nil.
TEST(StatusTest, TextForms) {
  ApplicationHandlerRegistration r;
  EXPECT_EQ(r.String(), "&ApplicationHandlerRegistration{AppID:,HandlerID:,}");
  r.AppID = "app";
  r.HandlerID = "Some Handler";
  EXPECT_EQ(r.String(), "&ApplicationHandlerRegistration{AppID:app,HandlerID:Some Handler,}");
  EXPECT_EQ(codec::String(nullptr), "nil");

  Status s;
  s.Uplink.emplace().Rate1 = 1.5f;
  // Large enough to switch the float text to exponent form, 1e+06.
  s.Deduplication.emplace().Percentile99 = 1e6f;
  s.ConnectedRouters = 2;
  EXPECT_EQ(s.String(),
            "&Status{System:api.SystemStats{Load:nil,Cpu:nil,Memory:nil,},"
            "Component:api.ComponentStats{Uptime:0,Cpu:nil,Memory:nil,Tasks:0,GcCpuFraction:0,},"
            "Uplink:&api.Rates{Rate1:1.5,Rate5:0,Rate15:0,},UplinkUnique:nil,Downlink:nil,"
            "Activations:nil,ActivationsUnique:nil,"
            "Deduplication:&api.Percentiles{Percentile1:0,Percentile5:0,Percentile10:0,Percentile25:0,"
            "Percentile50:0,Percentile75:0,Percentile90:0,Percentile95:0,Percentile99:1e+06,},"
            "ConnectedRouters:2,ConnectedHandlers:0,}");
}

TEST(StatusTest, Getters) {
  Status s;
  EXPECT_EQ(s.GetUplink(), nullptr);
  EXPECT_EQ(s.GetDeduplication(), nullptr);
  s.Downlink.emplace().Rate15 = 3;
  // System is held by value but Load inside it is optional, so the copy test below also covers the
  // nested record.
  s.System.Load.emplace().Load1 = 1;
  s.ConnectedHandlers = 7;
  ASSERT_NE(s.GetDownlink(), nullptr);
  EXPECT_EQ(s.GetDownlink(), s.Downlink.get());  // the same shared record
  EXPECT_EQ(s.GetDownlink()->Rate15, 3.0f);
  api::SystemStats copy = s.GetSystem();
  // Copying must also duplicate the owned Load; if the two shared it, this write would reach
  // s.System.
  copy.Load->Load1 = 2;  // a copy: the record keeps its value
  EXPECT_EQ(s.System.Load->Load1, 1.0f);
  EXPECT_EQ(s.GetConnectedHandlers(), 7u);
  // Reset returns to the state of a new Status, so the optional records become absent and not
  // merely zeroed.
  s.Reset();
  EXPECT_TRUE(s.Equal(Status()));
  EXPECT_EQ(s.GetDownlink(), nullptr);
}

TEST(StatusTest, RegistrationRules) {
  struct Case {
    std::string app_id, handler_id, text;
  };
  // An empty text means success. "Some Handler" has capitals and a space, which an AppID may not
  // have but a HandlerID may. The last case has both fields empty and expects AppID, which fixes
  // the order of the checks.
  const std::vector<Case> cases = {
      {"app", "Some Handler", ""},
      {"", "h", "AppID not valid: can not be empty"},
      {"App", "h",
       "AppID not valid: has wrong format. IDs can contain lowercase letters, numbers, dashes and underscores "
       "and should have a maximum length of 36"},
      {"app", "", "HandlerID not valid: can not be empty"},
      {"", "", "AppID not valid: can not be empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.app_id + "/" + c.handler_id);
    ApplicationHandlerRegistration r;
    r.AppID = c.app_id;
    r.HandlerID = c.handler_id;
    errors::Error err = r.Validate();
    EXPECT_EQ(err ? err.Text() : "", c.text);
    if (err) {
      EXPECT_EQ(errors::GetErrType(err), "invalid argument");
    }
  }
}

TEST(StatusTest, Registered) {
  // The global registry is filled at start-up by the registration in schema.cpp, so nothing needs
  // to be set up here.
  const auto& registry = codec::Registry::Global();
  for (const char* name : {"broker.SubscribeRequest", "broker.StatusRequest", "broker.Status",
                           "broker.ApplicationHandlerRegistration"}) {
    SCOPED_TRACE(name);
    const codec::MessageType* t = registry.FindMessage(name);
    ASSERT_NE(t, nullptr);
    // Goes full circle: the type found by name makes a record, and that record must report the
    // same name.
    EXPECT_EQ(t->make()->Type().full_name, name);
  }
  EXPECT_NE(registry.FindFile("vynmesh/api/broker/broker.proto"), nullptr);
  // The path is the message's zero-based index in the file, so these values must agree with the
  // {11} and {12} given to the builders in status.cpp.
  EXPECT_EQ(Status().Descriptor().second, std::vector<int>{11});
  EXPECT_EQ(ApplicationHandlerRegistration().Descriptor().second, std::vector<int>{12});
}

}  // namespace
}  // namespace vyn::broker
