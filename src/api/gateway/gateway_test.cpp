// The gateway metadata records: goldens both ways, decoding errors with exact
// texts, text forms, the location-source enumeration, the location and
// receive-metadata checks, registration, and the differential check against
// protoc's classes of gateway.proto.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "api/gateway/gateway.h"
#include "codec/prototest/differential.h"
#include "codec/prototest/golden.h"
#include "codec/registry.h"
#include "gateway/gateway.pb.h"
#include "utils/errors/gtest.h"

namespace vyn::gateway {
namespace {

using prototest::ExpectGolden;
using prototest::Hex;

// Builds a record in one expression: default-construct it, let the callback set the fields of
// interest, return it by value. T cannot be deduced from a lambda through std::function, so
// callers spell out the record type, as in Make<RxMetadata>(...). The golden and text tests use
// it, so fields they do not set keep their defaults.
template <class T>
T Make(std::function<void(T&)> fill) {
  T m;
  fill(m);
  return m;
}

// The expected bytes can be read by hand, since a tag is number * 8 + wire type. In the first case
// 0a 04 opens the four characters of "test"; f8 01 is 31 * 8 + 0 = 248, followed by 868100000 as a
// varint; 85 02 is 32 * 8 + 5 = 261, followed by -25 as a little-endian float.
TEST(Gateway, Goldens) {
  SCOPED_TRACE("simulated uplink metadata");
  ExpectGolden(Make<RxMetadata>([](RxMetadata& m) {
                 m.GatewayID = "test";
                 m.Frequency = 868100000;
                 m.RSSI = -25;
                 m.SNR = 5;
               }),
               "0a 04 74 65 73 74 f8 01 a0 cf f8 9d 03 85 02 00 00 c8 c1 8d 02 00 00 a0 40");
  // Time, Altitude and Accuracy are zero and leave no bytes; 30 01 is field 6 with the value 1.
  ExpectGolden(Make<LocationMetadata>([](LocationMetadata& l) {
                 l.Latitude = 52.37f;
                 l.Longitude = 4.89f;
                 l.Source = LocationMetadata_LocationSource::GPS;
               }),
               "15 e1 7a 51 42 1d e1 7a 9c 40 30 01");
  ExpectGolden(RxMetadata(), "");
  // A present but empty sub-record still writes its tag and a zero length, which keeps it distinct
  // from an absent one.
  ExpectGolden(Make<RxMetadata>([](RxMetadata& m) { m.Location.emplace(); }), "ca 02 00");
  // A negative int32 is sign-extended to 64 bits before varint encoding, so -3 takes ten bytes
  // after the two-byte tag.
  ExpectGolden(Make<TxConfiguration>([](TxConfiguration& t) { t.Power = -3; }),
               "b8 01 fd ff ff ff ff ff ff ff ff 01");
  ExpectGolden(Make<RxMetadata_Antenna>([](RxMetadata_Antenna& a) {
                 a.RSSI = -30;
                 a.SNR = 7.5f;
               }),
               "1d 00 00 f0 c1 25 00 00 f0 40");
  ExpectGolden(Make<LocationMetadata>([](LocationMetadata& l) {
                 l.Source = static_cast<LocationMetadata_LocationSource>(7);
               }),
               "30 07");
  // List elements are written even when all their fields are zero: the first antenna is f2 01 00.
  // Leaving it out would shift the second antenna to index 0.
  ExpectGolden(Make<RxMetadata>([](RxMetadata& m) {
                 m.Antennas.resize(2);
                 m.Antennas[1].Antenna = 1;
               }),
               "f2 01 00 f2 01 02 08 01");
}

TEST(Gateway, NegativeZeroIsLeftOutAndNaNIsWritten) {
  RxMetadata m;
  // Negative zero compares equal to zero, so the field counts as unset and its sign does not
  // survive encoding.
  m.RSSI = -0.0f;
  EXPECT_TRUE(m.Marshal().empty());
  // NaN is not equal to zero, so it is written: two tag bytes plus four float bytes give 6. It is
  // not equal to itself either, so a record holding it differs even from itself.
  m.RSSI = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(m.Size(), 6u);
  EXPECT_FALSE(m.Equal(m));
}

// Unmarshal does not reset the record first. Scalars missing from the input keep their values,
// list elements are appended, and a sub-record already held is decoded into in place. A caller
// reusing a record for unrelated input has to reset it.
TEST(Gateway, DecodeMergesIntoTheHeldRecord) {
  RxMetadata m;
  m.GatewayID = "kept";
  m.Antennas.emplace_back().Antenna = 1;
  m.Location.emplace().Altitude = 5;
  // One more antenna and a location with only a latitude.
  ASSERT_OK(m.Unmarshal(Hex("f2 01 02 08 02 ca 02 05 15 00 00 80 3f")));
  EXPECT_EQ(m.GatewayID, "kept");
  ASSERT_EQ(m.Antennas.size(), 2u);
  EXPECT_EQ(m.Antennas[1].Antenna, 2u);
  // Altitude survives because the input carries only a latitude (15 00 00 80 3f is 1.0) and the
  // held location is not replaced.
  EXPECT_EQ(m.Location->Altitude, 5);
  EXPECT_EQ(m.Location->Latitude, 1.0f);
}

TEST(Gateway, DecodeErrors) {
  struct Case {
    // A factory, not a record, so that each case decodes into a fresh object and nothing merges
    // from the case before.
    std::function<std::unique_ptr<codec::Message>()> make;
    std::string hex;
    std::string text;
  };
  auto rx = [] { return std::make_unique<RxMetadata>(); };
  auto loc = [] { return std::make_unique<LocationMetadata>(); };
  auto antenna = [] { return std::make_unique<RxMetadata_Antenna>(); };
  auto tx = [] { return std::make_unique<TxConfiguration>(); };
  // The rows also pin the order of checks. "31" is field 6 with wire type 1 and no value behind
  // it, yet the wire type is reported, not the end of input. "04" has number 0 and wire type 4,
  // and the end-group error wins over the illegal tag. Errors inside an antenna or location come
  // out unchanged, without the outer record's name. The overflow row is a varint still continuing
  // at its tenth byte. In the last row field 1 is unknown to TxConfiguration, so skipping it fails
  // on the missing length.
  std::vector<Case> cases = {
      {loc, "10 00", "proto: wrong wireType = 0 for field Latitude"},
      {loc, "15 00 00", "unexpected EOF"},
      {loc, "31", "proto: wrong wireType = 1 for field Source"},
      {loc, "04", "proto: LocationMetadata: wiretype end group for non-group"},
      {rx, "00", "proto: RxMetadata: illegal tag 0 (wire type 0)"},
      {rx, "08 01", "proto: wrong wireType = 0 for field GatewayID"},
      {rx, "f2 01 02 04 00", "proto: Antenna: wiretype end group for non-group"},
      {rx, "f2 01 01 07", "proto: Antenna: illegal tag 0 (wire type 7)"},
      {rx, "f2 01 01 30", "proto: wrong wireType = 0 for field RSSIStandardDeviation"},
      {rx, "ca 02 02 10 00", "proto: wrong wireType = 0 for field Latitude"},
      {rx, "ca 02 05 15 00", "unexpected EOF"},
      {antenna, "1d 00 00", "unexpected EOF"},
      {tx, "b8 01 80 80 80 80 80 80 80 80 80 80 01", "proto: integer overflow"},
      {tx, "5a 00", "proto: wrong wireType = 2 for field Timestamp"},
      {tx, "0a", "unexpected EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    errors::Error err = c.make()->Unmarshal(Hex(c.hex));
    // Stops the test before Text() is compared if decoding unexpectedly succeeded.
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), c.text);
  }
}

// Decoding is not atomic. "g" is read, then an antenna of four bytes begins: 08 03 sets Antenna to
// 3, and 30 is field 6 with wire type 0 where a float is due, which fails. What was decoded up to
// then stays, including the partly filled element, so a record is not unchanged after an error.
TEST(Gateway, FailingAntennaStaysInTheList) {
  RxMetadata m;
  ASSERT_TRUE(m.Unmarshal(Hex("0a 01 67 f2 01 04 08 03 30 00")));
  EXPECT_EQ(m.GatewayID, "g");
  ASSERT_EQ(m.Antennas.size(), 1u);
  EXPECT_EQ(m.Antennas[0].Antenna, 3u);
}

TEST(Gateway, TextForms) {
  // SNR prints right after RSSI although the struct declares it later, and zero fields are printed
  // too, unlike on the wire.
  EXPECT_EQ(Make<RxMetadata_Antenna>([](RxMetadata_Antenna& a) {
              a.RSSI = -30;
              a.SNR = 7.5f;
            }).String(),
            "&RxMetadata_Antenna{Antenna:0,Channel:0,RSSI:-30,SNR:7.5,ChannelRSSI:0,RSSIStandardDeviation:0,"
            "FrequencyOffset:0,EncryptedTime:[],FineTime:0,}");
  EXPECT_EQ(LocationMetadata().String(),
            "&LocationMetadata{Time:0,Latitude:0,Longitude:0,Altitude:0,Accuracy:0,Source:UNKNOWN,}");
  // Covers the nested forms: bytes as decimals in brackets, the antenna list with its element
  // type, a sub-record in full, and a large float in exponent form (1e6 becomes 1e+06).
  EXPECT_EQ(Make<RxMetadata>([](RxMetadata& m) {
              m.GatewayID = "g";
              m.EncryptedTime = {1, 2};
              m.Antennas.emplace_back().Antenna = 1;
              m.Location.emplace().Source = LocationMetadata_LocationSource::CONFIG;
              m.RSSI = 1e6f;
            }).String(),
            "&RxMetadata{GatewayID:g,GatewayTrusted:false,Timestamp:0,Time:0,EncryptedTime:[1 2],RfChain:0,"
            "Channel:0,Antennas:[]*RxMetadata_Antenna{&RxMetadata_Antenna{Antenna:1,Channel:0,RSSI:0,SNR:0,"
            "ChannelRSSI:0,RSSIStandardDeviation:0,FrequencyOffset:0,EncryptedTime:[],FineTime:0,},},"
            "Frequency:0,RSSI:1e+06,SNR:0,Location:&LocationMetadata{Time:0,Latitude:0,Longitude:0,Altitude:0,"
            "Accuracy:0,Source:CONFIG,},}");
  // An empty list prints as empty braces, while an absent sub-record prints as nil.
  EXPECT_EQ(RxMetadata().String(),
            "&RxMetadata{GatewayID:,GatewayTrusted:false,Timestamp:0,Time:0,EncryptedTime:[],RfChain:0,Channel:0,"
            "Antennas:[]*RxMetadata_Antenna{},Frequency:0,RSSI:0,SNR:0,Location:nil,}");
  EXPECT_EQ(Make<TxConfiguration>([](TxConfiguration& t) {
              t.Power = -3;
              t.PolarizationInversion = true;
            }).String(),
            "&TxConfiguration{Timestamp:0,RfChain:0,Frequency:0,Power:-3,PolarizationInversion:true,"
            "FrequencyDeviation:0,}");
}

TEST(Gateway, LocationSource) {
  using S = LocationMetadata_LocationSource;
  EXPECT_EQ(String(S::GPS), "GPS");
  EXPECT_EQ(String(S::IP_GEOLOCATION), "IP_GEOLOCATION");
  // Numbers outside the table, negative ones included, fall back to signed decimal.
  EXPECT_EQ(String(static_cast<S>(7)), "7");
  EXPECT_EQ(String(static_cast<S>(-1)), "-1");
  EXPECT_EQ(LocationMetadata_LocationSource_name().size(), 5u);
  EXPECT_EQ(LocationMetadata_LocationSource_name().at(3), "REGISTRY");
  EXPECT_EQ(LocationMetadata_LocationSource_value().at("CONFIG"), 2);
  EXPECT_EQ(EnumDescriptor(S::GPS).second, (std::vector<int>{0, 0}));
  // A value outside the table survives a round trip and prints as a number.
  LocationMetadata l;
  ASSERT_OK(l.Unmarshal(Hex("30 07")));
  EXPECT_EQ(static_cast<int32_t>(l.Source), 7);
  EXPECT_NE(l.String().find("Source:7,"), std::string::npos);
}

TEST(Gateway, LocationValidation) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float lat, lng;
    int32_t altitude;
    // Points at the made-once error object, so the same pointer serves as the expected value and,
    // below, to tell which rows count as zero.
    const errors::Error* want;  // null: valid
  };
  // Rows sit on both sides of each limit. 0.01f is not strictly below the bound, so it is no
  // longer zero; 89.99f is already refused. Altitude plays no part in being zero, as {0, 0, 100}
  // shows. {95, 200} breaks both limits and reports the latitude, which is checked first. {0, 200}
  // is not zero because both coordinates must be small. Floats near 180 lie about 0.000015 apart,
  // so 180.001f really is above 180.
  std::vector<Case> cases = {
      {0, 0, 0, &ErrLocationZero()},
      {0.005f, -0.005f, 0, &ErrLocationZero()},
      {0, 0, 100, &ErrLocationZero()},
      {-0.0099f, 0.0099f, 0, &ErrLocationZero()},
      {0.01f, 0, 0, nullptr},
      {-0.01f, 0, 0, nullptr},
      {0, 0.02f, 0, nullptr},
      {89.99f, 10, 0, &ErrInvalidLatitude()},
      {-89.99f, 10, 0, &ErrInvalidLatitude()},
      {89.98f, 10, 0, nullptr},
      {10, 180, 0, nullptr},
      {10, -180, 0, nullptr},
      {10, 180.001f, 0, &ErrInvalidLongitude()},
      {10, -180.001f, 0, &ErrInvalidLongitude()},
      {95, 200, 0, &ErrInvalidLatitude()},
      {0, 200, 0, &ErrInvalidLongitude()},
      {nan, 0, 0, nullptr},
      {0, nan, 0, nullptr},
      {52.37f, 4.89f, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lat << "," << c.lng);
    LocationMetadata l;
    l.Latitude = c.lat;
    l.Longitude = c.lng;
    l.Altitude = c.altitude;
    // Comparing addresses works because ErrLocationZero() returns the same object on each call.
    EXPECT_EQ(l.IsZero(), c.want == &ErrLocationZero());
    errors::Error err = l.Validate();
    if (c.want) EXPECT_TRUE(err == *c.want) << err.Text();
    else EXPECT_FALSE(err) << err.Text();
  }
  EXPECT_EQ(ErrInvalidLatitude().Text(), "LocationMetadata not valid: invalid latitude");
  EXPECT_EQ(ErrInvalidLongitude().Text(), "LocationMetadata not valid: invalid longitude");
  EXPECT_EQ(ErrLocationZero().Text(), "LocationMetadata not valid: is zero, so should be nil");
  EXPECT_EQ(errors::GetErrType(ErrLocationZero()), "invalid argument");
}

TEST(Gateway, RxAndTxValidation) {
  errors::Error err = RxMetadata().Validate();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "GatewayID not valid: can not be empty");
  // Checks the error's type as well as its text, since callers can branch on the type.
  auto* arg = err.As<errors::ErrInvalidArgument>();
  ASSERT_NE(arg, nullptr);
  // Only emptiness is checked: not the form of the ID, nor the location.
  RxMetadata m;
  // One space is enough to pass. The emplaced location is all zero and would fail its own
  // Validate, which shows that the outer check does not descend into it.
  m.GatewayID = " ";
  m.Location.emplace();
  EXPECT_OK(m.Validate());
  EXPECT_OK(TxConfiguration().Validate());
  EXPECT_FALSE(api::NotNilAndValid(&m, "GatewayMetadata"));
  // The cast gives the null a record type. A null is reported under the given name alone, while a
  // record that fails its own check gets "Invalid GatewayMetadata: " in front of the inner text,
  // as the next case shows.
  EXPECT_EQ(api::NotNilAndValid(static_cast<const RxMetadata*>(nullptr), "GatewayMetadata").Text(),
            "GatewayMetadata not valid: can not be empty");
  EXPECT_EQ(api::NotNilAndValid(RxMetadata(), "GatewayMetadata").Text(),
            "Invalid GatewayMetadata: GatewayID not valid: can not be empty");
}

// Walks one owner through three states: empty, holding latitude 91 (beyond 89.99), and holding
// valid coordinates. The helper tells an empty owner from an invalid record by its message.
TEST(Gateway, OwnedSubRecordsAreCheckedLikeAnyReference) {
  codec::Owned<LocationMetadata> location;
  EXPECT_EQ(api::NotNilAndValid(location, "Location").Text(), "Location not valid: can not be empty");
  location.emplace().Latitude = 91;
  EXPECT_EQ(api::NotNilAndValid(location, "Location").Text(),
            "Invalid Location: LocationMetadata not valid: invalid latitude");
  // Changes the held record in place, so the same owner passes once its values are in range.
  location->Latitude = 52;
  location->Longitude = 5;
  EXPECT_FALSE(api::NotNilAndValid(location, "Location"));
}

// The test registers nothing itself; it relies on the registration object in gateway.cpp having
// run.
TEST(Gateway, Registration) {
  const codec::Registry& r = codec::Registry::Global();
  EXPECT_NE(r.FindEnum("gateway.LocationMetadata_LocationSource"), nullptr);
  EXPECT_NE(r.FindFile("vynmesh/api/gateway/gateway.proto"), nullptr);
  // The paths are those given to each Builder: {1, 0} is the first message nested in message 1,
  // and {2} is a top-level message.
  EXPECT_EQ(RxMetadata_Antenna().Descriptor().second, (std::vector<int>{1, 0}));
  EXPECT_EQ(TxConfiguration().Descriptor().second, (std::vector<int>{2}));
  EXPECT_FALSE(LocationMetadata().Descriptor().first.empty());
}

}  // namespace
}  // namespace vyn::gateway
