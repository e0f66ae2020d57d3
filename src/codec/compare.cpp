// Equality and reset, field by field from the table. Floats compare as
// numbers (NaN equals nothing, +0 equals -0); an absent nullable record or
// custom value equals only another absent one; maps need the same keys.
#include <cstring>
#include <map>

#include "codec/fields.h"
#include "codec/message.h"

namespace vyn::codec {
namespace {

// Walks two records of one type in step through the type's field table, and resets a record by the
// same table. MessageEqual takes each field's address in both records and passes the pair down
// through FieldEqual, which picks by label whether to compare a value, a value that may be absent,
// or a list. Nested records lead back into MessageEqual, hence this early declaration.
// ResetMessage and ResetField mirror that shape. Field addresses are untyped, so the table's kind
// and label must match the real C++ type behind them, or the casts read the wrong object.
bool MessageEqual(const MessageType& t, const Message& a, const Message& b);

template <class V>
bool VectorEqual(const void* a, const void* b) {
  return *static_cast<const std::vector<V>*>(a) == *static_cast<const std::vector<V>*>(b);
}

// Values of one kind, `a` and `b` pointing at the values themselves.
bool ValueEqual(const FieldInfo& f, const void* a, const void* b) {
  switch (f.kind) {
    case Kind::kFloat: return *static_cast<const float*>(a) == *static_cast<const float*>(b);
    // Integers and enums have no padding, so equal bytes mean equal values, and the width alone is
    // enough without naming the enum's type.
    case Kind::kInt32:
    case Kind::kUint32:
    case Kind::kEnum: return std::memcmp(a, b, 4) == 0;
    case Kind::kInt64:
    case Kind::kUint64: return std::memcmp(a, b, 8) == 0;
    case Kind::kBool: return *static_cast<const bool*>(a) == *static_cast<const bool*>(b);
    case Kind::kString: return *static_cast<const std::string*>(a) == *static_cast<const std::string*>(b);
    case Kind::kBytes: return VectorEqual<uint8_t>(a, b);
    case Kind::kMessage:
      return MessageEqual(f.Nested(), *static_cast<const Message*>(a), *static_cast<const Message*>(b));
    case Kind::kCustom: return f.custom->equal(a, b);
    default: return false;
  }
}

// Both absent: equal; one absent: not; else by value.
bool PresentEqual(const FieldInfo& f, const void* a, const void* b) {
  // With at least one pointer null, the pointers match just when both are null.
  if (!a || !b) return a == b;
  return ValueEqual(f, a, b);
}

bool ListEqual(const FieldInfo& f, const void* a, const void* b) {
  if (f.kind == Kind::kMap) {
    const auto& x = *static_cast<const std::map<std::string, std::string>*>(a);
    const auto& y = *static_cast<const std::map<std::string, std::string>*>(b);
    // The loop looks up x's keys in y but not the reverse, so the size check must come first:
    // {a:1} against {a:1, b:2} would otherwise pass.
    if (x.size() != y.size()) return false;
    for (const auto& [k, v] : x) {
      auto it = y.find(k);
      if (it == y.end() || it->second != v) return false;
    }
    return true;
  }
  // Lists with their own operations are reached by index, and their elements go back through
  // ValueEqual. Order counts, and the equal sizes keep the index valid in both lists.
  if (f.list) {
    size_t n = f.list->size(a);
    if (n != f.list->size(b)) return false;
    for (size_t i = 0; i < n; ++i)
      if (!ValueEqual(f, f.list->at(a, i), f.list->at(b, i))) return false;
    return true;
  }
  switch (f.kind) {
    case Kind::kFloat: return VectorEqual<float>(a, b);  // NaN != NaN as numbers
    case Kind::kInt32: return VectorEqual<int32_t>(a, b);
    case Kind::kInt64: return VectorEqual<int64_t>(a, b);
    case Kind::kUint32: return VectorEqual<uint32_t>(a, b);
    case Kind::kUint64: return VectorEqual<uint64_t>(a, b);
    case Kind::kString: return VectorEqual<std::string>(a, b);
    case Kind::kBytes: return VectorEqual<std::vector<uint8_t>>(a, b);
    default: return false;
  }
}

// Turns a field's address into the address of its value, or null when absent, as PresentEqual
// expects. Other kinds pass through unchanged.
const void* Presence(const FieldInfo& f, const void* p) {
  if (f.kind == Kind::kMessage) return static_cast<const owned::Holder<Message>*>(p)->base();
  if (f.kind == Kind::kCustom && f.label == Label::kOptional) return f.optional->get(p);
  return p;
}

bool FieldEqual(const FieldInfo& f, const void* a, const void* b) {
  switch (f.label) {
    case Label::kSingle: return ValueEqual(f, a, b);
    case Label::kOptional:
    case Label::kMember: return PresentEqual(f, Presence(f, a), Presence(f, b));
    case Label::kRepeated: return ListEqual(f, a, b);
  }
  return false;
}

bool MessageEqual(const MessageType& t, const Message& a, const Message& b) {
  for (const FieldInfo& f : t.fields) {
    const void* x = f.Get(a);
    const void* y = f.Get(b);
    if (f.kind != Kind::kOneof) {
      if (!FieldEqual(f, x, y)) return false;
      continue;
    }
    // Zero means no member is set; otherwise the number is one-based, so 2 selects members[1].
    // Both sides must hold the same member before access is used, since it reads the variant as
    // that member's type.
    int which = f.oneof->which(x);
    if (which != f.oneof->which(y)) return false;
    if (which == 0) continue;
    const FieldInfo& m = f.members[which - 1];
    if (!FieldEqual(m, m.access(const_cast<void*>(x)), m.access(const_cast<void*>(y)))) return false;
  }
  return true;
}

void ResetMessage(const MessageType& t, Message& m);

template <class V>
void ClearVector(void* p) {
  static_cast<std::vector<V>*>(p)->clear();
}

void ResetField(const FieldInfo& f, void* p) {
  // A oneof is handled before its label is looked at, because it is cleared as a whole whichever
  // member it holds.
  if (f.kind == Kind::kOneof) return f.oneof->clear(p);
  // A nullable value becomes absent, not present with zero contents; PresentEqual tells those two
  // apart.
  if (f.label == Label::kOptional) {
    if (f.kind == Kind::kMessage) static_cast<owned::Holder<Message>*>(p)->reset();
    else f.optional->reset(p);
    return;
  }
  if (f.label == Label::kRepeated) {
    if (f.kind == Kind::kMap) return static_cast<std::map<std::string, std::string>*>(p)->clear();
    if (f.list) return f.list->clear(p);
    switch (f.kind) {
      case Kind::kFloat: return ClearVector<float>(p);
      case Kind::kInt32: return ClearVector<int32_t>(p);
      case Kind::kInt64: return ClearVector<int64_t>(p);
      case Kind::kUint32: return ClearVector<uint32_t>(p);
      case Kind::kUint64: return ClearVector<uint64_t>(p);
      case Kind::kString: return ClearVector<std::string>(p);
      case Kind::kBytes: return ClearVector<std::vector<uint8_t>>(p);
      default: return;
    }
  }
  // What remains is held by value and is zeroed in place. A nested record recurses through its own
  // table, while lists and nullable records above are dropped whole without visiting their fields.
  switch (f.kind) {
    case Kind::kFloat: *static_cast<float*>(p) = 0; break;
    case Kind::kInt32:
    case Kind::kUint32:
    case Kind::kEnum: std::memset(p, 0, 4); break;
    case Kind::kInt64:
    case Kind::kUint64: std::memset(p, 0, 8); break;
    case Kind::kBool: *static_cast<bool*>(p) = false; break;
    case Kind::kString: static_cast<std::string*>(p)->clear(); break;
    case Kind::kBytes: static_cast<std::vector<uint8_t>*>(p)->clear(); break;
    case Kind::kMessage: ResetMessage(f.Nested(), *static_cast<Message*>(p)); break;
    case Kind::kCustom: f.custom->reset(p); break;
    default: break;
  }
}

void ResetMessage(const MessageType& t, Message& m) {
  for (const FieldInfo& f : t.fields) ResetField(f, f.Get(m));
}

}  // namespace

bool Message::Equal(const Message* other) const {
  // Types are compared by the address of their tables. This must precede MessageEqual, which
  // applies one table to both records.
  if (other == nullptr || &other->Type() != &Type()) return false;
  return MessageEqual(Type(), *this, *other);
}

void Message::Reset() { ResetMessage(Type(), *this); }

std::pair<std::vector<uint8_t>, std::vector<int>> Message::Descriptor() const {
  const MessageType& t = Type();
  return {t.file->CompressedDescriptor(), t.index};
}

}  // namespace vyn::codec
