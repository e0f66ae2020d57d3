// The trace record that follows one network message through the network's
// services (trace.proto). Each record names one event (what happened, when,
// at which service) with free-form metadata, and holds the records of the
// events before it in `Parents`: the newest event is the root, and following
// the parents leads back in time.
//
//   Result<Trace> first = WithEvent(nullptr, "receive");        // fresh ID
//   Result<Trace> next = first->WithEvent("forward", {"to", "router"});
//   next->GetIDs() == {first->ID};   next->EventLog()  // oldest line first
//
// The record has the codec's operations (Size, Marshal, Unmarshal, Equal,
// String, Reset, Descriptor) from `codec::Message`. Parents are held by
// value: a new event copies its receiver (or takes it over, from an rvalue),
// so every trace is a tree that owns its ancestry, as on the wire.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/fields.h"
#include "common/format/format.h"
#include "utils/errors/result.h"

namespace vyn::trace {

// The schema file trace.proto and its error values, made once; the decoder
// returns these very values, so callers may compare them by identity.
const codec::SchemaFile& TraceFile();
// "proto: negative length found during unmarshaling"
inline const errors::Error& ErrInvalidLengthTrace() { return TraceFile().ErrInvalidLength(); }
// "proto: integer overflow"
inline const errors::Error& ErrIntOverflowTrace() { return TraceFile().ErrIntOverflow(); }
// "proto: unexpected end of group"
inline const errors::Error& ErrUnexpectedEndOfGroupTrace() { return TraceFile().ErrUnexpectedEndOfGroup(); }
// The descriptor set compiled from trace.proto at build time.
std::span<const uint8_t> TraceDescriptorSet();

struct Trace : codec::Record<Trace> {
  std::string ID;
  int64_t Time = 0;  // nanoseconds since 1970-01-01 00:00 UTC
  std::string ServiceID;
  std::string ServiceName;
  std::string Event;
  std::map<std::string, std::string> Metadata;
  std::vector<Trace> Parents;  // the earlier events, in list order

  const std::string& GetID() const { return ID; }
  int64_t GetTime() const { return Time; }
  const std::string& GetServiceID() const { return ServiceID; }
  const std::string& GetServiceName() const { return ServiceName; }
  const std::string& GetEvent() const { return Event; }
  const std::map<std::string, std::string>& GetMetadata() const { return Metadata; }
  const std::vector<Trace>& GetParents() const { return Parents; }

  // The non-empty IDs of the ancestors and then of this trace, oldest
  // first; an ID reachable along several paths is listed once per path.
  std::vector<std::string> GetIDs() const;
  // Replaces the ID by a fresh random one: 16 bytes of the package's
  // pseudo-random source in URL-safe base64 without padding (22
  // characters).
  void GenID();
  // A new trace for `event` at the current time whose only parent is this
  // trace (copied; the rvalue form moves it). It gets a fresh ID only when
  // no ID is reachable through its ancestry. `keyvals` are key, value,
  // key, value...: each pair sets Metadata[text of key] = text of value
  // (the "%v" form), a later pair replacing an earlier one. Fails with
  // "Got an odd number of key-value pairs" for an odd count.
  Result<Trace> WithEvent(std::string_view event, std::initializer_list<format::Arg> keyvals = {}) const&;
  Result<Trace> WithEvent(std::string_view event, std::initializer_list<format::Arg> keyvals = {}) &&;
  // This trace and all its ancestors, sorted by Time (records with equal
  // times in no defined order); a record reachable along several paths is
  // listed once per path. The pointers point into this trace.
  std::vector<const Trace*> Flatten() const;
  // The flattened trace, one line per event, oldest first:
  // "<Time> | <ServiceName> <ServiceID> | <Event>" and " (<key>=<value>)"
  // per metadata entry; white space around the whole text removed (so no
  // final newline).
  std::string EventLog() const;

  static const codec::MessageType& Schema();
};

// The IDs of an absent trace: none.
std::vector<std::string> GetIDs(const Trace* trace);
// `receiver->WithEvent(...)`, or for an absent receiver a first event
// without parents and with a fresh ID.
Result<Trace> WithEvent(const Trace* receiver, std::string_view event,
                        std::initializer_list<format::Arg> keyvals = {});

}  // namespace vyn::trace
