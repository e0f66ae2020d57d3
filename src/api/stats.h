// The statistics records of api.proto: rates, percentiles, figures of the
// host system and of the component process. They travel only inside the
// Status messages of the broker, handler and router; every record has the
// codec's operations (Size, Marshal, Unmarshal, Equal, String, Reset,
// Descriptor) from `codec::Message`, and the getters below, which give the
// zero value for an absent nested record.
//
//   api::ComponentStats s;
//   s.Memory.emplace().Heap = 1;
//   s.Marshal() == {0x1A, 0x02, 0x50, 0x01}
#pragma once

#include <cstdint>
#include <span>

#include "codec/fields.h"

namespace vyn::api {

// The schema file api.proto and its error values, made once; the decoders
// return these very values, so callers may compare them by identity.
const codec::SchemaFile& ApiFile();
// "proto: negative length found during unmarshaling"
inline const errors::Error& ErrInvalidLengthApi() { return ApiFile().ErrInvalidLength(); }
// "proto: integer overflow"
inline const errors::Error& ErrIntOverflowApi() { return ApiFile().ErrIntOverflow(); }
// "proto: unexpected end of group"
inline const errors::Error& ErrUnexpectedEndOfGroupApi() { return ApiFile().ErrUnexpectedEndOfGroup(); }
// The descriptor set compiled from api.proto at build time.
std::span<const uint8_t> ApiDescriptorSet();

struct Percentiles : codec::Record<Percentiles> {
  float Percentile1 = 0, Percentile5 = 0, Percentile10 = 0, Percentile25 = 0, Percentile50 = 0,
        Percentile75 = 0, Percentile90 = 0, Percentile95 = 0, Percentile99 = 0;

  float GetPercentile1() const { return Percentile1; }
  float GetPercentile5() const { return Percentile5; }
  float GetPercentile10() const { return Percentile10; }
  float GetPercentile25() const { return Percentile25; }
  float GetPercentile50() const { return Percentile50; }
  float GetPercentile75() const { return Percentile75; }
  float GetPercentile90() const { return Percentile90; }
  float GetPercentile95() const { return Percentile95; }
  float GetPercentile99() const { return Percentile99; }
  static const codec::MessageType& Schema();
};

struct Rates : codec::Record<Rates> {
  float Rate1 = 0, Rate5 = 0, Rate15 = 0;

  float GetRate1() const { return Rate1; }
  float GetRate5() const { return Rate5; }
  float GetRate15() const { return Rate15; }
  static const codec::MessageType& Schema();
};

struct SystemStats_Loadstats : codec::Record<SystemStats_Loadstats> {
  float Load1 = 0, Load5 = 0, Load15 = 0;

  float GetLoad1() const { return Load1; }
  float GetLoad5() const { return Load5; }
  float GetLoad15() const { return Load15; }
  static const codec::MessageType& Schema();
};

// The two CPU records are separate classes of the schema with the same
// fields.
template <class Self>
struct CPUStatsFields : codec::Record<Self> {
  float User = 0, System = 0, Idle = 0, Percentage = 0;

  float GetUser() const { return User; }
  float GetSystem() const { return System; }
  float GetIdle() const { return Idle; }
  float GetPercentage() const { return Percentage; }
};

struct SystemStats_CPUStats : CPUStatsFields<SystemStats_CPUStats> {
  static const codec::MessageType& Schema();
};

struct SystemStats_MemoryStats : codec::Record<SystemStats_MemoryStats> {
  uint64_t Total = 0, Available = 0, Used = 0;

  uint64_t GetTotal() const { return Total; }
  uint64_t GetAvailable() const { return Available; }
  uint64_t GetUsed() const { return Used; }
  static const codec::MessageType& Schema();
};

struct SystemStats : codec::Record<SystemStats> {
  codec::Owned<SystemStats_Loadstats> Load;
  codec::Owned<SystemStats_CPUStats> Cpu;
  codec::Owned<SystemStats_MemoryStats> Memory;

  // The nested record, or an empty one when absent.
  const SystemStats_Loadstats& GetLoad() const { return Load.value_or_empty(); }
  const SystemStats_CPUStats& GetCpu() const { return Cpu.value_or_empty(); }
  const SystemStats_MemoryStats& GetMemory() const { return Memory.value_or_empty(); }
  static const codec::MessageType& Schema();
};

struct ComponentStats_CPUStats : CPUStatsFields<ComponentStats_CPUStats> {
  static const codec::MessageType& Schema();
};

struct ComponentStats_MemoryStats : codec::Record<ComponentStats_MemoryStats> {
  uint64_t Memory = 0, Swap = 0, Heap = 0, Stack = 0;

  uint64_t GetMemory() const { return Memory; }
  uint64_t GetSwap() const { return Swap; }
  uint64_t GetHeap() const { return Heap; }
  uint64_t GetStack() const { return Stack; }
  static const codec::MessageType& Schema();
};

struct ComponentStats : codec::Record<ComponentStats> {
  uint64_t Uptime = 0;
  codec::Owned<ComponentStats_CPUStats> Cpu;
  codec::Owned<ComponentStats_MemoryStats> Memory;
  uint64_t Tasks = 0;
  float GcCpuFraction = 0;

  uint64_t GetUptime() const { return Uptime; }
  const ComponentStats_CPUStats& GetCpu() const { return Cpu.value_or_empty(); }
  const ComponentStats_MemoryStats& GetMemory() const { return Memory.value_or_empty(); }
  uint64_t GetTasks() const { return Tasks; }
  float GetGcCpuFraction() const { return GcCpuFraction; }
  static const codec::MessageType& Schema();
};

}  // namespace vyn::api
