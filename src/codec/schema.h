// The tables that drive the codec: one `SchemaFile` per .proto file (its
// error values, descriptor and text-form rule), one `MessageType` per message
// class (its names and field table) and one `EnumType` per enum (its name
// tables). Records never hold these; each record class returns its
// `MessageType` and the engine (encode, decode, compare, text) does the rest.
//
// Tables are built with the helpers of fields.h, once, inside the record
// class's `Type()`; they are immutable afterwards and shared by all threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/wire.h"
#include "utils/errors/errors.h"

namespace vyn::codec {

class Message;
struct MessageType;

// The order in which `String` lists fields. Some schema families print in
// declaration order, others in ascending field number.
enum class TextOrder : uint8_t { kDeclaration, kFieldNumber };

// One .proto file. Its three error values are made once, with the file, and
// the decoder returns these very values so that callers can compare them by
// identity.
class SchemaFile {
 public:
  // `path` is the file's path below the API root ("api.proto"); `suffix`
  // names the file in its error values' names ("Api"); `descriptor_set` is
  // the serialised descriptor set that holds the file (embedded at build
  // time).
  SchemaFile(std::string path, std::string package, std::string suffix, TextOrder order,
             std::span<const uint8_t> descriptor_set);

  const std::string& path() const { return path_; }
  const std::string& package() const { return package_; }
  const std::string& suffix() const { return suffix_; }
  TextOrder text_order() const { return order_; }
  // The path under which the file is registered: the API module's import
  // path, "/", the file's path.
  std::string ImportPath() const;

  // "proto: negative length found during unmarshaling"
  const errors::Error& ErrInvalidLength() const { return invalid_length_; }
  // "proto: integer overflow"
  const errors::Error& ErrIntOverflow() const { return int_overflow_; }
  // "proto: unexpected end of group"
  const errors::Error& ErrUnexpectedEndOfGroup() const { return end_of_group_; }

  // The file's serialised FileDescriptorProto, gzip-compressed; computed on
  // first use. Empty when the embedded set does not hold the file.
  const std::vector<uint8_t>& CompressedDescriptor() const;
  // The same, uncompressed.
  std::vector<uint8_t> RawDescriptor() const;

 private:
  std::string path_, package_, suffix_;
  TextOrder order_;
  std::span<const uint8_t> descriptor_set_;
  errors::Error invalid_length_, int_overflow_, end_of_group_;
};

// The import path of the API module under which schema files register.
inline constexpr std::string_view kModulePath = "vynmesh/api";

struct EnumType {
  const SchemaFile* file = nullptr;
  std::string full_name;   // "lorawan.MType"
  std::vector<int> index;  // among the file's enums
  std::vector<std::pair<int32_t, std::string>> values;  // schema order

  // The name of `value`, or null when the table has none.
  const std::string* Name(int32_t value) const;
  // The value named `name`, or false when there is none.
  bool Value(std::string_view name, int32_t* out) const;
  // The name, or the value in signed decimal.
  std::string String(int32_t value) const;
  // The compressed descriptor of the schema file and the enum's index path.
  std::pair<std::vector<uint8_t>, std::vector<int>> Descriptor() const {
    return {file ? file->CompressedDescriptor() : std::vector<uint8_t>(), index};
  }
};

enum class Kind : uint8_t {
  kFloat, kInt32, kInt64, kUint32, kUint64, kBool, kEnum,  // scalars
  kString, kBytes,
  kMessage,  // nested record
  kCustom,   // identifier or key type with a fixed-width binary form
  kMap,      // map<string, string>
  kOneof,    // a group of members, each a FieldInfo of its own
};

enum class Label : uint8_t {
  kSingle,    // held by value, scalars written when not zero
  kOptional,  // nullable message or custom type: unset is distinct
  kRepeated,
  kMember,    // one member of a oneof, always written when set
};

// Operations on a custom-typed value, filled from the type's own methods.
struct CustomOps {
  size_t (*size)(const void* value);
  size_t (*marshal_to)(const void* value, std::span<uint8_t> out);
  errors::Error (*unmarshal)(void* value, std::span<const uint8_t> data);
  bool (*equal)(const void* a, const void* b);
  std::string (*text)(const void* value);
  void (*reset)(void* value);
};

// Operations on an optional value (std::optional of a custom type).
struct OptionalOps {
  const void* (*get)(const void* field);  // null when unset
  void* (*emplace)(void* field);          // a fresh zero value
  void (*reset)(void* field);
};

// Operations on a list of records or custom values.
struct ListOps {
  size_t (*size)(const void* list);
  const void* (*at)(const void* list, size_t i);  // a Message* for records
  void* (*append)(void* list);                    // a fresh element
  void (*pop)(void* list);                        // drops the last element
  void (*clear)(void* list);
};

// The encoder's quick classification of a field, set by MessageType::Finish;
// everything that is not a plain scalar, text or nested record takes the
// general path.
enum class Op : uint8_t {
  kGeneral, kFloat, kSigned32, kUnsigned32, kVarint64, kBool, kString, kBytes, kMessage, kOptionalMessage,
  kCustom, kOptionalCustom, kOneof, kRepeated,
};

struct FieldInfo;

// The variant of a oneof, member i counted from 1 (0 = unset).
struct OneofOps {
  int (*which)(const void* field);
  void (*clear)(void* field);
};

struct FieldInfo {
  int32_t number = 0;
  Kind kind = Kind::kInt32;
  Label label = Label::kSingle;
  WireType wire = kVarint;  // the wire type the field is written with
  bool packed = false;      // a repeated number: one packed record
  bool pointer_elements = false;  // text form of a nullable repeated message
  Op op = Op::kGeneral;
  std::string name;               // the record field's name
  std::string member_class;       // oneof member class ("Message_MACPayload")
  uint64_t key = 0;
  uint8_t key_size = 0;

  // Where the field's storage lies inside a record, from the record's
  // `Message` base (fields; oneof members use `access`).
  size_t offset = 0;
  // For a oneof member: the value's storage inside the variant, or null when
  // another member is set.
  void* (*access)(void* owner) = nullptr;
  // For a member: sets the variant to this member holding a fresh value and
  // returns the value's storage.
  void* (*emplace)(void* variant) = nullptr;

  const MessageType& (*message)() = nullptr;  // kMessage
  const EnumType& (*enumeration)() = nullptr;  // kEnum
  const CustomOps* custom = nullptr;           // kCustom
  const OptionalOps* optional = nullptr;       // kCustom, kOptional
  const ListOps* list = nullptr;               // repeated kMessage, kCustom
  const OneofOps* oneof = nullptr;             // kOneof
  std::vector<FieldInfo> members;              // kOneof, schema order

  const void* Get(const Message& m) const { return reinterpret_cast<const char*>(&m) + offset; }
  void* Get(Message& m) const { return reinterpret_cast<char*>(&m) + offset; }
  // The nested record's table, looked up once: tables refer to each other
  // (and to themselves) by function so that they can be built in any order.
  const MessageType& Nested() const {
    const MessageType* t = std::atomic_ref<const MessageType*>(nested_).load(std::memory_order_acquire);
    if (!t) {
      t = &message();
      std::atomic_ref<const MessageType*>(nested_).store(t, std::memory_order_release);
    }
    return *t;
  }

 private:
  mutable const MessageType* nested_ = nullptr;
};

struct MessageType {
  const SchemaFile* file = nullptr;
  std::string full_name;   // "api.SystemStats.Loadstats"
  std::string class_name;  // "SystemStats_Loadstats"
  std::string error_name;  // "Loadstats": the schema's own name
  std::vector<int> index;  // descriptor index path
  std::unique_ptr<Message> (*make)() = nullptr;
  std::vector<FieldInfo> fields;  // declaration order

  // Derived by Finish(): the encoding order (descending place), the text
  // order and the number lookup.
  std::vector<const FieldInfo*> write_order;
  std::vector<const FieldInfo*> text_order;
  struct Slot {
    const FieldInfo* field = nullptr;  // the field, or the oneof
    const FieldInfo* member = nullptr;  // the member inside the oneof
    // The field's place and its quick class (kGeneral for a oneof member),
    // kept here so that the decoder's fast path reads one table entry.
    size_t offset = 0;
    Op op = Op::kGeneral;
  };
  std::vector<Slot> dense;  // by number, for numbers below dense.size()
  std::vector<std::pair<int32_t, Slot>> sparse;  // the rest, sorted

  // Computes the derived tables; called once by the builder.
  void Finish();
  // The slot of a field number, or an empty slot.
  Slot Find(int32_t number) const {
    if (number >= 0 && static_cast<size_t>(number) < dense.size()) return dense[number];
    return FindSparse(number);
  }
  Slot FindSparse(int32_t number) const;
};

}  // namespace vyn::codec
