// Field tables of the uplink, downlink and downlink-option records.
#include "api/broker/uplink.h"

namespace vyn::broker {

// The table is a function-local static: the first call builds it, with initialization that is
// thread-safe in C++, and each later call returns the same object. A field's number, not its
// position in the chain, identifies it in the encoded bytes, so renumbering one breaks exchange
// with peers that keep the old number.
const codec::MessageType& DownlinkOption::Schema() {
  static const codec::MessageType type =
      codec::Builder<DownlinkOption>(BrokerFile(), "broker.DownlinkOption", {0})
          .Field<&DownlinkOption::Identifier>(1, "Identifier")
          .Field<&DownlinkOption::GatewayID>(2, "GatewayID")
          .Field<&DownlinkOption::Score>(3, "Score")
          .Field<&DownlinkOption::Deadline>(4, "Deadline")
          .Field<&DownlinkOption::ProtocolConfiguration>(5, "ProtocolConfiguration")
          .Field<&DownlinkOption::GatewayConfiguration>(6, "GatewayConfiguration")
          .Build();
  return type;
}

// DevEUI has number 11 and is length-delimited, so its tag is 11 * 8 + 2 = 90, the 5A byte that
// precedes the length 08. Numbers above 15 need a two-byte tag.
const codec::MessageType& UplinkMessage::Schema() {
  static const codec::MessageType type =
      codec::Builder<UplinkMessage>(BrokerFile(), "broker.UplinkMessage", {1})
          .Field<&UplinkMessage::Payload>(1, "Payload")
          .Field<&UplinkMessage::Message>(2, "Message")
          .Field<&UplinkMessage::DevEUI>(11, "DevEUI")
          .Field<&UplinkMessage::AppEUI>(12, "AppEUI")
          .Field<&UplinkMessage::AppID>(13, "AppID")
          .Field<&UplinkMessage::DevID>(14, "DevID")
          .Field<&UplinkMessage::ProtocolMetadata>(21, "ProtocolMetadata")
          .Field<&UplinkMessage::GatewayMetadata>(22, "GatewayMetadata")
          .Field<&UplinkMessage::DownlinkOptions>(31, "DownlinkOptions", {.pointer_elements = true})
          .Field<&UplinkMessage::Trace>(41, "Trace")
          .Build();
  return type;
}

// Numbers 1 to 14 match the uplink table, but 21 and 31 do not: 21 is DownlinkOption here and
// ProtocolMetadata there, 31 is Trace here and DownlinkOptions there. Bytes of one record must not
// be decoded as the other.
const codec::MessageType& DownlinkMessage::Schema() {
  static const codec::MessageType type =
      codec::Builder<DownlinkMessage>(BrokerFile(), "broker.DownlinkMessage", {2})
          .Field<&DownlinkMessage::Payload>(1, "Payload")
          .Field<&DownlinkMessage::Message>(2, "Message")
          .Field<&DownlinkMessage::DevEUI>(11, "DevEUI")
          .Field<&DownlinkMessage::AppEUI>(12, "AppEUI")
          .Field<&DownlinkMessage::AppID>(13, "AppID")
          .Field<&DownlinkMessage::DevID>(14, "DevID")
          .Field<&DownlinkMessage::DownlinkOption>(21, "DownlinkOption")
          .Field<&DownlinkMessage::Trace>(31, "Trace")
          .Build();
  return type;
}

}  // namespace vyn::broker
