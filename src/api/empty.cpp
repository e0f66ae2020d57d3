// The field table of the standard empty message.
#include "api/empty.h"

namespace vyn::api {

const codec::SchemaFile& EmptyFile() {
  static const codec::SchemaFile file("google/protobuf/empty.proto", "google.protobuf", "Empty",
                                      codec::TextOrder::kFieldNumber, {});
  return file;
}

const codec::MessageType& Empty::Schema() {
  static const codec::MessageType type = codec::Builder<Empty>(EmptyFile(), "google.protobuf.Empty", {0}).Build();
  return type;
}

}  // namespace vyn::api
