// Field tables, the location-source enumeration and the registration of
// gateway.proto.
#include "api/gateway/gateway.h"

#include "codec/registry.h"

namespace vyn::gateway {

using codec::Builder;
using codec::MessageType;
using Source = LocationMetadata_LocationSource;

// Builds one schema file object on the first call and hands out that same object afterwards. The
// enum table and each Schema() below are tied to it, and the header's error accessors read their
// values from it, which is why callers can compare those errors by identity. As a function-local
// static it is ready whenever another initialiser asks for it, so the registration at the end does
// not depend on initialisation order. kFieldNumber makes the text form follow field numbers, not
// the order of the Field calls.
const codec::SchemaFile& GatewayFile() {
  static const codec::SchemaFile file("gateway/gateway.proto", "gateway", "Gateway",
                                      codec::TextOrder::kFieldNumber, GatewayDescriptorSet());
  return file;
}

// The parameter is unnamed because only its type matters: it selects this overload among the enums
// of the codec. Callers without a value at hand pass Source{}.
const codec::EnumType& EnumTypeOf(Source) {
  // {0, 0} is the index path in the descriptor: message 0 of the file (LocationMetadata), then
  // enum 0 inside it. The rows feed String and both lookup tables below, so a new enumerator needs
  // a row here or it prints as a bare number.
  static const codec::EnumType type{&GatewayFile(),
                                    "gateway.LocationMetadata_LocationSource",
                                    {0, 0},
                                    {{0, "UNKNOWN"}, {1, "GPS"}, {2, "CONFIG"}, {3, "REGISTRY"}, {4, "IP_GEOLOCATION"}}};
  return type;
}

// The cast keeps the sign, so an unnamed value of -1 prints as "-1" and not as a large unsigned
// number.
std::string String(Source value) { return EnumTypeOf(value).String(static_cast<int32_t>(value)); }

// The value only picks the table; GPS and an unnamed 7 give the same result.
std::pair<std::vector<uint8_t>, std::vector<int>> EnumDescriptor(Source value) {
  return EnumTypeOf(value).Descriptor();
}

// Derived once from the enum's rows, so the two cannot drift apart. The returned reference stays
// valid until static destruction.
const std::map<int32_t, std::string>& LocationMetadata_LocationSource_name() {
  static const std::map<int32_t, std::string> table = [] {
    std::map<int32_t, std::string> out;
    // emplace keeps the first entry for a key: if two rows ever shared a number, the earlier name
    // would win here, while the reverse table would hold both names.
    for (const auto& [value, name] : EnumTypeOf(Source{}).values) out.emplace(value, name);
    return out;
  }();
  return table;
}

const std::map<std::string, int32_t>& LocationMetadata_LocationSource_value() {
  static const std::map<std::string, int32_t> table = [] {
    std::map<std::string, int32_t> out;
    for (const auto& [value, name] : EnumTypeOf(Source{}).values) out.emplace(name, value);
    return out;
  }();
  return table;
}

// Each Field call binds a struct member to its wire number and its text name. The numbers are the
// wire contract: Latitude is number 2 with wire type 5, so its tag is 2 * 8 + 5 = 21, the byte 15
// in hex. Renumbering a field would make stored or peer data decode wrongly.
const MessageType& LocationMetadata::Schema() {
  static const MessageType type = Builder<LocationMetadata>(GatewayFile(), "gateway.LocationMetadata", {0})
                                      .Field<&LocationMetadata::Time>(1, "Time")
                                      .Field<&LocationMetadata::Latitude>(2, "Latitude")
                                      .Field<&LocationMetadata::Longitude>(3, "Longitude")
                                      .Field<&LocationMetadata::Altitude>(4, "Altitude")
                                      .Field<&LocationMetadata::Accuracy>(5, "Accuracy")
                                      .Field<&LocationMetadata::Source>(6, "Source")
                                      .Build();
  return type;
}

// Numbers from 16 up need a two-byte tag: SNR gives 33 * 8 + 5 = 269, written 8d 02. Antennas are
// held by value, yet pointer_elements goes with a text form that shows them as references,
// `[]*RxMetadata_Antenna{&RxMetadata_Antenna{...},}`.
const MessageType& RxMetadata::Schema() {
  static const MessageType type =
      Builder<RxMetadata>(GatewayFile(), "gateway.RxMetadata", {1})
          .Field<&RxMetadata::GatewayID>(1, "GatewayID")
          .Field<&RxMetadata::GatewayTrusted>(2, "GatewayTrusted")
          .Field<&RxMetadata::Timestamp>(11, "Timestamp")
          .Field<&RxMetadata::Time>(12, "Time")
          .Field<&RxMetadata::EncryptedTime>(13, "EncryptedTime")
          .Field<&RxMetadata::RfChain>(21, "RfChain")
          .Field<&RxMetadata::Channel>(22, "Channel")
          .Field<&RxMetadata::Antennas>(30, "Antennas", {.pointer_elements = true})
          .Field<&RxMetadata::Frequency>(31, "Frequency")
          .Field<&RxMetadata::RSSI>(32, "RSSI")
          .Field<&RxMetadata::SNR>(33, "SNR")
          .Field<&RxMetadata::Location>(41, "Location")
          .Build();
  return type;
}

// {1, 0} means the first message nested in message 1, RxMetadata. The calls follow the struct's
// order, which puts SNR (4) after FrequencyOffset (7); output still has SNR directly after RSSI.
const MessageType& RxMetadata_Antenna::Schema() {
  static const MessageType type =
      Builder<RxMetadata_Antenna>(GatewayFile(), "gateway.RxMetadata.Antenna", {1, 0})
          .Field<&RxMetadata_Antenna::Antenna>(1, "Antenna")
          .Field<&RxMetadata_Antenna::Channel>(2, "Channel")
          .Field<&RxMetadata_Antenna::RSSI>(3, "RSSI")
          .Field<&RxMetadata_Antenna::ChannelRSSI>(5, "ChannelRSSI")
          .Field<&RxMetadata_Antenna::RSSIStandardDeviation>(6, "RSSIStandardDeviation")
          .Field<&RxMetadata_Antenna::FrequencyOffset>(7, "FrequencyOffset")
          .Field<&RxMetadata_Antenna::SNR>(4, "SNR")
          .Field<&RxMetadata_Antenna::EncryptedTime>(10, "EncryptedTime")
          .Field<&RxMetadata_Antenna::FineTime>(11, "FineTime")
          .Build();
  return type;
}

// Numbers are local to a record: Frequency is 22 here but 31 in RxMetadata, so the bytes of one
// cannot be read as the other.
const MessageType& TxConfiguration::Schema() {
  static const MessageType type =
      Builder<TxConfiguration>(GatewayFile(), "gateway.TxConfiguration", {2})
          .Field<&TxConfiguration::Timestamp>(11, "Timestamp")
          .Field<&TxConfiguration::RfChain>(21, "RfChain")
          .Field<&TxConfiguration::Frequency>(22, "Frequency")
          .Field<&TxConfiguration::Power>(23, "Power")
          .Field<&TxConfiguration::PolarizationInversion>(31, "PolarizationInversion")
          .Field<&TxConfiguration::FrequencyDeviation>(32, "FrequencyDeviation")
          .Build();
  return type;
}

// Location and OS are owned sub-records and can be absent, unlike the counters, where an unset
// value and zero look the same on the wire.
const MessageType& Status::Schema() {
  static const MessageType type = Builder<Status>(GatewayFile(), "gateway.Status", {3})
                                      .Field<&Status::Timestamp>(1, "Timestamp")
                                      .Field<&Status::Time>(2, "Time")
                                      .Field<&Status::GatewayTrusted>(3, "GatewayTrusted")
                                      .Field<&Status::BootTime>(4, "BootTime")
                                      .Field<&Status::IP>(11, "IP")
                                      .Field<&Status::Platform>(12, "Platform")
                                      .Field<&Status::ContactEmail>(13, "ContactEmail")
                                      .Field<&Status::Description>(14, "Description")
                                      .Field<&Status::FrequencyPlan>(15, "FrequencyPlan")
                                      .Field<&Status::Bridge>(16, "Bridge")
                                      .Field<&Status::Router>(17, "Router")
                                      .Field<&Status::FPGA>(18, "FPGA")
                                      .Field<&Status::DSP>(19, "DSP")
                                      .Field<&Status::HAL>(20, "HAL")
                                      .Field<&Status::Location>(21, "Location")
                                      .Field<&Status::RTT>(31, "RTT")
                                      .Field<&Status::RxIn>(41, "RxIn")
                                      .Field<&Status::RxOk>(42, "RxOk")
                                      .Field<&Status::TxIn>(43, "TxIn")
                                      .Field<&Status::TxOk>(44, "TxOk")
                                      .Field<&Status::LmOk>(45, "LmOk")
                                      .Field<&Status::LmSt>(46, "LmSt")
                                      .Field<&Status::LmNw>(47, "LmNw")
                                      .Field<&Status::LPPS>(48, "LPPS")
                                      .Field<&Status::OS>(51, "OS")
                                      .Field<&Status::Messages>(52, "Messages")
                                      .Build();
  return type;
}

// The path {3, 0} is the first message nested in Status, which is message 3.
const MessageType& Status_OSMetrics::Schema() {
  static const MessageType type =
      Builder<Status_OSMetrics>(GatewayFile(), "gateway.Status.OSMetrics", {3, 0})
          .Field<&Status_OSMetrics::Load_1>(1, "Load_1")
          .Field<&Status_OSMetrics::Load_5>(2, "Load_5")
          .Field<&Status_OSMetrics::Load_15>(3, "Load_15")
          .Field<&Status_OSMetrics::CPUPercentage>(11, "CPUPercentage")
          .Field<&Status_OSMetrics::MemoryPercentage>(21, "MemoryPercentage")
          .Field<&Status_OSMetrics::Temperature>(31, "Temperature")
          .Build();
  return type;
}

namespace {
// Registered in the order of the schema's own listing.
const codec::Registration kGateway([] {
  // Every entry comes from a function-local static, so it is built on demand when this list is
  // made. Nested messages follow their parent. A message or enum missing here is not handed to the
  // registry by this file, even if its Schema() works.
  return codec::Registry::Entries{
      &GatewayFile(),
      {&EnumTypeOf(Source{})},
      {&LocationMetadata::Schema(), &RxMetadata::Schema(), &RxMetadata_Antenna::Schema(),
       &TxConfiguration::Schema(), &Status::Schema(), &Status_OSMetrics::Schema()}};
});
}  // namespace

}  // namespace vyn::gateway
