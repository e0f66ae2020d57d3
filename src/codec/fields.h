// How a record class writes its field table. The C++ type of each record
// field decides the field's kind, so a table lists only numbers and names:
//
//   struct Rates : codec::Record<Rates> {
//     float Rate1 = 0, Rate5 = 0, Rate15 = 0;
//     static const codec::MessageType& Schema();
//   };
//   const codec::MessageType& Rates::Schema() {
//     static const codec::MessageType type =
//         codec::Builder<Rates>(ApiFile(), "api.Rates", {1})
//             .Field<&Rates::Rate1>(1, "Rate1")
//             .Field<&Rates::Rate5>(2, "Rate5")
//             .Field<&Rates::Rate15>(3, "Rate15")
//             .Build();
//     return type;
//   }
//
// A schema file is one `SchemaFile` (its package, error values and embedded
// descriptor set, see cmake/proto.cmake) and one namespace-scope
// `Registration` whose function lists its enums and messages (run when the
// registry is first read, so tables are built on first use). Enums are
// `enum class E : int32_t` with `const EnumType& EnumTypeOf(E)` beside them.
// Oneofs:
//
//   .Oneof<&Message::Payload, &Message_MACPayload::MACPayload, ...>(
//       "Payload", {{3, "MACPayload", "Message_MACPayload"}, ...})
//
// Field types and their kinds: float, int32_t, int64_t, uint32_t, uint64_t,
// bool, an enum with `EnumTypeOf(E)` found by lookup, std::string,
// std::vector<uint8_t> (bytes), a record (non-nullable), `Owned<T>`
// (nullable), a custom type (any value with Size/MarshalTo/Unmarshal/Equal/
// String, such as the identifier types) held by value or in std::optional,
// std::vector of any of these (numbers are packed), and
// std::map<std::string, std::string>. A oneof is a std::variant of
// std::monostate and member structs, each holding one field.
#pragma once

#include <concepts>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "codec/message.h"
#include "codec/schema.h"

namespace vyn::codec {

// CRTP base that ties a record class to its table.
template <class T>
class Record : public Message {
 public:
  const MessageType& Type() const override {
    // Kept here once: a schema function's own guard sits behind the
    // prologue of the table's construction.
    static const MessageType& type = T::Schema();
    return type;
  }
  static std::unique_ptr<Message> Make() { return std::make_unique<T>(); }
};

// A value with the binary form of the identifier and key types.
template <class T>
concept CustomType = !std::derived_from<T, Message> && requires(T v, const T& c,
                                                                std::span<uint8_t> out,
                                                                std::span<const uint8_t> in) {
  { c.Size() } -> std::convertible_to<size_t>;
  { c.MarshalTo(out) } -> std::convertible_to<size_t>;
  { v.Unmarshal(in) } -> std::same_as<errors::Error>;
  { c.Equal(c) } -> std::convertible_to<bool>;
  { c.String() } -> std::convertible_to<std::string>;
};

struct FieldFlags {
  // A repeated record field whose elements are nullable in the schema: its
  // text form begins "[]*".
  bool pointer_elements = false;
};

// One member of a oneof: field number, member field name, member class name.
struct OneofMember {
  int32_t number;
  std::string name;
  std::string member_class;
};

namespace internal {

template <class>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {
  using Element = E;
};
template <class>
struct IsOptional : std::false_type {};
template <class E>
struct IsOptional<std::optional<E>> : std::true_type {
  using Element = E;
};
template <class>
struct IsOwned : std::false_type {};
template <class E>
struct IsOwned<Owned<E>> : std::true_type {
  using Element = E;
};

template <class T>
void* Storage(T* f) {
  if constexpr (IsOwned<T>::value) return static_cast<owned::Holder<Message>*>(f);
  else if constexpr (std::derived_from<T, Message>) return static_cast<Message*>(f);
  else return f;
}

template <class T>
struct MemberPointer;
template <class C, class F>
struct MemberPointer<F C::*> {
  using Class = C;
  using Field = F;
};

template <CustomType T>
const CustomOps* CustomOpsOf() {
  static const CustomOps ops{
      [](const void* v) -> size_t { return static_cast<const T*>(v)->Size(); },
      [](const void* v, std::span<uint8_t> out) -> size_t {
        return static_cast<const T*>(v)->MarshalTo(out);
      },
      [](void* v, std::span<const uint8_t> in) { return static_cast<T*>(v)->Unmarshal(in); },
      [](const void* a, const void* b) {
        return static_cast<const T*>(a)->Equal(*static_cast<const T*>(b));
      },
      [](const void* v) { return std::string(static_cast<const T*>(v)->String()); },
      [](void* v) { *static_cast<T*>(v) = T(); },
  };
  return &ops;
}

template <class T>
const OptionalOps* OptionalOpsOf() {
  using O = std::optional<T>;
  static const OptionalOps ops{
      [](const void* f) -> const void* {
        const O* o = static_cast<const O*>(f);
        return o->has_value() ? &**o : nullptr;
      },
      [](void* f) -> void* { return &static_cast<O*>(f)->emplace(); },
      [](void* f) { static_cast<O*>(f)->reset(); },
  };
  return &ops;
}

template <class T>
const ListOps* ListOpsOf() {
  using V = std::vector<T>;
  static const ListOps ops{
      [](const void* l) { return static_cast<const V*>(l)->size(); },
      [](const void* l, size_t i) -> const void* { return Storage(&(*const_cast<V*>(static_cast<const V*>(l)))[i]); },
      [](void* l) -> void* { return Storage(&static_cast<V*>(l)->emplace_back()); },
      [](void* l) { static_cast<V*>(l)->pop_back(); },
      [](void* l) { static_cast<V*>(l)->clear(); },
  };
  return &ops;
}

// Fills kind, label, wire type and the type-specific operations of a field
// from its C++ type.
template <class F>
void Describe(FieldInfo& f) {
  using T = std::remove_cv_t<F>;
  if constexpr (std::same_as<T, float>) f.kind = Kind::kFloat, f.wire = kFixed32;
  else if constexpr (std::same_as<T, bool>) f.kind = Kind::kBool;
  else if constexpr (std::same_as<T, int32_t>) f.kind = Kind::kInt32;
  else if constexpr (std::same_as<T, int64_t>) f.kind = Kind::kInt64;
  else if constexpr (std::same_as<T, uint32_t>) f.kind = Kind::kUint32;
  else if constexpr (std::same_as<T, uint64_t>) f.kind = Kind::kUint64;
  else if constexpr (std::is_enum_v<T>) {
    static_assert(sizeof(T) == 4, "enums of messages are 32-bit");
    f.kind = Kind::kEnum;
    f.enumeration = []() -> const EnumType& { return EnumTypeOf(T{}); };
  } else if constexpr (std::same_as<T, std::string>) f.kind = Kind::kString, f.wire = kLengthDelimited;
  else if constexpr (std::same_as<T, std::vector<uint8_t>>) f.kind = Kind::kBytes, f.wire = kLengthDelimited;
  else if constexpr (std::same_as<T, std::map<std::string, std::string>>) {
    f.kind = Kind::kMap, f.wire = kLengthDelimited, f.label = Label::kRepeated;
  } else if constexpr (std::derived_from<T, Message>) {
    f.kind = Kind::kMessage, f.wire = kLengthDelimited;
    f.message = &T::Schema;
  } else if constexpr (IsOwned<T>::value) {
    f.kind = Kind::kMessage, f.wire = kLengthDelimited, f.label = Label::kOptional;
    f.message = &IsOwned<T>::Element::Schema;
  } else if constexpr (CustomType<T>) {
    f.kind = Kind::kCustom, f.wire = kLengthDelimited;
    f.custom = CustomOpsOf<T>();
  } else if constexpr (IsOptional<T>::value) {
    using E = typename IsOptional<T>::Element;
    static_assert(CustomType<E>, "only custom types are optional");
    f.kind = Kind::kCustom, f.wire = kLengthDelimited, f.label = Label::kOptional;
    f.custom = CustomOpsOf<E>();
    f.optional = OptionalOpsOf<E>();
  } else if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::Element;
    static_assert(!std::same_as<E, bool> && !std::is_enum_v<E>, "no lists of flags or enums");
    Describe<E>(f);
    f.label = Label::kRepeated;
    if constexpr (std::derived_from<E, Message>) f.list = ListOpsOf<E>();
    else if constexpr (CustomType<E>) f.list = ListOpsOf<E>();
    else if constexpr (std::is_arithmetic_v<E>) f.packed = true, f.wire = kLengthDelimited;
  } else {
    static_assert(sizeof(T) == 0, "field type the codec does not know");
  }
}

void Fill(FieldInfo& f, int32_t number, std::string name);

}  // namespace internal

template <class R>
class Builder {
 public:
  // `full_name` is the registered name ("api.SystemStats.Loadstats");
  // `index` the descriptor index path.
  Builder(const SchemaFile& file, std::string full_name, std::vector<int> index) {
    type_.file = &file;
    type_.full_name = std::move(full_name);
    type_.index = std::move(index);
    type_.make = &R::Make;
  }

  template <auto M>
  Builder& Field(int32_t number, std::string name, FieldFlags flags = {}) {
    using P = internal::MemberPointer<decltype(M)>;
    FieldInfo f;
    internal::Describe<typename P::Field>(f);
    f.pointer_elements = flags.pointer_elements;
    f.offset = OffsetOf(internal::Storage(&(Probe().*M)));
    internal::Fill(f, number, std::move(name));
    type_.fields.push_back(std::move(f));
    return *this;
  }

  // A oneof `V` (std::variant<std::monostate, A, B, ...>) with one member
  // pointer per alternative, in the variant's order (&A::Value, &B::Value).
  template <auto V, auto... Members>
  Builder& Oneof(std::string name, std::vector<OneofMember> members) {
    using Variant = typename internal::MemberPointer<decltype(V)>::Field;
    static const OneofOps ops{
        [](const void* v) { return static_cast<int>(static_cast<const Variant*>(v)->index()); },
        [](void* v) { *static_cast<Variant*>(v) = Variant(); },
    };
    FieldInfo f;
    f.kind = Kind::kOneof;
    f.wire = kLengthDelimited;
    f.oneof = &ops;
    f.offset = OffsetOf(&(Probe().*V));
    size_t i = 0;
    (AddMember<Variant, Members>(f, members.at(i++)), ...);
    internal::Fill(f, members.empty() ? 0 : members.front().number, std::move(name));
    type_.fields.push_back(std::move(f));
    return *this;
  }

  MessageType Build() {
    type_.Finish();
    return std::move(type_);
  }

 private:
  // A record to measure field positions on.
  static R& Probe() {
    static R probe;
    return probe;
  }
  static size_t OffsetOf(const void* field) {
    return static_cast<size_t>(static_cast<const char*>(field) -
                               reinterpret_cast<const char*>(static_cast<const Message*>(&Probe())));
  }

  template <class Variant, auto M>
  static void AddMember(FieldInfo& oneof, const OneofMember& member) {
    using P = internal::MemberPointer<decltype(M)>;
    using C = typename P::Class;
    FieldInfo m;
    internal::Describe<typename P::Field>(m);
    m.label = Label::kMember;
    m.member_class = member.member_class;
    m.access = [](void* variant) -> void* {
      C* c = std::get_if<C>(static_cast<Variant*>(variant));
      return c ? internal::Storage(&(c->*M)) : nullptr;
    };
    m.emplace = [](void* variant) -> void* {
      return internal::Storage(&(static_cast<Variant*>(variant)->template emplace<C>().*M));
    };
    internal::Fill(m, member.number, member.name);
    oneof.members.push_back(std::move(m));
  }

  MessageType type_;
};

}  // namespace vyn::codec
