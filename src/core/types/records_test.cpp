/*
 * Pins the JSON of the records to exact text when writing and to exact messages when reading
 * fails. JSON and Read wrap MarshalJSON and UnmarshalJSON and record a test failure on any error.
 * FullUplink builds the filled message that is compared in both directions and later read over to
 * show which fields survive. Further tests cover event data chosen by event name, string escapes,
 * float forms and the Base64 helpers.
 */
#include "core/types/records_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "utils/base64/base64.h"
#include "utils/errors/gtest.h"

namespace vyn::types {
namespace {

using namespace std::chrono_literals;

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed write yields
// "", so the caller's comparison fails as well and the test goes on.
template <class T>
std::string JSON(const T& value) {
  Result<std::string> text = MarshalJSON(value);
  EXPECT_TRUE(text.ok()) << text.error().Text();
  return text.ok() ? *text : "";
}

// Starts from a default record, so a key that is missing from the text shows up as the member's
// default.
template <class T>
T Read(std::string_view text) {
  T out;
  errors::Error err = UnmarshalJSON(text, out);
  EXPECT_FALSE(err) << err.Text();
  return out;
}

JSONTime Time(std::string_view text) {
  JSONTime t;
  EXPECT_OK(t.UnmarshalText(text));
  return t;
}

TEST(Records, EmptyRecords) {
  EXPECT_EQ(JSON(UplinkMessage{}), R"({"port":0,"counter":0,"payload_raw":null,"metadata":{"time":""}})");
  EXPECT_EQ(JSON(DownlinkMessage{}), R"({"port":0})");
  EXPECT_EQ(JSON(Activation{}),
            R"({"app_eui":"","dev_eui":"","dev_addr":"","metadata":{"time":""}})");
  EXPECT_EQ(JSON(GatewayMetadata{}), R"({"time":"","channel":0,"rssi":0,"snr":0,"rf_chain":0})");
  EXPECT_EQ(JSON(ErrorEventData{}), "{}");
  EXPECT_EQ(JSON(DownlinkEventData{}), "{}");
  // Same text as an empty Activation: there app_id and dev_id drop out, here "error" does.
  EXPECT_EQ(JSON(ActivationEventData{}),
            R"({"app_eui":"","dev_eui":"","dev_addr":"","metadata":{"time":""}})");
}

UplinkMessage FullUplink() {
  UplinkMessage up;
  up.AppID = "my-app";
  up.DevID = "my-dev";
  up.HardwareSerial = "0102030405060708";
  up.FPort = 1;
  up.FCnt = 42;
  up.Confirmed = true;
  up.PayloadRaw = {0x01, 0x02, 0x03};
  up.PayloadFields = nlohmann::json::parse(R"({"temp":21.5,"led":true,"name":"a<b","list":[1,-2]})");
  // Given with a +02:00 offset but expected in UTC: 10:32:12.52+02:00 is written as 08:32:12.52Z.
  up.Metadata.Time = Time("2017-05-11T10:32:12.52+02:00");
  up.Metadata.Frequency = 868.1f;
  up.Metadata.Modulation = "LORA";
  up.Metadata.DataRate = "SF7BW125";
  up.Metadata.Airtime = 46336000ns;
  up.Metadata.CodingRate = "4/5";
  // Latitude is a member of the LocationMetadata base, so its key is expected directly in the
  // metadata object, after the gateways.
  up.Metadata.Latitude = 52.3736f;
  GatewayMetadata gw;
  gw.GtwID = "gw";
  gw.Timestamp = 3000;
  gw.Time = Time("2017-05-11T08:32:12Z");
  gw.Channel = 2;
  gw.RSSI = -110;
  gw.SNR = 7.2f;
  gw.Altitude = -3;
  up.Metadata.Gateways.push_back(gw);
  // Inserted b before a on purpose: std::map sorts its keys, so the text must have a first.
  up.Attributes = {{"b", "2"}, {"a", "1"}};
  return up;
}

TEST(Records, UplinkKeyOrderAndFloatForms) {
  std::string want =
      R"({"app_id":"my-app","dev_id":"my-dev","hardware_serial":"0102030405060708","port":1,)"
      R"("counter":42,"confirmed":true,"payload_raw":"AQID",)"
      R"("payload_fields":{"led":true,"list":[1,-2],"name":"a\u003cb","temp":21.5},)"
      R"("metadata":{"time":"2017-05-11T08:32:12.52Z","frequency":868.1,"modulation":"LORA",)"
      R"("data_rate":"SF7BW125","airtime":46336000,"coding_rate":"4/5","gateways":[{"gtw_id":"gw",)"
      R"("timestamp":3000,"time":"2017-05-11T08:32:12Z","channel":2,"rssi":-110,"snr":7.2,)"
      R"("rf_chain":0,"altitude":-3}],"latitude":52.3736},"attributes":{"a":"1","b":"2"}})";
  EXPECT_EQ(JSON(FullUplink()), want);
  // Equality also needs the time read from the UTC text to equal the one parsed with an offset,
  // and 868.1 to give back the same float.
  EXPECT_EQ(Read<UplinkMessage>(want), FullUplink());
}

TEST(Records, DownlinkAndEvents) {
  // The initializers are positional, so they depend on the member order in records.h. The single
  // byte FF encodes to "/w==".
  DownlinkMessage down{"app", "dev", 0, true, "replace", {0xFF}, nlohmann::json::object()};
  down.PayloadFields = nullptr;  // an empty object is not written, so reads back absent
  EXPECT_EQ(JSON(down), R"({"app_id":"app","dev_id":"dev","port":0,"confirmed":true,)"
                        R"("schedule":"replace","payload_raw":"/w=="})");

  DownlinkEventData event;
  event.Error = "too late";
  event.Payload = {1};
  event.Message = down;
  event.GatewayID = "gw";
  // The bit rate of 0 must be missing from the text, and 2s must appear as 2000000000 nanoseconds.
  event.Config = DownlinkEventConfigInfo{"LORA", "SF9BW125", 0, 2s, 7, 868100000, 14};
  std::string text = JSON(event);
  EXPECT_EQ(text, R"({"error":"too late","payload":"AQ==","message":{"app_id":"app","dev_id":"dev",)"
                  R"("port":0,"confirmed":true,"schedule":"replace","payload_raw":"/w=="},)"
                  R"("gateway_id":"gw","config":{"modulation":"LORA","data_rate":"SF9BW125",)"
                  R"("airtime":2000000000,"counter":7,"frequency":868100000,"power":14}})");
  // Makes the variant hold DownlinkEventData before the read, since reading fills the alternative
  // already there.
  EventData data = *EventType("down/acks").Data();
  ASSERT_OK(UnmarshalJSON(text, data));
  EXPECT_EQ(std::get<DownlinkEventData>(data), event);
}

TEST(Records, ActivationRoundTrip) {
  Activation act;
  act.AppID = "app";
  act.AppEUI = *ParseAppEUI("70B3D57EF0000024");
  act.DevAddr = *ParseDevAddr("26001ADA");
  std::string text = JSON(act);
  EXPECT_EQ(text, R"({"app_id":"app","app_eui":"70B3D57EF0000024","dev_eui":"",)"
                  R"("dev_addr":"26001ADA","metadata":{"time":""}})");
  // DevEUI was never set, so this also shows that the empty text reads back as an unset
  // identifier.
  EXPECT_EQ(Read<Activation>(text), act);
}

TEST(Records, EventDataByName) {
  // These four names have no data record, so Data() gives nothing to dereference.
  EXPECT_FALSE(EventType("create").Data());
  EXPECT_FALSE(EventType("update").Data());
  EXPECT_FALSE(EventType("delete").Data());
  EXPECT_FALSE(EventType("up").Data());
  EXPECT_TRUE(std::holds_alternative<ErrorEventData>(*EventType("up/errors").Data()));
  for (const char* name : {"down/scheduled", "down/sent", "down/errors", "down/acks"}) {
    EXPECT_TRUE(std::holds_alternative<DownlinkEventData>(*EventType(name).Data())) << name;
  }
  for (const char* name : {"activations", "activations/errors"}) {
    EXPECT_TRUE(std::holds_alternative<ActivationEventData>(*EventType(name).Data())) << name;
  }
}

TEST(Records, StringsAreEscapedAndBadUTF8Replaced) {
  DownlinkMessage down;
  down.AppID = "a\"\\\n\t<>&\x01\xE2\x80\xA8 \xC3\xA9 \xFF";
  EXPECT_EQ(JSON(down), R"({"app_id":"a\"\\\n\t\u003c\u003e\u0026\u0001\u2028 é \ufffd","port":0})");
}

TEST(Records, FloatForms) {
  struct Case {
    float f32;
    std::string want;
  };
  // The cases bracket the switch to exponents: 1e20 is written in full and 3e21 is not, while
  // -0.000001 stays plain and 1e-7 does not. Negative zero keeps its sign.
  const std::vector<Case> cases = {{868.1f, "868.1"}, {-110, "-110"},      {0.1f, "0.1"},
                                   {1e-7f, "1e-7"},   {3e21f, "3e+21"},    {100000, "100000"},
                                   {1e20f, "100000000000000000000"}, {-0.000001f, "-0.000001"}, {0, "0"},
                                   {-0.0f, "-0"}, {1.5e-5f, "0.000015"}};
  for (const Case& c : cases) {
    // A fresh writer for each case, so Text() holds that one number alone.
    json::Writer w(types::kRecordEscapes);
    w.Float32(c.f32);
    EXPECT_EQ(w.Text(), c.want);
  }
  json::Writer w(types::kRecordEscapes);
  w.Float64(868.1f);  // the float32 seen as float64 keeps its binary digits
  EXPECT_EQ(w.Text(), "868.0999755859375");
}

TEST(Records, NonFiniteFloatsFail) {
  Metadata md;
  // NaN does not count as empty, so the omit rule keeps the key and the value reaches the writer,
  // which rejects it.
  md.Frequency = std::numeric_limits<float>::quiet_NaN();
  Result<std::string> text = MarshalJSON(md);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().Text(), "json: unsupported value: NaN");
  md.Frequency = std::numeric_limits<float>::infinity();
  EXPECT_EQ(MarshalJSON(md).error().Text(), "json: unsupported value: +Inf");
}

TEST(Records, ReadingIgnoresUnknownAndKeepsMissing) {
  UplinkMessage up = FullUplink();
  // Covers three cases at once: port is replaced, the null app_id keeps its old text, and the
  // absent counter stays 42.
  ASSERT_OK(UnmarshalJSON(R"({"port":9,"unknown":[1,2],"app_id":null})", up));
  EXPECT_EQ(up.FPort, 9);
  EXPECT_EQ(up.AppID, "my-app");
  EXPECT_EQ(up.FCnt, 42u);
}

TEST(Records, BadDocumentsFail) {
  struct Case {
    std::string text, error;
  };
  // A wrong value in a gateway is reported under GatewayMetadata, the innermost record, not under
  // UplinkMessage. "AQI" lacks its fourth character, so the error names byte 0, where that group
  // starts; in "A*==" it names the bad character at byte 1. 1e39 is a valid JSON number but
  // exceeds the largest float, about 3.4e38.
  const std::vector<Case> cases = {
      {R"({"port":300})", "json: cannot unmarshal number 300 into field UplinkMessage.port"},
      {R"({"port":-1})", "json: cannot unmarshal number -1 into field UplinkMessage.port"},
      {R"({"port":1.5})", "json: cannot unmarshal number 1.5 into field UplinkMessage.port"},
      {R"({"port":"1"})", "json: cannot unmarshal string into field UplinkMessage.port"},
      {R"({"payload_raw":"AQI"})", "illegal base64 data at input byte 0"},
      {R"({"payload_raw":"A*=="})", "illegal base64 data at input byte 1"},
      {R"({"payload_fields":[1]})", "json: cannot unmarshal array into field UplinkMessage.payload_fields"},
      {R"({"attributes":{"a":1}})", "json: cannot unmarshal number 1 into field UplinkMessage.attributes"},
      {R"({"metadata":{"time":"noon"}})",
       "parsing time \"noon\" as \"2006-01-02T15:04:05Z07:00\": cannot parse \"noon\" as \"2006\""},
      {R"({"metadata":{"gateways":{}}})", "json: cannot unmarshal object into a list"},
      {R"({"metadata":{"gateways":[{"rssi":"x"}]}})",
       "json: cannot unmarshal string into field GatewayMetadata.rssi"},
      {R"({"metadata":{"frequency":1e39}})",
       "json: cannot unmarshal number 1e+39 into field Metadata.frequency"},
      {"[]", "json: cannot unmarshal array into UplinkMessage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new record for each case, because a failed read may leave one partly filled.
    UplinkMessage up;
    EXPECT_EQ(UnmarshalJSON(c.text, up).Text(), c.error);
  }
  Activation act;
  EXPECT_EQ(UnmarshalJSON(R"({"dev_eui":"0x1"})", act).Text(), "Invalid input: 0x1 is not hex");
}

TEST(Records, BadJSONTextFails) {
  // In order: no value, an unclosed object, invalid UTF-8 inside a string, text after a complete
  // value, and a cut-off literal.
  for (std::string text : {"", "{", "{\"app_id\":\"\xFF\"}", "{\"port\":1}x", "nul"}) {
    UplinkMessage up;
    errors::Error err = UnmarshalJSON(text, up);
    ASSERT_TRUE(err) << text;
    // Looks just for "parse error", since the rest of the message is the parser's own wording.
    EXPECT_NE(err.Text().find("parse error"), std::string::npos) << err.Text();
  }
}

TEST(Base64, RoundTrip) {
  // Lengths 0 to 7 include every remainder modulo 3, and so no padding, one = and two =.
  for (size_t n = 0; n < 8; n++) {
    std::vector<uint8_t> data;
    for (size_t i = 0; i < n; i++) data.push_back(static_cast<uint8_t>(0xF0 + i));
    Result<std::vector<uint8_t>> back = Base64Decode(base64::Encode(data));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, data);
  }
  EXPECT_EQ(base64::Encode(std::vector<uint8_t>{'h', 'i'}), "aGk=");
  // The k follows a group already closed by padding; the reported byte 2 is the first =.
  EXPECT_EQ(Base64Decode("aG==k").error().Text(), "illegal base64 data at input byte 2");
}

}  // namespace
}  // namespace vyn::types
