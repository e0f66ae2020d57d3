/*
 * Defines the WriteJSON and ReadJSON overloads that MarshalJSON and UnmarshalJSON rely on: single
 * records go through their VisitFields tables with RecordKinds handling the members, while
 * EventData forwards to the record it holds.
 */
#include "core/types/records_json.h"

#include "core/types/records_fields.h"

namespace vyn::types {

// One row per record: both directions through its field table, read under
// the record's type name.
#define VYN_RECORD_JSON(Record)                                                                           \
  void WriteJSON(json::Writer& w, const Record& v) { json::WriteRecord<RecordKinds>(w, v); }            \
  errors::Error ReadJSON(json::FieldReader& r, Record& out) { return json::ReadRecord<RecordKinds>(r, out, #Record); }

VYN_RECORD_JSON(LocationMetadata)
VYN_RECORD_JSON(GatewayMetadata)
VYN_RECORD_JSON(Metadata)
VYN_RECORD_JSON(UplinkMessage)
VYN_RECORD_JSON(DownlinkMessage)
VYN_RECORD_JSON(Activation)
VYN_RECORD_JSON(ErrorEventData)
VYN_RECORD_JSON(ActivationEventData)
VYN_RECORD_JSON(DownlinkEventConfigInfo)
VYN_RECORD_JSON(DownlinkEventData)

#undef VYN_RECORD_JSON

void WriteJSON(json::Writer& w, const EventData& v) {
  // An alternative derived from ErrorEventData needs its own overload; without one it would be
  // written as its base, with just the "error" key.
  std::visit([&w](const auto& data) { WriteJSON(w, data); }, v);
}

errors::Error ReadJSON(json::FieldReader& r, EventData& out) {
  return std::visit([&r](auto& data) { return ReadJSON(r, data); }, out);
}

}  // namespace vyn::types
