// Records of testdata/sample.proto and leaf.proto: every field kind of the
// codec in one message, so that the engine's rules are checked once (in
// codec's tests, against protoc's classes of the same schema) and fuzzed.
// Not part of any network schema.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "codec/fields.h"
#include "core/types/devaddr.h"
#include "core/types/identifiers.h"

namespace vyn::sample {

using codec::EnumType;
using codec::MessageType;
using codec::Owned;
using codec::Record;
using codec::SchemaFile;

enum class Color : int32_t { RED = 0, GREEN = 1, BLUE = 2 };
const EnumType& EnumTypeOf(Color);

const SchemaFile& SampleFile();
const SchemaFile& LeafFile();

struct Leaf : Record<Leaf> {
  int32_t N = 0;
  std::string S;
  static const MessageType& Schema();
};

struct Sample_Text {
  std::string Text;
};
struct Sample_Node {
  Owned<Leaf> Node;
};

struct Sample : Record<Sample> {
  float F = 0;
  int32_t I32 = 0;
  int64_t I64 = 0;
  uint32_t U32 = 0;
  uint64_t U64 = 0;
  bool B = false;
  Color C = Color::RED;
  std::string S;
  std::vector<uint8_t> Raw;
  Leaf Fixed;
  Owned<Leaf> Opt;
  types::DevEUI DevEUI;
  std::optional<types::DevAddr> DevAddr;
  std::vector<uint32_t> Freq;
  std::vector<std::string> Names;
  std::vector<Leaf> Leaves;
  std::map<std::string, std::string> Meta;
  std::variant<std::monostate, Sample_Text, Sample_Node> Choice;
  std::vector<Sample> Children;
  std::vector<types::AppKey> Keys;
  std::vector<int32_t> Deltas;
  std::vector<std::vector<uint8_t>> Blobs;
  std::vector<float> Levels;
  int32_t Far = 0;
  static const MessageType& Schema();
};

}  // namespace vyn::sample
