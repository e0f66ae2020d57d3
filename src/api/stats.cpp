// Field tables of the statistics records and the registration of api.proto.
#include "api/stats.h"

#include "codec/registry.h"

namespace vyn::api {

// Describes the statistics records to the codec and enters them in its registry. One SchemaFile
// object stands for api.proto, and every table refers to it, so a table's file can be recognised
// by comparing addresses. Each Schema() builds its table once, inside a function-local static,
// which makes the tables usable in whatever order they are first asked for. The index list given
// to a table is the path to the message in the descriptor: top-level position first, then the
// position among its nested messages.
const codec::SchemaFile& ApiFile() {
  static const codec::SchemaFile file("api.proto", "api", "Api", codec::TextOrder::kDeclaration,
                                      ApiDescriptorSet());
  return file;
}

// Each float takes a one-byte key and four bytes of value, so the nine fields need at most 45
// bytes. Percentile99 is field 9, with key 9<<3|5 = 0x4D.
const codec::MessageType& Percentiles::Schema() {
  static const codec::MessageType type = codec::Builder<Percentiles>(ApiFile(), "api.Percentiles", {0})
                                             .Field<&Percentiles::Percentile1>(1, "Percentile1")
                                             .Field<&Percentiles::Percentile5>(2, "Percentile5")
                                             .Field<&Percentiles::Percentile10>(3, "Percentile10")
                                             .Field<&Percentiles::Percentile25>(4, "Percentile25")
                                             .Field<&Percentiles::Percentile50>(5, "Percentile50")
                                             .Field<&Percentiles::Percentile75>(6, "Percentile75")
                                             .Field<&Percentiles::Percentile90>(7, "Percentile90")
                                             .Field<&Percentiles::Percentile95>(8, "Percentile95")
                                             .Field<&Percentiles::Percentile99>(9, "Percentile99")
                                             .Build();
  return type;
}

// The field numbers are positions, not the figures in the names: Rate15 is field 3 and its key is
// 3<<3|5 = 0x1D.
const codec::MessageType& Rates::Schema() {
  static const codec::MessageType type = codec::Builder<Rates>(ApiFile(), "api.Rates", {1})
                                             .Field<&Rates::Rate1>(1, "Rate1")
                                             .Field<&Rates::Rate5>(2, "Rate5")
                                             .Field<&Rates::Rate15>(3, "Rate15")
                                             .Build();
  return type;
}

// The three members are owned records that may be absent. One that is set but empty is still
// written as key and zero length, 0A 00 for Load, so the reader can tell it from an unset one.
const codec::MessageType& SystemStats::Schema() {
  static const codec::MessageType type = codec::Builder<SystemStats>(ApiFile(), "api.SystemStats", {2})
                                             .Field<&SystemStats::Load>(1, "Load")
                                             .Field<&SystemStats::Cpu>(2, "Cpu")
                                             .Field<&SystemStats::Memory>(3, "Memory")
                                             .Build();
  return type;
}

// Path {2, 0} is the first message nested in SystemStats. Decode errors use the last part of the
// dotted name, "Loadstats", while the text form prints SystemStats_Loadstats.
const codec::MessageType& SystemStats_Loadstats::Schema() {
  static const codec::MessageType type =
      codec::Builder<SystemStats_Loadstats>(ApiFile(), "api.SystemStats.Loadstats", {2, 0})
          .Field<&SystemStats_Loadstats::Load1>(1, "Load1")
          .Field<&SystemStats_Loadstats::Load5>(2, "Load5")
          .Field<&SystemStats_Loadstats::Load15>(3, "Load15")
          .Build();
  return type;
}

namespace {

// Shared by the two CPU records, which have equal fields but need tables of their own because
// name, path and C++ type differ. The members come from the base CPUStatsFields<T>, so &T::User is
// a pointer to a member of that base. The word "template" before Field is required because the
// builder's type depends on T.
template <class T>
codec::MessageType CPUStatsTable(std::string full_name, std::vector<int> index) {
  return codec::Builder<T>(ApiFile(), std::move(full_name), std::move(index))
      .template Field<&T::User>(1, "User")
      .template Field<&T::System>(2, "System")
      .template Field<&T::Idle>(3, "Idle")
      .template Field<&T::Percentage>(4, "Percentage")
      .Build();
}

}  // namespace

const codec::MessageType& SystemStats_CPUStats::Schema() {
  static const codec::MessageType type =
      CPUStatsTable<SystemStats_CPUStats>("api.SystemStats.CPUStats", {2, 1});
  return type;
}

const codec::MessageType& SystemStats_MemoryStats::Schema() {
  static const codec::MessageType type =
      codec::Builder<SystemStats_MemoryStats>(ApiFile(), "api.SystemStats.MemoryStats", {2, 2})
          .Field<&SystemStats_MemoryStats::Total>(1, "Total")
          .Field<&SystemStats_MemoryStats::Available>(2, "Available")
          .Field<&SystemStats_MemoryStats::Used>(3, "Used")
          .Build();
  return type;
}

const codec::MessageType& ComponentStats::Schema() {
  static const codec::MessageType type = codec::Builder<ComponentStats>(ApiFile(), "api.ComponentStats", {3})
                                             .Field<&ComponentStats::Uptime>(1, "Uptime")
                                             .Field<&ComponentStats::Cpu>(2, "Cpu")
                                             .Field<&ComponentStats::Memory>(3, "Memory")
                                             .Field<&ComponentStats::Tasks>(4, "Tasks")
                                             .Field<&ComponentStats::GcCpuFraction>(5, "GcCpuFraction")
                                             .Build();
  return type;
}

// Differs from the system's CPU table in path and full name only; both end in "CPUStats", so a
// decode error's text does not tell which of the two failed.
const codec::MessageType& ComponentStats_CPUStats::Schema() {
  static const codec::MessageType type =
      CPUStatsTable<ComponentStats_CPUStats>("api.ComponentStats.CPUStats", {3, 0});
  return type;
}

// Heap and Stack have numbers 10 and 11, giving the keys 0x50 and 0x58. Were they renumbered to 3
// and 4, bytes already encoded would be skipped as unknown fields and the values lost without an
// error.
const codec::MessageType& ComponentStats_MemoryStats::Schema() {
  static const codec::MessageType type =
      codec::Builder<ComponentStats_MemoryStats>(ApiFile(), "api.ComponentStats.MemoryStats", {3, 1})
          .Field<&ComponentStats_MemoryStats::Memory>(1, "Memory")
          .Field<&ComponentStats_MemoryStats::Swap>(2, "Swap")
          .Field<&ComponentStats_MemoryStats::Heap>(10, "Heap")
          .Field<&ComponentStats_MemoryStats::Stack>(11, "Stack")
          .Build();
  return type;
}

namespace {
// Registered in the order of the schema's own listing.
const codec::Registration kApi([] {
  // A parent comes directly before its nested records, and the registry lists them in this order.
  // A new record must be added here too, or a walk over the registry will miss it.
  return codec::Registry::Entries{
      &ApiFile(),
      {},
      {&Percentiles::Schema(), &Rates::Schema(), &SystemStats::Schema(), &SystemStats_Loadstats::Schema(),
       &SystemStats_CPUStats::Schema(), &SystemStats_MemoryStats::Schema(), &ComponentStats::Schema(),
       &ComponentStats_CPUStats::Schema(), &ComponentStats_MemoryStats::Schema()}};
});
}  // namespace

}  // namespace vyn::api
