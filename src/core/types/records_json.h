// The exact JSON of the application message records:
//
//   MarshalJSON(UplinkMessage{})
//     == R"({"port":0,"counter":0,"payload_raw":null,"metadata":{"time":""}})"
//
// Keys stand in field order, keys marked "omitted when empty" in records.h
// are left out when false, zero, empty or absent, bytes are standard Base64,
// durations whole nanoseconds, identifiers and times their text forms, and
// 32-bit floats the shortest decimal that reads back to the same float.
//
// Reading accepts the same form: unknown keys are ignored, a missing or
// null key leaves its field as it is, and anything else that does not fit
// (bad JSON, invalid UTF-8, a wrong type, a number out of range, bad Base64
// or identifier text) is an error. A failed read may leave the record
// partly filled.
#pragma once

#include <string>
#include <string_view>

#include "core/types/events.h"
#include "core/types/record_kinds.h"
#include "core/types/records.h"
#include "utils/errors/result.h"
#include "utils/json/field_reader.h"

namespace vyn::types {

// Writers of one record into a document being written.
void WriteJSON(json::Writer& w, const LocationMetadata& v);
void WriteJSON(json::Writer& w, const GatewayMetadata& v);
void WriteJSON(json::Writer& w, const Metadata& v);
void WriteJSON(json::Writer& w, const UplinkMessage& v);
void WriteJSON(json::Writer& w, const DownlinkMessage& v);
void WriteJSON(json::Writer& w, const Activation& v);
void WriteJSON(json::Writer& w, const ErrorEventData& v);
void WriteJSON(json::Writer& w, const ActivationEventData& v);
void WriteJSON(json::Writer& w, const DownlinkEventConfigInfo& v);
void WriteJSON(json::Writer& w, const DownlinkEventData& v);
void WriteJSON(json::Writer& w, const EventData& v);

// Readers of one record at the reader's position, named in errors by its
// type's name; null changes nothing.
errors::Error ReadJSON(json::FieldReader& r, LocationMetadata& out);
errors::Error ReadJSON(json::FieldReader& r, GatewayMetadata& out);
errors::Error ReadJSON(json::FieldReader& r, Metadata& out);
errors::Error ReadJSON(json::FieldReader& r, UplinkMessage& out);
errors::Error ReadJSON(json::FieldReader& r, DownlinkMessage& out);
errors::Error ReadJSON(json::FieldReader& r, Activation& out);
errors::Error ReadJSON(json::FieldReader& r, ErrorEventData& out);
errors::Error ReadJSON(json::FieldReader& r, ActivationEventData& out);
errors::Error ReadJSON(json::FieldReader& r, DownlinkEventConfigInfo& out);
errors::Error ReadJSON(json::FieldReader& r, DownlinkEventData& out);
// Reads into whichever record `out` holds (see EventType::Data).
errors::Error ReadJSON(json::FieldReader& r, EventData& out);

// The record's JSON text; fails only for a NaN or infinite float
// ("json: unsupported value: NaN").
template <class T>
Result<std::string> MarshalJSON(const T& value) {
  json::Writer w(types::kRecordEscapes);
  WriteJSON(w, value);
  if (w.error()) return w.error();
  return w.Text();
}

// Reads JSON text, the whole of which is one value, into `out`; bad JSON
// and invalid UTF-8 fail with the JSON parser's text.
template <class T>
errors::Error UnmarshalJSON(std::string_view text, T& out) {
  return json::DecodeText<RecordKinds>(text, out, json::Syntax::kWholeText);
}

}  // namespace vyn::types
