// Every record and enum of the registry against protoc's class of the same
// schema, found by name: a record added to a schema file is checked without
// a list to extend, and a schema record that nobody registered is reported.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codec/prototest/differential.h"
#include "codec/registry.h"

namespace vyn::codec {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FileDescriptor;

const FileDescriptor* ProtocFile(const SchemaFile& file) {
  return DescriptorPool::generated_pool()->FindFileByName(file.path());
}

// protoc's enum at our index path: the enclosing messages, then the enum.
const EnumDescriptor* ProtocEnum(const EnumType& e) {
  const FileDescriptor* file = e.file ? ProtocFile(*e.file) : nullptr;
  if (!file || e.index.empty()) return nullptr;
  if (e.index.size() == 1) return e.index[0] < file->enum_type_count() ? file->enum_type(e.index[0]) : nullptr;
  if (e.index[0] >= file->message_type_count()) return nullptr;
  const Descriptor* m = file->message_type(e.index[0]);
  for (size_t i = 1; i + 1 < e.index.size(); ++i) {
    if (e.index[i] >= m->nested_type_count()) return nullptr;
    m = m->nested_type(e.index[i]);
  }
  return e.index.back() < m->enum_type_count() ? m->enum_type(e.index.back()) : nullptr;
}

// The full names of a message and its nested messages, map entries left out.
void CollectMessages(const Descriptor* d, std::set<std::string>* out) {
  if (d->options().map_entry()) return;
  out->insert(d->full_name());
  for (int i = 0; i < d->nested_type_count(); ++i) CollectMessages(d->nested_type(i), out);
}

void CollectEnums(const Descriptor* d, std::set<std::string>* out) {
  for (int i = 0; i < d->enum_type_count(); ++i) out->insert(d->enum_type(i)->full_name());
  for (int i = 0; i < d->nested_type_count(); ++i) CollectEnums(d->nested_type(i), out);
}

TEST(Registry, EverySchemaFileIsLinkedAndHasProtocsTwin) {
  std::vector<const SchemaFile*> files = Registry::Global().Files();
  // api, trace, gateway, discovery, protocol, lorawan, device,
  // device_address, handler, router, broker, and the codec's samples.
  EXPECT_GE(files.size(), 12u);
  for (const SchemaFile* f : files) {
    EXPECT_NE(ProtocFile(*f), nullptr) << f->ImportPath();
  }
}

TEST(Registry, EverySchemaRecordAndEnumIsRegistered) {
  std::set<std::string> registered_enums;
  for (const EnumType* e : Registry::Global().Enums()) {
    if (const EnumDescriptor* d = ProtocEnum(*e)) registered_enums.insert(d->full_name());
  }
  for (const SchemaFile* f : Registry::Global().Files()) {
    const FileDescriptor* file = ProtocFile(*f);
    if (!file) continue;
    SCOPED_TRACE(f->path());
    std::set<std::string> messages, enums;
    for (int i = 0; i < file->message_type_count(); ++i) {
      CollectMessages(file->message_type(i), &messages);
      CollectEnums(file->message_type(i), &enums);
    }
    for (int i = 0; i < file->enum_type_count(); ++i) enums.insert(file->enum_type(i)->full_name());
    for (const std::string& name : messages) {
      const MessageType* t = Registry::Global().FindMessage(name);
      EXPECT_NE(t, nullptr) << "record " << name << " is not registered";
      if (t) {
        EXPECT_EQ(t->file, f) << name;
      }
    }
    for (const std::string& name : enums) {
      EXPECT_EQ(registered_enums.count(name), 1u) << "enum " << name << " is not registered";
    }
  }
}

TEST(Registry, EnumsAgreeWithProtoc) {
  for (const EnumType* e : Registry::Global().Enums()) {
    SCOPED_TRACE(e->full_name);
    const EnumDescriptor* d = ProtocEnum(*e);
    ASSERT_NE(d, nullptr);
    std::vector<std::pair<int32_t, std::string>> theirs;
    for (int i = 0; i < d->value_count(); ++i) theirs.emplace_back(d->value(i)->number(), d->value(i)->name());
    EXPECT_EQ(e->values, theirs);
  }
}

// The index path of a protoc message: its place among the file's messages,
// then among each enclosing message's nested ones.
std::vector<int> IndexPath(const Descriptor* d) {
  std::vector<int> path;
  for (; d; d = d->containing_type()) path.insert(path.begin(), d->index());
  return path;
}

TEST(Registry, RecordsAgreeWithProtoc) {
  std::mt19937_64 rng(20261226);
  for (const MessageType* t : Registry::Global().Messages()) {
    SCOPED_TRACE(t->full_name);
    const Descriptor* d = DescriptorPool::generated_pool()->FindMessageTypeByName(t->full_name);
    ASSERT_NE(d, nullptr) << "no protoc class";
    EXPECT_EQ(t->index, IndexPath(d));
    EXPECT_EQ(ProtocFile(*t->file), d->file());
    std::unique_ptr<google::protobuf::Message> theirs(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
    // The empty record, then random ones.
    std::unique_ptr<Message> empty = t->make();
    ASSERT_EQ(prototest::RoundTrip(*empty, *theirs), "");
    for (int i = 0; i < 200; ++i) {
      std::unique_ptr<Message> ours = t->make();
      prototest::Randomize(*ours, rng);
      std::string diff = prototest::RoundTrip(*ours, *theirs);
      ASSERT_EQ(diff, "") << ours->String();
    }
  }
}

}  // namespace
}  // namespace vyn::codec
