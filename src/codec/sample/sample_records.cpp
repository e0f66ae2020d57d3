/*
 * Builds the field tables of the sample records and queues them for the registry. Each file, enum
 * and message table is a local static made on the first call of its function, so tables can refer
 * to one another in any order. The Schema functions tie each C++ member to its field number and
 * name, and the two static registrations at the end list the tables when the registry is first
 * read.
 */
#include "codec/sample/sample_records.h"

#include "codec/registry.h"

namespace vyn::sample {

using codec::Builder;
using codec::Registration;
using codec::TextOrder;

// The tables keep this object's address, so every call must return the same one. With an empty
// descriptor set, its descriptors come out empty.
const SchemaFile& SampleFile() {
  static const SchemaFile file("sample.proto", "vyntest", "Sample", TextOrder::kFieldNumber, {});
  return file;
}

const SchemaFile& LeafFile() {
  static const SchemaFile file("leaf.proto", "vynother", "Leaf", TextOrder::kFieldNumber, {});
  return file;
}

// The argument only selects the overload; its value is ignored, which is why the registration
// below can pass Color{}.
const EnumType& EnumTypeOf(Color) {
  static const EnumType type{&SampleFile(), "vyntest.Color", {0}, {{0, "RED"}, {1, "GREEN"}, {2, "BLUE"}}};
  return type;
}

const MessageType& Leaf::Schema() {
  static const MessageType type = Builder<Leaf>(LeafFile(), "vynother.Leaf", {0})
                                      .Field<&Leaf::N>(1, "N")
                                      .Field<&Leaf::S>(2, "S")
                                      .Build();
  return type;
}

// Far has number 300 to reach past the dense lookup table, which ends at 255. Fields from 16 up
// have two-byte keys (16 * 8 = 128).
const MessageType& Sample::Schema() {
  static const MessageType type =
      Builder<Sample>(SampleFile(), "vyntest.Sample", {0})
          .Field<&Sample::F>(1, "F")
          .Field<&Sample::I32>(2, "I32")
          .Field<&Sample::I64>(3, "I64")
          .Field<&Sample::U32>(4, "U32")
          .Field<&Sample::U64>(5, "U64")
          .Field<&Sample::B>(6, "B")
          .Field<&Sample::C>(7, "C")
          .Field<&Sample::S>(8, "S")
          .Field<&Sample::Raw>(9, "Raw")
          .Field<&Sample::Fixed>(10, "Fixed")
          .Field<&Sample::Opt>(11, "Opt")
          .Field<&Sample::DevEUI>(12, "DevEUI")
          .Field<&Sample::DevAddr>(13, "DevAddr")
          .Field<&Sample::Freq>(14, "Freq")
          .Field<&Sample::Names>(15, "Names")
          .Field<&Sample::Leaves>(16, "Leaves", {.pointer_elements = true})
          .Field<&Sample::Meta>(17, "Meta")
          .Oneof<&Sample::Choice, &Sample_Text::Text, &Sample_Node::Node>(
              "Choice", {{18, "Text", "Sample_Text"}, {19, "Node", "Sample_Node"}})
          .Field<&Sample::Children>(20, "Children", {.pointer_elements = true})
          .Field<&Sample::Keys>(21, "Keys")
          .Field<&Sample::Deltas>(22, "Deltas")
          .Field<&Sample::Blobs>(23, "Blobs")
          .Field<&Sample::Levels>(24, "Levels")
          .Field<&Sample::Far>(300, "Far")
          .Build();
  return type;
}

namespace {
const Registration kSample([] {
  return codec::Registry::Entries{&SampleFile(), {&EnumTypeOf(Color{})}, {&Sample::Schema()}};
});
const Registration kLeaf([] { return codec::Registry::Entries{&LeafFile(), {}, {&Leaf::Schema()}}; });
}  // namespace

}  // namespace vyn::sample
