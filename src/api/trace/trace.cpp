// The field table of the trace record, the registration of trace.proto, and
// the walks over a trace's ancestry. The walks keep their own stack instead
// of recursing, so a long chain of events costs heap, not call depth.
#include "api/trace/trace.h"

#include "codec/registry.h"

namespace vyn::trace {

const codec::SchemaFile& TraceFile() {
  static const codec::SchemaFile file("trace/trace.proto", "trace", "Trace", codec::TextOrder::kFieldNumber,
                                      TraceDescriptorSet());
  return file;
}

const codec::MessageType& Trace::Schema() {
  static const codec::MessageType type = codec::Builder<Trace>(TraceFile(), "trace.Trace", {0})
                                             .Field<&Trace::ID>(1, "ID")
                                             .Field<&Trace::Time>(2, "Time")
                                             .Field<&Trace::ServiceID>(3, "ServiceID")
                                             .Field<&Trace::ServiceName>(4, "ServiceName")
                                             .Field<&Trace::Event>(5, "Event")
                                             .Field<&Trace::Metadata>(6, "Metadata")
                                             .Field<&Trace::Parents>(11, "Parents", {.pointer_elements = true})
                                             .Build();
  return type;
}

std::vector<std::string> Trace::GetIDs() const {
  // Post-order: every parent's IDs (in list order) before the trace's own.
  struct Frame {
    const Trace* trace;
    size_t next_parent;
  };
  std::vector<std::string> ids;
  std::vector<Frame> stack{{this, 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next_parent < top.trace->Parents.size()) {
      const Trace* parent = &top.trace->Parents[top.next_parent++];
      stack.push_back({parent, 0});
      continue;
    }
    if (!top.trace->ID.empty()) ids.push_back(top.trace->ID);
    stack.pop_back();
  }
  return ids;
}

std::vector<std::string> GetIDs(const Trace* trace) { return trace ? trace->GetIDs() : std::vector<std::string>(); }

namespace {
const codec::Registration kTrace([] {
  return codec::Registry::Entries{&TraceFile(), {}, {&Trace::Schema()}};
});
}  // namespace

}  // namespace vyn::trace
