/*
 * Fills the message records from an already parsed nlohmann::json value. A record's ReadJSON sets
 * up a FieldReader over the value under the record's type name, asks it for the members by key,
 * and returns the reader's error once at the end. The small templates let a member be a record, an
 * optional or a list by calling back into these overloads, so an uplink leads to Metadata and from
 * there to its GatewayMetadata list. ParseJSON turns text into such a value.
 */
#include "core/types/json_reader.h"
#include "core/types/records_json.h"

namespace vyn::types {
namespace {

// Readers of a nested record for FieldReader::Record.
template <class T>
errors::Error ReadNested(const nlohmann::json& j, T& out) {
  // Argument-dependent lookup resolves this call when the template is instantiated, which lets it
  // reach overloads defined further down.
  return ReadJSON(j, out);
}
template <class T>
errors::Error ReadOptional(const nlohmann::json& j, std::optional<T>& out) {
  // A record already present is kept and read over, so keys missing from the JSON keep their old
  // values.
  if (!out) out.emplace();
  return ReadJSON(j, *out);
}
template <class T>
errors::Error ReadList(const nlohmann::json& j, std::vector<T>& out) {
  // For example, an object in place of the array gives "json: cannot unmarshal object into a
  // list".
  if (!j.is_array()) return errors::New("json: cannot unmarshal " + std::string(j.type_name()) + " into a list");
  // Elements start from their defaults, not from the old list, so a key missing in an element
  // yields the default.
  std::vector<T> list(j.size());
  for (size_t i = 0; i < j.size(); i++) {
    // Returning here, before the move below, leaves `out` as it was even if earlier elements were
    // read.
    if (errors::Error err = ReadJSON(j[i], list[i])) return err;
  }
  // Replaces the whole list rather than appending; an empty array therefore clears it.
  out = std::move(list);
  return {};
}

// Takes the outer record's reader instead of making one, because the location keys lie in the
// outer object and belong to its name in errors.
void ReadLocation(FieldReader& r, LocationMetadata& v) {
  r.Float32("latitude", v.Latitude);
  r.Float32("longitude", v.Longitude);
  r.Integer("altitude", v.Altitude);
  r.Integer("location_accuracy", v.Accuracy);
  r.Text("location_source", v.Source);
}

}  // namespace

errors::Error ReadJSON(const nlohmann::json& j, LocationMetadata& out) {
  FieldReader r(j, "LocationMetadata");
  ReadLocation(r, out);
  return r.error();
}

errors::Error ReadJSON(const nlohmann::json& j, GatewayMetadata& out) {
  FieldReader r(j, "GatewayMetadata");
  r.Text("gtw_id", out.GtwID);
  r.Bool("gtw_trusted", out.GtwTrusted);
  r.Integer("timestamp", out.Timestamp);
  r.Integer("fine_timestamp", out.FineTimestamp);
  r.Bytes("fine_timestamp_encrypted", out.FineTimestampEncrypted);
  r.TextValue("time", out.Time);
  r.Integer("antenna", out.Antenna);
  r.Integer("channel", out.Channel);
  r.Float32("rssi", out.RSSI);
  r.Float32("snr", out.SNR);
  r.Integer("rf_chain", out.RFChain);
  ReadLocation(r, out);
  return r.error();
}

errors::Error ReadJSON(const nlohmann::json& j, Metadata& out) {
  FieldReader r(j, "Metadata");
  r.TextValue("time", out.Time);
  r.Float32("frequency", out.Frequency);
  r.Text("modulation", out.Modulation);
  r.Text("data_rate", out.DataRate);
  r.Integer("bit_rate", out.Bitrate);
  // The JSON number is whole nanoseconds: 46336000 is 46.336 ms.
  r.Duration("airtime", out.Airtime);
  r.Text("coding_rate", out.CodingRate);
  // The elements are read by the GatewayMetadata overload, with a reader of their own under that
  // name.
  r.Record("gateways", out.Gateways, ReadList<GatewayMetadata>);
  ReadLocation(r, out);
  return r.error();
}

errors::Error ReadJSON(const nlohmann::json& j, UplinkMessage& out) {
  FieldReader r(j, "UplinkMessage");
  r.Text("app_id", out.AppID);
  r.Text("dev_id", out.DevID);
  r.Text("hardware_serial", out.HardwareSerial);
  // FPort is a uint8_t and can hold 0 to 255.
  r.Integer("port", out.FPort);
  r.Integer("counter", out.FCnt);
  r.Bool("confirmed", out.Confirmed);
  r.Bool("is_retry", out.IsRetry);
  r.Bytes("payload_raw", out.PayloadRaw);
  r.Object("payload_fields", out.PayloadFields);
  r.Record("metadata", out.Metadata, ReadNested<Metadata>);
  r.TextMap("attributes", out.Attributes);
  return r.error();
}

errors::Error ReadJSON(const nlohmann::json& j, DownlinkMessage& out) {
  FieldReader r(j, "DownlinkMessage");
  r.Text("app_id", out.AppID);
  r.Text("dev_id", out.DevID);
  r.Integer("port", out.FPort);
  r.Bool("confirmed", out.Confirmed);
  r.Text("schedule", out.Schedule);
  r.Bytes("payload_raw", out.PayloadRaw);
  r.Object("payload_fields", out.PayloadFields);
  return r.error();
}

errors::Error ReadJSON(const nlohmann::json& j, Activation& out) {
  FieldReader r(j, "Activation");
  r.Text("app_id", out.AppID);
  r.Text("dev_id", out.DevID);
  r.TextValue("app_eui", out.AppEUI);
  r.TextValue("dev_eui", out.DevEUI);
  r.TextValue("dev_addr", out.DevAddr);
  r.Record("metadata", out.Metadata, ReadNested<Metadata>);
  return r.error();
}

errors::Error ReadJSON(const nlohmann::json& j, ErrorEventData& out) {
  FieldReader r(j, "ErrorEventData");
  r.Text("error", out.Error);
  return r.error();
}

errors::Error ReadJSON(const nlohmann::json& j, ActivationEventData& out) {
  FieldReader r(j, "ActivationEventData");
  // Read directly rather than through the ErrorEventData overload, which would make a second
  // reader under the base's name.
  r.Text("error", out.Error);
  r.TextValue("app_eui", out.AppEUI);
  r.TextValue("dev_eui", out.DevEUI);
  r.TextValue("dev_addr", out.DevAddr);
  r.Record("metadata", out.Metadata, ReadNested<Metadata>);
  return r.error();
}

errors::Error ReadJSON(const nlohmann::json& j, DownlinkEventConfigInfo& out) {
  FieldReader r(j, "DownlinkEventConfigInfo");
  r.Text("modulation", out.Modulation);
  r.Text("data_rate", out.DataRate);
  r.Integer("bit_rate", out.BitRate);
  r.Duration("airtime", out.Airtime);
  r.Integer("counter", out.FCnt);
  r.Integer("frequency", out.Frequency);
  r.Integer("power", out.Power);
  return r.error();
}

errors::Error ReadJSON(const nlohmann::json& j, DownlinkEventData& out) {
  FieldReader r(j, "DownlinkEventData");
  r.Text("error", out.Error);
  r.Bytes("payload", out.Payload);
  // ReadOptional creates the message before reading it, so after a failed read the optional may
  // hold a partly filled one.
  r.Record("message", out.Message, ReadOptional<DownlinkMessage>);
  r.Text("gateway_id", out.GatewayID);
  r.Record("config", out.Config, ReadOptional<DownlinkEventConfigInfo>);
  return r.error();
}

// The alternative held on entry decides which record is read; the JSON is not examined to choose
// one. The caller must set `out` to the right kind first.
errors::Error ReadJSON(const nlohmann::json& j, EventData& out) {
  return std::visit([&j](auto& data) { return ReadJSON(j, data); }, out);
}

Result<nlohmann::json> ParseJSON(std::string_view text) {
  try {
    // nlohmann's parse throws on bad text. The handler turns the exception into an error result,
    // so callers see the parser's message and no exception.
    return nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    return errors::New(e.what());
  }
}

}  // namespace vyn::types
