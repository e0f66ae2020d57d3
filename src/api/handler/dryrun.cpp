// Field tables of the dry-run and simulation records.
#include "api/handler/dryrun.h"

namespace vyn::handler {

// The number in braces is the record's position in the descriptor of handler.proto, and the
// records here take 8 to 13. App and Port are numbers 3 and 4 here but 2 and 3 in
// DryUplinkMessage, because this record has Fields in between; the two requests are not
// interchangeable on the wire.
const codec::MessageType& DryDownlinkMessage::Schema() {
  static const codec::MessageType type =
      codec::Builder<DryDownlinkMessage>(HandlerFile(), "handler.DryDownlinkMessage", {8})
          .Field<&DryDownlinkMessage::Payload>(1, "Payload")
          .Field<&DryDownlinkMessage::Fields>(2, "Fields")
          .Field<&DryDownlinkMessage::App>(3, "App")
          .Field<&DryDownlinkMessage::Port>(4, "Port")
          .Build();
  return type;
}

// App is held by value, so even an empty request carries it, as 12 00.
const codec::MessageType& DryUplinkMessage::Schema() {
  static const codec::MessageType type =
      codec::Builder<DryUplinkMessage>(HandlerFile(), "handler.DryUplinkMessage", {9})
          .Field<&DryUplinkMessage::Payload>(1, "Payload")
          .Field<&DryUplinkMessage::App>(2, "App")
          .Field<&DryUplinkMessage::Port>(3, "Port")
          .Build();
  return type;
}

// The device is named by two strings here, where the dry-run requests carry a whole Application.
const codec::MessageType& SimulatedUplinkMessage::Schema() {
  static const codec::MessageType type =
      codec::Builder<SimulatedUplinkMessage>(HandlerFile(), "handler.SimulatedUplinkMessage", {10})
          .Field<&SimulatedUplinkMessage::AppID>(1, "AppID")
          .Field<&SimulatedUplinkMessage::DevID>(2, "DevID")
          .Field<&SimulatedUplinkMessage::Payload>(3, "Payload")
          .Field<&SimulatedUplinkMessage::Port>(4, "Port")
          .Build();
  return type;
}

// Fields is a list of strings here, so each logged value is a separate entry on the wire; in the
// dry-run records the field of that name is a single JSON string.
const codec::MessageType& LogEntry::Schema() {
  static const codec::MessageType type = codec::Builder<LogEntry>(HandlerFile(), "handler.LogEntry", {11})
                                             .Field<&LogEntry::Function>(1, "Function")
                                             .Field<&LogEntry::Fields>(2, "Fields")
                                             .Build();
  return type;
}

// Logs is number 4 here and 2 in DryDownlinkResult, though both hold the same LogEntry records and
// set the same pointer_elements option.
const codec::MessageType& DryUplinkResult::Schema() {
  static const codec::MessageType type =
      codec::Builder<DryUplinkResult>(HandlerFile(), "handler.DryUplinkResult", {12})
          .Field<&DryUplinkResult::Payload>(1, "Payload")
          .Field<&DryUplinkResult::Fields>(2, "Fields")
          .Field<&DryUplinkResult::Valid>(3, "Valid")
          .Field<&DryUplinkResult::Logs>(4, "Logs", {.pointer_elements = true})
          .Build();
  return type;
}

// The registration test expects position 13 for this record, so the two must change together.
const codec::MessageType& DryDownlinkResult::Schema() {
  static const codec::MessageType type =
      codec::Builder<DryDownlinkResult>(HandlerFile(), "handler.DryDownlinkResult", {13})
          .Field<&DryDownlinkResult::Payload>(1, "Payload")
          .Field<&DryDownlinkResult::Logs>(2, "Logs", {.pointer_elements = true})
          .Build();
  return type;
}

}  // namespace vyn::handler
