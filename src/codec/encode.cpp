// Sizing and the backward encoder. Fields go out in ascending number, each
// written only when the rules say so: scalars when not zero, nullable
// records and custom values when set, non-nullable ones always, numbers of
// a list packed into one record, oneof members when set. The writer fills a
// buffer from its end, so every length goes in front of content already
// written and one walk over the record both writes and measures it: Marshal
// writes into a per-thread scratch area and copies the result into a buffer
// of exactly its size, and only a record too large for that area is sized
// by a walk of its own first.
#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <optional>

#include "codec/encode.h"
#include "codec/fields.h"
#include "codec/message.h"
#include "codec/wire.h"

namespace vyn::codec {
namespace {

size_t MessageSize(const MessageType& t, const Message& m);
void WriteMessage(Writer& w, const MessageType& t, const Message& m);
uint8_t* WriteFast(const MessageType& t, const Message& m, uint8_t* begin, uint8_t* pos);

// The varint form of a number field: signed kinds sign-extend to 64 bits.
uint64_t VarintOf(Kind k, const void* p) {
  switch (k) {
    case Kind::kInt32: return static_cast<uint64_t>(static_cast<int64_t>(*static_cast<const int32_t*>(p)));
    case Kind::kEnum: {
      int32_t v;
      std::memcpy(&v, p, sizeof v);
      return static_cast<uint64_t>(static_cast<int64_t>(v));
    }
    case Kind::kInt64: return static_cast<uint64_t>(*static_cast<const int64_t*>(p));
    case Kind::kUint32: return *static_cast<const uint32_t*>(p);
    case Kind::kUint64: return *static_cast<const uint64_t*>(p);
    case Kind::kBool: return *static_cast<const bool*>(p) ? 1 : 0;
    default: return 0;
  }
}

float FloatOf(const void* p) { return *static_cast<const float*>(p); }

size_t LengthDelimited(size_t n) { return VarintSize(n) + n; }

template <class V>
size_t NumberListContent(const FieldInfo& f, const void* p) {
  const auto& list = *static_cast<const std::vector<V>*>(p);
  if (f.kind == Kind::kFloat) return 4 * list.size();
  size_t n = 0;
  for (const V& v : list) n += VarintSize(VarintOf(f.kind, &v));
  return n;
}

size_t PackedContent(const FieldInfo& f, const void* p) {
  switch (f.kind) {
    case Kind::kFloat: return NumberListContent<float>(f, p);
    case Kind::kInt32: return NumberListContent<int32_t>(f, p);
    case Kind::kInt64: return NumberListContent<int64_t>(f, p);
    case Kind::kUint32: return NumberListContent<uint32_t>(f, p);
    case Kind::kUint64: return NumberListContent<uint64_t>(f, p);
    default: return 0;
  }
}

bool ListEmpty(const FieldInfo& f, const void* p) {
  switch (f.kind) {
    case Kind::kFloat: return static_cast<const std::vector<float>*>(p)->empty();
    case Kind::kInt32: return static_cast<const std::vector<int32_t>*>(p)->empty();
    case Kind::kInt64: return static_cast<const std::vector<int64_t>*>(p)->empty();
    case Kind::kUint32: return static_cast<const std::vector<uint32_t>*>(p)->empty();
    case Kind::kUint64: return static_cast<const std::vector<uint64_t>*>(p)->empty();
    default: return true;
  }
}

using StringMap = std::map<std::string, std::string>;

// True when a repeated field (list or map) held at `p` has no elements.
bool RepeatedEmpty(const FieldInfo& f, const void* p) {
  if (f.kind == Kind::kMap) return static_cast<const StringMap*>(p)->empty();
  if (f.list) return f.list->size(p) == 0;
  if (f.packed) return ListEmpty(f, p);
  if (f.kind == Kind::kString) return static_cast<const std::vector<std::string>*>(p)->empty();
  if (f.kind == Kind::kBytes) return static_cast<const std::vector<std::vector<uint8_t>>*>(p)->empty();
  return false;
}

size_t EntrySize(const std::string& k, const std::string& v) {
  return 1 + LengthDelimited(k.size()) + 1 + LengthDelimited(v.size());
}

// The size of one value without its key: scalars, texts, records, custom
// values. `p` points at the value itself.
size_t ValueSize(const FieldInfo& f, const void* p) {
  switch (f.kind) {
    case Kind::kFloat: return 4;
    case Kind::kString: return LengthDelimited(static_cast<const std::string*>(p)->size());
    case Kind::kBytes: return LengthDelimited(static_cast<const std::vector<uint8_t>*>(p)->size());
    case Kind::kMessage: {
      const Message& m = *static_cast<const Message*>(p);
      return LengthDelimited(MessageSize(f.Nested(), m));
    }
    case Kind::kCustom: return LengthDelimited(f.custom->size(p));
    default: return VarintSize(VarintOf(f.kind, p));
  }
}

// True when a single (non-list, non-member) field holding `p` is written.
bool Written(const FieldInfo& f, const void* p) {
  switch (f.kind) {
    case Kind::kFloat: return FloatOf(p) != 0;  // NaN yes, -0 no
    case Kind::kString: return !static_cast<const std::string*>(p)->empty();
    case Kind::kBytes: return !static_cast<const std::vector<uint8_t>*>(p)->empty();
    case Kind::kMessage:
    case Kind::kCustom: return true;
    default: return VarintOf(f.kind, p) != 0;
  }
}

// The value a member or optional field points at, or null when nothing is
// written: an absent record or custom value.
const void* Present(const FieldInfo& f, const void* p) {
  if (f.kind == Kind::kMessage && (f.label == Label::kOptional || f.label == Label::kMember))
    return static_cast<const owned::Holder<Message>*>(p)->base();
  if (f.kind == Kind::kCustom && f.label == Label::kOptional) return f.optional->get(p);
  return p;
}

size_t FieldSize(const FieldInfo& f, const void* p) {
  switch (f.label) {
    case Label::kSingle: return Written(f, p) ? f.key_size + ValueSize(f, p) : 0;
    case Label::kOptional:
    case Label::kMember: {
      const void* v = Present(f, p);
      return v ? f.key_size + ValueSize(f, v) : 0;
    }
    case Label::kRepeated: break;
  }
  if (f.kind == Kind::kMap) {
    size_t n = 0;
    for (const auto& [k, v] : *static_cast<const StringMap*>(p)) n += f.key_size + LengthDelimited(EntrySize(k, v));
    return n;
  }
  if (f.packed) return ListEmpty(f, p) ? 0 : f.key_size + LengthDelimited(PackedContent(f, p));
  size_t n = 0;
  if (f.list) {
    size_t count = f.list->size(p);
    for (size_t i = 0; i < count; ++i) n += f.key_size + ValueSize(f, f.list->at(p, i));
  } else if (f.kind == Kind::kString) {
    for (const std::string& s : *static_cast<const std::vector<std::string>*>(p))
      n += f.key_size + LengthDelimited(s.size());
  } else if (f.kind == Kind::kBytes) {
    for (const auto& b : *static_cast<const std::vector<std::vector<uint8_t>>*>(p))
      n += f.key_size + LengthDelimited(b.size());
  }
  return n;
}

size_t MessageSize(const MessageType& t, const Message& m) {
  size_t n = 0;
  const char* base = reinterpret_cast<const char*>(&m);
  for (const FieldInfo& f : t.fields) {
    const void* p = base + f.offset;
    switch (f.op) {
      case Op::kFloat:
        if (*static_cast<const float*>(p) != 0) n += f.key_size + 4u;
        break;
      case Op::kSigned32: {
        int32_t v;
        std::memcpy(&v, p, 4);
        if (v != 0) n += f.key_size + VarintSize(static_cast<uint64_t>(static_cast<int64_t>(v)));
        break;
      }
      case Op::kUnsigned32: {
        uint32_t v = *static_cast<const uint32_t*>(p);
        if (v != 0) n += f.key_size + VarintSize(v);
        break;
      }
      case Op::kVarint64: {
        uint64_t v;
        std::memcpy(&v, p, 8);
        if (v != 0) n += f.key_size + VarintSize(v);
        break;
      }
      case Op::kBool:
        if (*static_cast<const bool*>(p)) n += f.key_size + 1u;
        break;
      case Op::kString: {
        size_t len = static_cast<const std::string*>(p)->size();
        if (len) n += f.key_size + LengthDelimited(len);
        break;
      }
      case Op::kMessage:
        n += f.key_size + LengthDelimited(MessageSize(f.Nested(), *static_cast<const Message*>(p)));
        break;
      case Op::kOptionalMessage:
        if (const Message* nested = static_cast<const owned::Holder<Message>*>(p)->base())
          n += f.key_size + LengthDelimited(MessageSize(f.Nested(), *nested));
        break;
      default:
        if (f.kind == Kind::kOneof) {
          int which = f.oneof->which(p);
          if (which > 0) {
            const FieldInfo& member = f.members[which - 1];
            n += FieldSize(member, member.access(const_cast<void*>(p)));
          }
        } else {
          n += FieldSize(f, p);
        }
    }
  }
  return n;
}

// --- the backward writer ------------------------------------------------------

void WriteBytes(Writer& w, std::span<const uint8_t> b) {
  w.Raw(b);
  w.Varint(b.size());
}

void WriteValue(Writer& w, const FieldInfo& f, const void* p) {
  switch (f.kind) {
    case Kind::kFloat: {
      uint32_t bits;
      std::memcpy(&bits, p, 4);
      w.Fixed32(bits);
      break;
    }
    case Kind::kString: {
      const std::string& s = *static_cast<const std::string*>(p);
      WriteBytes(w, {reinterpret_cast<const uint8_t*>(s.data()), s.size()});
      break;
    }
    case Kind::kBytes: WriteBytes(w, *static_cast<const std::vector<uint8_t>*>(p)); break;
    case Kind::kMessage: {
      const uint8_t* end = w.position();
      WriteMessage(w, f.Nested(), *static_cast<const Message*>(p));
      w.Varint(static_cast<size_t>(end - w.position()));
      break;
    }
    case Kind::kCustom: {
      size_t n = f.custom->size(p);
      if (uint8_t* at = w.Reserve(n)) f.custom->marshal_to(p, {at, n});
      w.Varint(n);
      break;
    }
    default: w.Varint(VarintOf(f.kind, p)); break;
  }
  w.Varint(f.key);
}

template <class V>
void WritePacked(Writer& w, const FieldInfo& f, const void* p) {
  const auto& list = *static_cast<const std::vector<V>*>(p);
  if (list.empty()) return;
  const uint8_t* end = w.position();
  for (size_t i = list.size(); i-- > 0;) {
    if constexpr (std::same_as<V, float>) {
      uint32_t bits;
      std::memcpy(&bits, &list[i], 4);
      w.Fixed32(bits);
    } else {
      w.Varint(VarintOf(f.kind, &list[i]));
    }
  }
  w.Varint(static_cast<size_t>(end - w.position()));
  w.Varint(f.key);
}

void WriteList(Writer& w, const FieldInfo& f, const void* p) {
  if (f.kind == Kind::kMap) {
    const auto& map = *static_cast<const StringMap*>(p);
    for (auto it = map.rbegin(); it != map.rend(); ++it) {
      const std::string& k = it->first;
      const std::string& v = it->second;
      WriteBytes(w, {reinterpret_cast<const uint8_t*>(v.data()), v.size()});
      w.Byte(0x12);
      WriteBytes(w, {reinterpret_cast<const uint8_t*>(k.data()), k.size()});
      w.Byte(0x0A);
      w.Varint(EntrySize(k, v));
      w.Varint(f.key);
    }
    return;
  }
  if (f.packed) {
    switch (f.kind) {
      case Kind::kFloat: return WritePacked<float>(w, f, p);
      case Kind::kInt32: return WritePacked<int32_t>(w, f, p);
      case Kind::kInt64: return WritePacked<int64_t>(w, f, p);
      case Kind::kUint32: return WritePacked<uint32_t>(w, f, p);
      case Kind::kUint64: return WritePacked<uint64_t>(w, f, p);
      default: return;
    }
  }
  if (f.list) {
    for (size_t i = f.list->size(p); i-- > 0;) WriteValue(w, f, f.list->at(p, i));
  } else if (f.kind == Kind::kString) {
    const auto& list = *static_cast<const std::vector<std::string>*>(p);
    for (size_t i = list.size(); i-- > 0;) WriteValue(w, f, &list[i]);
  } else if (f.kind == Kind::kBytes) {
    const auto& list = *static_cast<const std::vector<std::vector<uint8_t>>*>(p);
    for (size_t i = list.size(); i-- > 0;) WriteValue(w, f, &list[i]);
  }
}

void WriteField(Writer& w, const FieldInfo& f, const void* p) {
  switch (f.label) {
    case Label::kSingle:
      if (Written(f, p)) WriteValue(w, f, p);
      return;
    case Label::kOptional:
    case Label::kMember:
      if (const void* v = Present(f, p)) WriteValue(w, f, v);
      return;
    case Label::kRepeated: WriteList(w, f, p); return;
  }
}

// The writer for any field that the fast path below leaves alone (lists,
// maps, oneofs, custom values) or that meets the buffer's start: every byte
// goes through a room check. Returns the new position, or null when the
// buffer ran out.
uint8_t* WriteGeneral(const FieldInfo& f, const void* p, uint8_t* begin, uint8_t* pos) {
  Writer w(std::span<uint8_t>(begin, static_cast<size_t>(pos - begin)));
  if (f.kind == Kind::kOneof) {
    int which = f.oneof->which(p);
    if (which > 0) {
      const FieldInfo& member = f.members[which - 1];
      WriteField(w, member, member.access(const_cast<void*>(p)));
    }
  } else {
    WriteField(w, f, p);
  }
  return w.overflowed() ? nullptr : w.mutable_position();
}

// Room for any scalar field: a key of up to 5 bytes and a value of up to 10.
constexpr size_t kScalarRoom = 16;

inline uint8_t* PutKey(uint8_t* pos, const FieldInfo& f) {
  if (f.key_size == 1) {
    *--pos = static_cast<uint8_t>(f.key);
    return pos;
  }
  return PutVarint(pos, f.key);
}

std::span<const uint8_t> TextBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A varint field whose room has been checked: the value, then the key.
inline uint8_t* PutVarintField(uint8_t* pos, const FieldInfo& f, uint64_t v) {
  pos = PutVarint(pos, v);
  return PutKey(pos, f);
}

// A nested record ending at `pos`, then its length and the key of `f`.
// (Inlined: it sits on the path of every nested record.)
[[gnu::always_inline]] inline uint8_t* WriteNested(const FieldInfo& f, const Message& nested, uint8_t* begin,
                                                   uint8_t* pos) {
  uint8_t* end = pos;
  pos = WriteFast(f.Nested(), nested, begin, pos);
  if (!pos) return nullptr;
  uint64_t len = static_cast<uint64_t>(end - pos);
  if (static_cast<size_t>(pos - begin) < VarintSize(len) + f.key_size) return nullptr;
  return PutVarintField(pos, f, len);
}

// The set member of a oneof `f` held at `p` when that member is a record,
// else null.
const FieldInfo* RecordMember(const FieldInfo& f, const void* p) {
  int which = f.oneof->which(p);
  if (which <= 0 || f.members[which - 1].kind != Kind::kMessage) return nullptr;
  return &f.members[which - 1];
}

// The fast writer: the position stays in a register, and one room check per
// scalar field covers its key and value; whatever a case does not finish
// (`break`) goes to the general writer. Returns the new position, or null
// when the buffer ran out.
uint8_t* WriteFast(const MessageType& t, const Message& m, uint8_t* begin, uint8_t* pos) {
  const char* base = reinterpret_cast<const char*>(&m);
  for (const FieldInfo* f : t.write_order) {
    const void* p = base + f->offset;
    const size_t room = static_cast<size_t>(pos - begin);
    switch (f->op) {
      case Op::kSigned32: {
        int32_t x;
        std::memcpy(&x, p, 4);
        if (x == 0) continue;
        if (room < kScalarRoom) break;
        pos = PutVarintField(pos, *f, static_cast<uint64_t>(static_cast<int64_t>(x)));
        continue;
      }
      case Op::kUnsigned32: {
        uint32_t x = *static_cast<const uint32_t*>(p);
        if (x == 0) continue;
        if (room < kScalarRoom) break;
        pos = PutVarintField(pos, *f, x);
        continue;
      }
      case Op::kVarint64: {
        uint64_t x;
        std::memcpy(&x, p, 8);
        if (x == 0) continue;
        if (room < kScalarRoom) break;
        pos = PutVarintField(pos, *f, x);
        continue;
      }
      case Op::kBool:
        if (!*static_cast<const bool*>(p)) continue;
        if (room < kScalarRoom) break;
        pos = PutVarintField(pos, *f, 1);
        continue;
      case Op::kFloat: {
        uint32_t bits;
        std::memcpy(&bits, p, 4);
        if ((bits << 1) == 0) continue;  // +0 and -0 stay out, NaN is written
        if (room < kScalarRoom) break;
        pos -= 4;
        std::memcpy(pos, &bits, 4);  // little-endian hosts only: see the static_assert below
        pos = PutKey(pos, *f);
        continue;
      }
      case Op::kString:
      case Op::kBytes: {
        std::span<const uint8_t> bytes = f->op == Op::kString ? TextBytes(*static_cast<const std::string*>(p))
                                                              : *static_cast<const std::vector<uint8_t>*>(p);
        if (bytes.empty()) continue;
        if (room < kScalarRoom || room - kScalarRoom < bytes.size()) break;
        pos -= bytes.size();
        std::memcpy(pos, bytes.data(), bytes.size());
        pos = PutVarintField(pos, *f, bytes.size());
        continue;
      }
      case Op::kMessage:
      case Op::kOptionalMessage: {
        const Message* nested = f->op == Op::kMessage ? static_cast<const Message*>(p)
                                                      : static_cast<const owned::Holder<Message>*>(p)->base();
        if (!nested) continue;
        pos = WriteNested(*f, *nested, begin, pos);
        if (!pos) return nullptr;
        continue;
      }
      case Op::kCustom:
      case Op::kOptionalCustom: {
        const void* value = f->op == Op::kCustom ? p : f->optional->get(p);
        if (!value) continue;
        size_t n = f->custom->size(value);
        if (room < kScalarRoom || room - kScalarRoom < n) break;
        pos -= n;
        f->custom->marshal_to(value, {pos, n});
        pos = PutVarintField(pos, *f, n);
        continue;
      }
      case Op::kOneof:
        // A record member: as a nullable record of the member's number.
        if (const FieldInfo* member = RecordMember(*f, p)) {
          const void* holder = member->access(const_cast<void*>(p));
          const Message* nested = static_cast<const owned::Holder<Message>*>(holder)->base();
          if (!nested) continue;
          pos = WriteNested(*member, *nested, begin, pos);
          if (!pos) return nullptr;
          continue;
        }
        break;
      case Op::kRepeated:
        if (RepeatedEmpty(*f, p)) continue;
        break;
      case Op::kGeneral: break;
    }
    pos = WriteGeneral(*f, p, begin, pos);
    if (!pos) return nullptr;
  }
  return pos;
}

static_assert(std::endian::native == std::endian::little, "the float fast path copies host bytes");

void WriteMessage(Writer& w, const MessageType& t, const Message& m) {
  w.MoveTo(WriteFast(t, m, w.begin(), w.mutable_position()));
}

// Records are first written back to front into an area that each thread
// keeps, so that one walk over the record both writes and measures it; the
// encoding is then copied into a buffer of exactly its size. The area grows
// to the largest record the thread has encoded, up to kScratchLimit; a
// record that does not fit is sized first and written straight into its
// buffer.
constexpr size_t kScratchStart = 4 << 10;
constexpr size_t kScratchLimit = 1 << 20;

std::vector<uint8_t>& ScratchArea() {
  thread_local std::vector<uint8_t> area(kScratchStart);
  return area;
}

// The encoding of `m` in the thread's area, or nothing when it does not fit.
std::optional<std::span<const uint8_t>> EncodeInScratch(const MessageType& t, const Message& m) {
  std::vector<uint8_t>& area = ScratchArea();
  uint8_t* end = area.data() + area.size();
  const uint8_t* start = WriteFast(t, m, area.data(), end);
  if (start == nullptr) return std::nullopt;
  return std::span<const uint8_t>(start, end);
}

// The size of a record that did not fit the area; the area grows for the
// next one when the limit allows.
size_t SizeOfLarge(const MessageType& t, const Message& m) {
  size_t n = MessageSize(t, m);
  std::vector<uint8_t>& area = ScratchArea();
  if (n <= kScratchLimit) area.resize(std::min(kScratchLimit, std::max(n, 2 * area.size())));
  return n;
}

}  // namespace

size_t Message::Size() const { return MessageSize(Type(), *this); }

Result<size_t> Message::MarshalToSizedBuffer(std::span<uint8_t> buffer) const {
  Writer w(buffer);
  WriteMessage(w, Type(), *this);
  if (w.overflowed()) return errors::New("proto: buffer too small for the message");
  return static_cast<size_t>(buffer.data() + buffer.size() - w.position());
}

Result<size_t> Message::MarshalTo(std::span<uint8_t> buffer) const {
  size_t n = Size();
  if (buffer.size() < n) return errors::New("proto: buffer too small for the message");
  return MarshalToSizedBuffer(buffer.first(n));
}

std::vector<uint8_t> Message::Marshal() const {
  const MessageType& t = Type();
  if (std::optional<std::span<const uint8_t>> bytes = EncodeInScratch(t, *this))
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
  std::vector<uint8_t> out(SizeOfLarge(t, *this));
  WriteFast(t, *this, out.data(), out.data() + out.size());
  return out;
}

namespace internal {

bool EncodeInto(const Message& m, uint8_t* (*place)(void* context, size_t size), void* context) {
  const MessageType& t = m.Type();
  if (std::optional<std::span<const uint8_t>> bytes = EncodeInScratch(t, m)) {
    uint8_t* out = place(context, bytes->size());
    if (out != nullptr && !bytes->empty()) std::memcpy(out, bytes->data(), bytes->size());
    return out != nullptr;
  }
  size_t n = SizeOfLarge(t, m);
  uint8_t* out = place(context, n);
  if (out != nullptr) WriteFast(t, m, out, out + n);
  return out != nullptr;
}

}  // namespace internal
}  // namespace vyn::codec
