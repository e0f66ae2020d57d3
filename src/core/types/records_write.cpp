/*
 * Streams message and event records to a JSONWriter as JSON objects whose member order is the
 * order of the calls. Small helpers pair each key with its value, so a member that is left out
 * leaves no dangling key behind. Members whose zero must stay visible skip the Opt helpers and
 * call the writer directly. Records that contain other records go through Nested, and the event
 * variant is dispatched by type to the matching WriteJSON overload.
 */
#include "core/types/records_json.h"

namespace vyn::types {
namespace {

// Writers of the members that the omit-when-empty rule may leave out.
void OptText(JSONWriter& w, std::string_view key, const std::string& v) {
  if (v.empty()) return;
  w.Key(key);
  w.String(v);
}
void OptBool(JSONWriter& w, std::string_view key, bool v) {
  if (!v) return;
  w.Key(key);
  w.Bool(v);
}
void OptUint(JSONWriter& w, std::string_view key, uint64_t v) {
  if (v == 0) return;
  w.Key(key);
  w.Uint(v);
}
void OptInt(JSONWriter& w, std::string_view key, int64_t v) {
  if (v == 0) return;
  w.Key(key);
  w.Int(v);
}
// Negative zero also compares equal to 0 and is dropped, while a NaN compares unequal and reaches
// Float32.
void OptFloat32(JSONWriter& w, std::string_view key, float v) {
  if (v == 0) return;
  w.Key(key);
  w.Float32(v);
}
void OptBytes(JSONWriter& w, std::string_view key, const std::vector<uint8_t>& v) {
  if (v.empty()) return;
  w.Key(key);
  w.Bytes(v);
}
// Null and {} count as unset. Other empty-looking values, such as [], "" or 0, are still written.
void OptFields(JSONWriter& w, std::string_view key, const nlohmann::json& v) {
  if (v.is_null() || (v.is_object() && v.empty())) return;
  w.Key(key);
  w.Value(v);
}
// There is no emptiness test here, so the key appears even when the text form is "", as it is for
// a zero device address.
template <class T>
void Text(JSONWriter& w, std::string_view key, const T& v) {
  w.Key(key);
  w.String(v.MarshalText());
}
// The type of v picks the WriteJSON overload. The key is written even if that overload then yields
// an empty object.
template <class T>
void Nested(JSONWriter& w, std::string_view key, const T& v) {
  w.Key(key);
  WriteJSON(w, v);
}

// The members of the embedded location, written at the embedding's place.
void WriteLocation(JSONWriter& w, const LocationMetadata& v) {
  OptFloat32(w, "latitude", v.Latitude);
  OptFloat32(w, "longitude", v.Longitude);
  OptInt(w, "altitude", v.Altitude);
  OptInt(w, "location_accuracy", v.Accuracy);
  OptText(w, "location_source", v.Source);
}
}  // namespace

void WriteJSON(JSONWriter& w, const LocationMetadata& v) {
  w.BeginObject();
  WriteLocation(w, v);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const GatewayMetadata& v) {
  w.BeginObject();
  OptText(w, "gtw_id", v.GtwID);
  OptBool(w, "gtw_trusted", v.GtwTrusted);
  OptUint(w, "timestamp", v.Timestamp);
  OptUint(w, "fine_timestamp", v.FineTimestamp);
  OptBytes(w, "fine_timestamp_encrypted", v.FineTimestampEncrypted);
  Text(w, "time", v.Time);
  OptUint(w, "antenna", v.Antenna);
  // Channel, rssi, snr and rf_chain are written even at 0, so a reader can tell channel 0 from a
  // missing member.
  w.Key("channel");
  w.Uint(v.Channel);
  w.Key("rssi");
  w.Float32(v.RSSI);
  w.Key("snr");
  w.Float32(v.SNR);
  w.Key("rf_chain");
  w.Uint(v.RFChain);
  WriteLocation(w, v);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const Metadata& v) {
  w.BeginObject();
  Text(w, "time", v.Time);
  OptFloat32(w, "frequency", v.Frequency);
  OptText(w, "modulation", v.Modulation);
  OptText(w, "data_rate", v.DataRate);
  OptUint(w, "bit_rate", v.Bitrate);
  // Writes the bare tick count of the duration, so the unit on the wire is that of the field's
  // type.
  OptInt(w, "airtime", v.Airtime.count());
  OptText(w, "coding_rate", v.CodingRate);
  // An empty list drops the key instead of writing [].
  if (!v.Gateways.empty()) {
    w.Key("gateways");
    w.BeginArray();
    for (const GatewayMetadata& gateway : v.Gateways) WriteJSON(w, gateway);
    w.EndArray();
  }
  WriteLocation(w, v);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const UplinkMessage& v) {
  w.BeginObject();
  OptText(w, "app_id", v.AppID);
  OptText(w, "dev_id", v.DevID);
  OptText(w, "hardware_serial", v.HardwareSerial);
  w.Key("port");
  w.Uint(v.FPort);
  w.Key("counter");
  w.Uint(v.FCnt);
  OptBool(w, "confirmed", v.Confirmed);
  OptBool(w, "is_retry", v.IsRetry);
  // The key stays for an empty payload and holds null, unlike in DownlinkMessage, where an empty
  // payload drops the key.
  w.Key("payload_raw");
  if (v.PayloadRaw.empty()) {
    w.Null();
  } else {
    w.Bytes(v.PayloadRaw);
  }
  OptFields(w, "payload_fields", v.PayloadFields);
  Nested(w, "metadata", v.Metadata);
  if (!v.Attributes.empty()) {
    w.Key("attributes");
    w.BeginObject();
    for (const auto& [name, value] : v.Attributes) {
      w.Key(name);
      w.String(value);
    }
    w.EndObject();
  }
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const DownlinkMessage& v) {
  w.BeginObject();
  OptText(w, "app_id", v.AppID);
  OptText(w, "dev_id", v.DevID);
  // Port 0 is written, whereas a false confirmed or an empty schedule is left out.
  w.Key("port");
  w.Uint(v.FPort);
  OptBool(w, "confirmed", v.Confirmed);
  OptText(w, "schedule", v.Schedule);
  OptBytes(w, "payload_raw", v.PayloadRaw);
  OptFields(w, "payload_fields", v.PayloadFields);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const Activation& v) {
  w.BeginObject();
  OptText(w, "app_id", v.AppID);
  OptText(w, "dev_id", v.DevID);
  Text(w, "app_eui", v.AppEUI);
  Text(w, "dev_eui", v.DevEUI);
  Text(w, "dev_addr", v.DevAddr);
  Nested(w, "metadata", v.Metadata);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const ErrorEventData& v) {
  w.BeginObject();
  OptText(w, "error", v.Error);
  w.EndObject();
}

// An event that carries just an error still shows the three identifiers and the metadata, since
// these have no omit rule.
void WriteJSON(JSONWriter& w, const ActivationEventData& v) {
  w.BeginObject();
  OptText(w, "error", v.Error);
  Text(w, "app_eui", v.AppEUI);
  Text(w, "dev_eui", v.DevEUI);
  Text(w, "dev_addr", v.DevAddr);
  Nested(w, "metadata", v.Metadata);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const DownlinkEventConfigInfo& v) {
  w.BeginObject();
  OptText(w, "modulation", v.Modulation);
  OptText(w, "data_rate", v.DataRate);
  OptUint(w, "bit_rate", v.BitRate);
  OptInt(w, "airtime", v.Airtime.count());
  OptUint(w, "counter", v.FCnt);
  OptUint(w, "frequency", v.Frequency);
  OptInt(w, "power", v.Power);
  w.EndObject();
}

// Message and Config are tested for presence, not content: a Config that is set but all zero gives
// "config":{}, an unset one gives no key.
void WriteJSON(JSONWriter& w, const DownlinkEventData& v) {
  w.BeginObject();
  OptText(w, "error", v.Error);
  OptBytes(w, "payload", v.Payload);
  if (v.Message) Nested(w, "message", *v.Message);
  OptText(w, "gateway_id", v.GatewayID);
  if (v.Config) Nested(w, "config", *v.Config);
  w.EndObject();
}

// The object carries no mark of which alternative was held, so a reader has to know the kind of
// event from elsewhere.
void WriteJSON(JSONWriter& w, const EventData& v) {
  std::visit([&w](const auto& data) { WriteJSON(w, data); }, v);
}

}  // namespace vyn::types
