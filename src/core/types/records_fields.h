// The field table of each application message record: its JSON keys in
// order with the omit rule of each, given once and walked by utils/json's
// field-table walker in both directions (records_json.cpp).
//
// `visit(key, member, rule)` is called for each member in key order;
// `visit.Embed(record)` stands where an embedded record's keys go. `R` is
// the record type, const when writing.
#pragma once

#include <type_traits>

#include "core/types/records.h"
#include "utils/json/fields.h"

namespace vyn::types {

namespace internal {
// Gives the base type the constness of `R`. Writing passes a const record, and static_cast may not
// drop const, so a plain LocationMetadata& in the Embed calls below would compile for reading
// only.
template <class R>
using Location = std::conditional_t<std::is_const_v<R>, const LocationMetadata, LocationMetadata>;
// The same for the error base, used by the two event records that derive from it.
template <class R>
using ErrorData = std::conditional_t<std::is_const_v<R>, const ErrorEventData, ErrorEventData>;
}  // namespace internal

using json::Omit;

// Every overload here has the same parameter list, so the FieldsOf constraint alone chooses the
// table for a record type.
template <class V, class R>
  requires json::FieldsOf<R, LocationMetadata>
void VisitFields(V& visit, R& r) {
  // A coordinate of exactly 0 is not written, and reading leaves a missing key's field alone, so
  // the 0 comes back only if the target record already held 0.
  visit("latitude", r.Latitude, Omit::kEmpty);
  visit("longitude", r.Longitude, Omit::kEmpty);
  visit("altitude", r.Altitude, Omit::kEmpty);
  visit("location_accuracy", r.Accuracy, Omit::kEmpty);
  visit("location_source", r.Source, Omit::kEmpty);
}

template <class V, class R>
  requires json::FieldsOf<R, GatewayMetadata>
void VisitFields(V& visit, R& r) {
  visit("gtw_id", r.GtwID, Omit::kEmpty);
  visit("gtw_trusted", r.GtwTrusted, Omit::kEmpty);
  visit("timestamp", r.Timestamp, Omit::kEmpty);
  visit("fine_timestamp", r.FineTimestamp, Omit::kEmpty);
  visit("fine_timestamp_encrypted", r.FineTimestampEncrypted, Omit::kEmpty);
  // Written even when unset, as are channel, rssi, snr and rf_chain, so an empty gateway still
  // shows these five keys.
  visit("time", r.Time, Omit::kNever);
  visit("antenna", r.Antenna, Omit::kEmpty);
  visit("channel", r.Channel, Omit::kNever);
  visit("rssi", r.RSSI, Omit::kNever);
  visit("snr", r.SNR, Omit::kNever);
  visit("rf_chain", r.RFChain, Omit::kNever);
  // The cast to the base selects the location table. Its keys join this same object after
  // rf_chain, as in "rf_chain":0,"altitude":-3.
  visit.Embed(static_cast<internal::Location<R>&>(r));
}

template <class V, class R>
  requires json::FieldsOf<R, Metadata>
void VisitFields(V& visit, R& r) {
  visit("time", r.Time, Omit::kNever);
  // A 32-bit float such as 868.1, while the key of the same name in DownlinkEventConfigInfo is an
  // integer such as 868100000.
  visit("frequency", r.Frequency, Omit::kEmpty);
  visit("modulation", r.Modulation, Omit::kEmpty);
  visit("data_rate", r.DataRate, Omit::kEmpty);
  visit("bit_rate", r.Bitrate, Omit::kEmpty);
  visit("airtime", r.Airtime, Omit::kEmpty);
  visit("coding_rate", r.CodingRate, Omit::kEmpty);
  visit("gateways", r.Gateways, Omit::kEmpty);
  // The location keys close the object, after the whole gateways list. A gateway's own location
  // keys stand inside its list element.
  visit.Embed(static_cast<internal::Location<R>&>(r));
}

template <class V, class R>
  requires json::FieldsOf<R, UplinkMessage>
void VisitFields(V& visit, R& r) {
  visit("app_id", r.AppID, Omit::kEmpty);
  visit("dev_id", r.DevID, Omit::kEmpty);
  visit("hardware_serial", r.HardwareSerial, Omit::kEmpty);
  visit("port", r.FPort, Omit::kNever);
  visit("counter", r.FCnt, Omit::kNever);
  visit("confirmed", r.Confirmed, Omit::kEmpty);
  visit("is_retry", r.IsRetry, Omit::kEmpty);
  // The only member with this rule: without bytes the key stays and its value is null. Reading
  // that null leaves the field alone, so bytes already in the target survive.
  visit("payload_raw", r.PayloadRaw, Omit::kNullIfEmpty);
  visit("payload_fields", r.PayloadFields, Omit::kEmpty);
  visit("metadata", r.Metadata, Omit::kNever);
  visit("attributes", r.Attributes, Omit::kEmpty);
}

template <class V, class R>
  requires json::FieldsOf<R, DownlinkMessage>
void VisitFields(V& visit, R& r) {
  visit("app_id", r.AppID, Omit::kEmpty);
  visit("dev_id", r.DevID, Omit::kEmpty);
  visit("port", r.FPort, Omit::kNever);
  visit("confirmed", r.Confirmed, Omit::kEmpty);
  visit("schedule", r.Schedule, Omit::kEmpty);
  // Left out when empty, unlike the uplink's payload_raw, so a default downlink is just
  // {"port":0}.
  visit("payload_raw", r.PayloadRaw, Omit::kEmpty);
  visit("payload_fields", r.PayloadFields, Omit::kEmpty);
}

template <class V, class R>
  requires json::FieldsOf<R, Activation>
void VisitFields(V& visit, R& r) {
  visit("app_id", r.AppID, Omit::kEmpty);
  visit("dev_id", r.DevID, Omit::kEmpty);
  // Identifiers are written even when unset, then as empty text: "app_eui":"".
  visit("app_eui", r.AppEUI, Omit::kNever);
  visit("dev_eui", r.DevEUI, Omit::kNever);
  visit("dev_addr", r.DevAddr, Omit::kNever);
  visit("metadata", r.Metadata, Omit::kNever);
}

template <class V, class R>
  requires json::FieldsOf<R, ErrorEventData>
void VisitFields(V& visit, R& r) {
  visit("error", r.Error, Omit::kEmpty);
}

template <class V, class R>
  requires json::FieldsOf<R, ActivationEventData>
void VisitFields(V& visit, R& r) {
  // Embedded first, so "error" leads the object when there is one and disappears when the text is
  // empty.
  visit.Embed(static_cast<internal::ErrorData<R>&>(r));
  visit("app_eui", r.AppEUI, Omit::kNever);
  visit("dev_eui", r.DevEUI, Omit::kNever);
  visit("dev_addr", r.DevAddr, Omit::kNever);
  visit("metadata", r.Metadata, Omit::kNever);
}

template <class V, class R>
  requires json::FieldsOf<R, DownlinkEventConfigInfo>
void VisitFields(V& visit, R& r) {
  visit("modulation", r.Modulation, Omit::kEmpty);
  visit("data_rate", r.DataRate, Omit::kEmpty);
  visit("bit_rate", r.BitRate, Omit::kEmpty);
  visit("airtime", r.Airtime, Omit::kEmpty);
  // A counter of 0 is dropped here, though UplinkMessage writes its "counter" at 0 too.
  visit("counter", r.FCnt, Omit::kEmpty);
  visit("frequency", r.Frequency, Omit::kEmpty);
  visit("power", r.Power, Omit::kEmpty);
}

template <class V, class R>
  requires json::FieldsOf<R, DownlinkEventData>
void VisitFields(V& visit, R& r) {
  visit.Embed(static_cast<internal::ErrorData<R>&>(r));
  visit("payload", r.Payload, Omit::kEmpty);
  // An absent optional writes no key. On reading, a non-null value creates the record if needed
  // and null leaves the optional unchanged.
  visit("message", r.Message, Omit::kEmpty);
  visit("gateway_id", r.GatewayID, Omit::kEmpty);
  visit("config", r.Config, Omit::kEmpty);
}

}  // namespace vyn::types
