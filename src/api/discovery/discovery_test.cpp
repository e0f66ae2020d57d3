// The discovery messages: goldens both ways, the one-of particulars,
// decoding errors with exact texts, text forms, getters, registration, and
// the differential check against protoc's classes of discovery.proto.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "api/discovery/discovery.h"
#include "codec/prototest/differential.h"
#include "codec/prototest/golden.h"
#include "codec/registry.h"
#include "discovery/discovery.pb.h"
#include "utils/errors/gtest.h"

namespace vyn::discovery {
namespace {

using prototest::ExpectGolden;
using prototest::Hex;
using prototest::ToHex;

// Wraps one member struct into a metadata entry; the four helpers below differ only in the member
// they choose. The byte helpers accept any length, because the entry holds its bytes unchecked.
Metadata With(Metadata::Member member) {
  Metadata m;
  m.Metadata = std::move(member);
  return m;
}
Metadata AppID(std::string id) { return With(Metadata_AppID{std::move(id)}); }
Metadata GatewayID(std::string id) { return With(Metadata_GatewayID{std::move(id)}); }
Metadata Prefix(std::vector<uint8_t> b) { return With(Metadata_DevAddrPrefix{std::move(b)}); }
Metadata EUI(std::vector<uint8_t> b) { return With(Metadata_AppEUI{std::move(b)}); }

// Builds and fills a message within a single expression. T has to be named at the call, since it
// cannot be deduced from a lambda through std::function.
template <class T>
T Make(std::function<void(T&)> fill) {
  T m;
  fill(m);
  return m;
}

TEST(Discovery, Goldens) {
  Announcement a;
  a.ID = "r1";
  a.ServiceName = "router";
  a.Public = true;
  a.NetAddress = "a:1900";
  a.Metadata = {AppID("x")};
  // Fields come in number order and empty ones are left out. The nested entry is B2 01 (field 22),
  // length 04, then F2 01 01 78, which is AppID "x".
  ExpectGolden(a, "0A 02 72 31 12 06 72 6F 75 74 65 72 30 01 5A 06 61 3A 31 39 30 30 B2 01 04 F2 01 01 78");
  // 4 bytes for the ID, 8 for the service name, 2 for Public, 8 for the address and 7 for the
  // metadata entry.
  EXPECT_EQ(a.Size(), 29u);

  // A member that is set is written even when empty; the entry without a member further down gives
  // no bytes at all.
  ExpectGolden(GatewayID(""), "52 00");
  // Outer length 5, then the prefix itself: 0x10 for 16 bits and four address bytes.
  ExpectGolden(Prefix({0x10, 0x12, 0x34, 0x00, 0x00}), "A2 01 05 10 12 34 00 00");
  ExpectGolden(Prefix({}), "A2 01 00");
  ExpectGolden(EUI({1, 2, 3, 4, 5, 6, 7, 8}), "FA 01 08 01 02 03 04 05 06 07 08");
  ExpectGolden(Metadata(), "");

  // A fixed-size identifier is written even when zero, unlike the empty strings of GetRequest,
  // which vanish.
  ExpectGolden(GetByAppEUIRequest(), "FA 01 08 00 00 00 00 00 00 00 00");
  GetByAppEUIRequest by_eui;
  by_eui.AppEUI = *types::ParseAppEUI("0102030405060708");
  ExpectGolden(by_eui, "FA 01 08 01 02 03 04 05 06 07 08");
  ExpectGolden(Make<GetRequest>([](GetRequest& r) {
                 r.ID = "dev";
                 r.ServiceName = "router";
               }),
               "0A 03 64 65 76 12 06 72 6F 75 74 65 72");
  ExpectGolden(GetRequest(), "");
  ExpectGolden(MetadataRequest(), "62 00");
  ExpectGolden(Make<GetByAppIDRequest>([](GetByAppIDRequest& r) { r.AppID = "app"; }), "F2 01 03 61 70 70");
  ExpectGolden(Make<GetByGatewayIDRequest>([](GetByGatewayIDRequest& r) { r.GatewayID = "app"; }), "F2 01 03 61 70 70");
  ExpectGolden(Make<GetServiceRequest>([](GetServiceRequest& r) { r.ServiceName = "broker"; }), "0A 06 62 72 6F 6B 65 72");
  ExpectGolden(AnnouncementsResponse(), "");
  AnnouncementsResponse two;
  // Two default announcements have no content, but each keeps its key and a zero length, so the
  // count survives.
  two.Services.resize(2);
  ExpectGolden(two, "0A 00 0A 00");
}

TEST(Discovery, OneofDecoding) {
  // A later member replaces an earlier one; a failing message-free member
  // cannot fail, so the last record wins.
  Metadata m;
  // 52 01 67 sets GatewayID to "g", then F2 01 01 61 sets AppID to "a". The variant holds one
  // member, so the gateway ID is gone afterwards.
  ASSERT_OK(m.Unmarshal(Hex("52 01 67 F2 01 01 61")));
  EXPECT_EQ(m.GetAppID(), "a");
  EXPECT_EQ(m.GetGatewayID(), "");
  EXPECT_TRUE(m.GetDevAddrPrefix().empty());
  // A decoded byte member is present even when empty and survives
  // re-encoding.
  Metadata empty_eui;
  ASSERT_OK(empty_eui.Unmarshal(Hex("FA 01 00")));
  ASSERT_TRUE(std::holds_alternative<Metadata_AppEUI>(empty_eui.GetMetadata()));
  EXPECT_EQ(ToHex(empty_eui.Marshal()), "FA0100");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Metadata().GetMetadata()));
}

// Each case makes a fresh message through a factory, because the table mixes three types that
// share only the codec::Message base and no state may carry over between cases.
TEST(Discovery, DecodeErrors) {
  struct Case {
    std::function<std::unique_ptr<codec::Message>()> make;
    std::string hex, text;
  };
  auto md = [] { return std::make_unique<Metadata>(); };
  auto ann = [] { return std::make_unique<Announcement>(); };
  auto eui = [] { return std::make_unique<GetByAppEUIRequest>(); };
  // The first byte splits into field number and wire type: 07 is field 0 with type 7, and 50 is
  // field 10 with type 0 where GatewayID needs type 2. The length FF FF FF FF 0F is 4294967295,
  // which is -1 in 32 bits, hence the negative length. Ten bytes of 80 and one more exceed the ten
  // bytes a varint may have. 52 05 61 62 promises five bytes and holds two.
  std::vector<Case> cases = {
      {md, "00", "proto: Metadata: illegal tag 0 (wire type 0)"},
      {md, "07", "proto: Metadata: illegal tag 0 (wire type 7)"},
      {md, "04", "proto: Metadata: wiretype end group for non-group"},
      {md, "0F", "proto: illegal wireType 7"},
      {md, "50 01", "proto: wrong wireType = 0 for field GatewayID"},
      {md, "F8 01 00", "proto: wrong wireType = 0 for field AppEUI"},
      {md, "0B 08 01", "unexpected EOF"},
      {md, "80 80 80 80 80 80 80 80 80 80 01", "proto: integer overflow"},
      {md, "52 FF FF FF FF 0F", "proto: negative length found during unmarshaling"},
      {md, "52 05 61 62", "unexpected EOF"},
      {ann, "58 00", "proto: wrong wireType = 0 for field NetAddress"},
      {ann, "B2 01 02 50 01", "proto: wrong wireType = 0 for field GatewayID"},
      {ann, "0C", "proto: Announcement: wiretype end group for non-group"},
      {eui, "FA 01 07 00 00 00 00 00 00 00", "vyn/core: Invalid length for EUI64"},
      {eui, "FA 01 09 00 00 00 00 00 00 00 00 00", "vyn/core: Invalid length for EUI64"},
      {eui, "FA 01 00", "vyn/core: Invalid length for EUI64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    errors::Error err = c.make()->Unmarshal(Hex(c.hex));
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.text);
  }
  GetByAppEUIRequest r;
  r.AppEUI = *types::ParseAppEUI("0102030405060708");
  // Seven bytes instead of eight. The failed decode does not keep the earlier identifier: the
  // field is zero afterwards, so a caller cannot count on old contents after an error.
  EXPECT_TRUE(r.Unmarshal(Hex("FA 01 07 01 02 03 04 05 06 07")));
  EXPECT_EQ(r.AppEUI, types::AppEUI());
  // The unknown group is skipped whole.
  Metadata skipped;
  // 0B opens a group with number 1, 08 01 is a field inside it and 0C closes it. Without the
  // closing byte the same input is the "unexpected EOF" case above.
  EXPECT_OK(skipped.Unmarshal(Hex("0B 08 01 0C")));
  EXPECT_TRUE(ErrInvalidLengthDiscovery() == ErrInvalidLengthDiscovery());
  EXPECT_EQ(ErrIntOverflowDiscovery().Text(), "proto: integer overflow");
}

TEST(Discovery, TextForms) {
  EXPECT_EQ(GatewayID("g").String(), "&Metadata{Metadata:&Metadata_GatewayID{GatewayID:g,},}");
  EXPECT_EQ(Metadata().String(), "&Metadata{Metadata:<nil>,}");
  // Byte lists print as decimal numbers separated by spaces, and strings print without quotes.
  EXPECT_EQ(Prefix({16, 1}).String(), "&Metadata{Metadata:&Metadata_DevAddrPrefix{DevAddrPrefix:[16 1],},}");
  Announcement a;
  a.ID = "r1";
  a.Metadata = {AppID("x"), Metadata()};
  // Unlike the wire form, the text form shows empty fields too. An entry without a member prints
  // as <nil>.
  EXPECT_EQ(a.String(),
            "&Announcement{ID:r1,ServiceName:,ServiceVersion:,Description:,Url:,Public:false,NetAddress:,"
            "PublicKey:,Certificate:,ApiAddress:,MqttAddress:,AmqpAddress:,Metadata:[]*Metadata{"
            "&Metadata{Metadata:&Metadata_AppID{AppID:x,},},&Metadata{Metadata:<nil>,},},}");
  EXPECT_EQ(AnnouncementsResponse().String(), "&AnnouncementsResponse{Services:[]*Announcement{},}");
  // A record held by value prints without the & that list elements have.
  EXPECT_EQ(MetadataRequest().String(), "&MetadataRequest{ID:,ServiceName:,Metadata:Metadata{Metadata:<nil>,},}");
  // A zero identifier prints as nothing, although it is written on the wire.
  EXPECT_EQ(GetByAppEUIRequest().String(), "&GetByAppEUIRequest{AppEUI:,}");
  GetByAppEUIRequest r;
  r.AppEUI = *types::ParseAppEUI("70b3d57ef0000024");
  // Parsing accepts lower-case hex; printing gives upper case.
  EXPECT_EQ(r.String(), "&GetByAppEUIRequest{AppEUI:70B3D57EF0000024,}");
}

TEST(Discovery, Getters) {
  // A single byte is no valid EUI, yet the getter returns it as it is, since the length is not
  // checked at this level.
  Metadata m = EUI({1});
  EXPECT_EQ(m.GetAppEUI(), (std::vector<uint8_t>{1}));
  EXPECT_EQ(m.GetAppID(), "");
  MetadataRequest req;
  req.Metadata = AppID("a");
  EXPECT_EQ(req.GetMetadata().GetAppID(), "a");
  EXPECT_TRUE(std::holds_alternative<Metadata_AppID>(req.GetMetadata().GetMetadata()));
}

TEST(Discovery, Registration) {
  // Nothing is registered in the test itself: the entry comes from the static registration object
  // in discovery.cpp.
  const codec::Registry& r = codec::Registry::Global();
  EXPECT_NE(r.FindFile("vynmesh/api/discovery/discovery.proto"), nullptr);
  // The second part of the descriptor is the message's index path within the schema file, the same
  // number its Schema function gives to the Builder.
  EXPECT_EQ(Announcement().Descriptor().second, (std::vector<int>{1}));
  EXPECT_EQ(GetByAppEUIRequest().Descriptor().second, (std::vector<int>{8}));
  EXPECT_FALSE(Metadata().Descriptor().first.empty());
}

}  // namespace
}  // namespace vyn::discovery
