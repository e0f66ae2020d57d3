// The decoder loop and the skipper. Decoding merges into the record: scalars
// take the last value, nullable records are created once and merged into,
// lists append, a oneof message member is decoded alone and replaces the
// oneof only on success. Every malformed input ends in one error value:
// the schema file's own three values, "unexpected EOF", or a text naming
// the message or field. Fields that are well formed take a fast path, which
// hands a length-delimited value to the one decoder of values; anything
// else, every fault included, goes to the one checked decoder of a field,
// so that each error has a single source. The same walk also runs without a
// record (`Walk::kCheck`): every step and error as in decoding, nothing
// stored.
#include <climits>
#include <cstring>
#include <map>
#include <string>

#include "codec/decode.h"
#include "codec/fields.h"
#include "codec/message.h"
#include "codec/wire.h"

namespace vyn::codec {
namespace {

using Bytes = std::span<const uint8_t>;

// What a walk does with the values it reads: stores them into the record
// (kBuild), or only checks that they decode, with the very steps and errors
// of decoding (kCheck, where there is no record and every field pointer is
// null).
enum class Walk { kBuild, kCheck };

// The elements of one repeated record field of the top record, each checked
// and handed to `take` as the bytes it was read from (kCheck only).
struct Each {
  int32_t number;
  const EncodedSink& take;
};

template <Walk W>
errors::Error DecodeMessage(const MessageType& t, Message* m, Bytes data, int depth, const Each* each = nullptr);

// Reads a length and returns the span it covers. The length is the low 32
// bits of the varint taken as signed: negative, or an end past what a 32-bit
// position holds, is the invalid-length error; past the data, end of input.
errors::Error ReadLength(Reader& r, const SchemaFile& file, Bytes* out) {
  uint64_t raw = 0;
  if (errors::Error err = r.Varint(&raw, file.ErrIntOverflow())) return err;
  int32_t len = static_cast<int32_t>(static_cast<uint32_t>(raw));
  if (len < 0) return file.ErrInvalidLength();
  int64_t end = static_cast<int64_t>(r.position()) + len;
  if (end > INT32_MAX) return file.ErrInvalidLength();
  if (static_cast<size_t>(end) > r.size()) return ErrUnexpectedEOF();
  *out = Bytes(r.at(r.position()), static_cast<size_t>(len));
  r.Seek(static_cast<size_t>(end));
  return {};
}

void StoreVarint(Kind k, void* p, uint64_t v) {
  switch (k) {
    case Kind::kInt32: *static_cast<int32_t*>(p) = static_cast<int32_t>(static_cast<uint32_t>(v)); break;
    case Kind::kEnum: {
      int32_t e = static_cast<int32_t>(static_cast<uint32_t>(v));
      std::memcpy(p, &e, sizeof e);
      break;
    }
    case Kind::kInt64: *static_cast<int64_t*>(p) = static_cast<int64_t>(v); break;
    case Kind::kUint32: *static_cast<uint32_t*>(p) = static_cast<uint32_t>(v); break;
    case Kind::kUint64: *static_cast<uint64_t*>(p) = v; break;
    case Kind::kBool: *static_cast<bool*>(p) = v != 0; break;
    default: break;
  }
}

template <class V>
void AppendNumber(Kind k, void* list, uint64_t v) {
  V value{};
  StoreVarint(k, &value, v);
  static_cast<std::vector<V>*>(list)->push_back(value);
}

void AppendVarint(Kind k, void* list, uint64_t v) {
  switch (k) {
    case Kind::kInt32: return AppendNumber<int32_t>(k, list, v);
    case Kind::kInt64: return AppendNumber<int64_t>(k, list, v);
    case Kind::kUint32: return AppendNumber<uint32_t>(k, list, v);
    case Kind::kUint64: return AppendNumber<uint64_t>(k, list, v);
    default: return;
  }
}

template <class V>
void ReserveFor(void* list, Bytes run, bool fixed) {
  auto& l = *static_cast<std::vector<V>*>(list);
  if (!l.empty()) return;
  size_t count = 0;
  if (fixed) {
    count = run.size() / 4;
  } else {
    for (uint8_t b : run) count += b < 0x80;
  }
  l.reserve(count);
}

// One packed run: every element must end inside the run.
template <Walk W>
errors::Error DecodePacked(const FieldInfo& f, void* list, Bytes run, const SchemaFile& file) {
  constexpr bool kBuild = W == Walk::kBuild;
  Reader r(run);
  if (f.kind == Kind::kFloat) {
    if constexpr (kBuild) ReserveFor<float>(list, run, true);
    while (!r.done()) {
      uint32_t bits = 0;
      if (errors::Error err = r.Fixed32(&bits)) return err;
      if constexpr (kBuild) {
        float v;
        std::memcpy(&v, &bits, 4);
        static_cast<std::vector<float>*>(list)->push_back(v);
      }
    }
    return {};
  }
  if constexpr (kBuild) {
    switch (f.kind) {
      case Kind::kInt32: ReserveFor<int32_t>(list, run, false); break;
      case Kind::kInt64: ReserveFor<int64_t>(list, run, false); break;
      case Kind::kUint32: ReserveFor<uint32_t>(list, run, false); break;
      case Kind::kUint64: ReserveFor<uint64_t>(list, run, false); break;
      default: break;
    }
  }
  while (!r.done()) {
    uint64_t v = 0;
    if (errors::Error err = r.Varint(&v, file.ErrIntOverflow())) return err;
    if constexpr (kBuild) AppendVarint(f.kind, list, v);
  }
  return {};
}

std::string Text(Bytes b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

// One map entry: field 1 the key, field 2 the value, both read as
// length-prefixed text inside the entry whatever their wire type; anything
// else inside is skipped. `map` is null when checking.
template <Walk W>
errors::Error DecodeEntry(std::map<std::string, std::string>* map, Bytes entry, const SchemaFile& file) {
  std::string key, value;
  Reader r(entry);
  while (!r.done()) {
    size_t start = r.position();
    uint64_t k = 0;
    if (errors::Error err = r.Varint(&k, file.ErrIntOverflow())) return err;
    int32_t number = static_cast<int32_t>(static_cast<uint32_t>(k >> 3));
    if (number == 1 || number == 2) {
      Bytes text;
      if (errors::Error err = ReadLength(r, file, &text)) return err;
      if constexpr (W == Walk::kBuild) (number == 1 ? key : value) = Text(text);
      continue;
    }
    int64_t n = 0;
    if (errors::Error err = Skip(entry.subspan(start), file, &n)) return err;
    if (start + static_cast<uint64_t>(n) > entry.size()) return ErrUnexpectedEOF();
    r.Seek(start + static_cast<size_t>(n));
  }
  if constexpr (W == Walk::kBuild) map->insert_or_assign(std::move(key), std::move(value));
  return {};
}

// A length-delimited value of field `f` held at `p` (for a member, `p` is
// the oneof variant; null when checking).
template <Walk W>
errors::Error DecodeDelimited(const FieldInfo& f, void* p, Bytes value, const SchemaFile& file, int depth,
                              const Each* each) {
  constexpr bool kBuild = W == Walk::kBuild;
  if constexpr (!kBuild) {
    if (f.kind == Kind::kMessage && each && f.label == Label::kRepeated && f.number == each->number) {
      if (errors::Error err = DecodeMessage<W>(f.Nested(), nullptr, value, depth + 1)) return err;
      return each->take(value);
    }
    switch (f.kind) {
      case Kind::kMessage: return DecodeMessage<W>(f.Nested(), nullptr, value, depth + 1);
      case Kind::kCustom: return f.custom->check(value);
      case Kind::kMap: return DecodeEntry<W>(nullptr, value, file);
      default:
        if (f.packed) return DecodePacked<W>(f, nullptr, value, file);
        return {};  // texts and byte strings: any bytes
    }
  } else {
    if (f.label == Label::kMember) {
      if (f.kind == Kind::kMessage) {
        // Decoded alone; replaces the member only when it decodes.
        const MessageType& t = f.Nested();
        std::unique_ptr<Message> fresh = t.make();
        if (errors::Error err = DecodeMessage<W>(t, fresh.get(), value, depth + 1)) return err;
        static_cast<owned::Holder<Message>*>(f.emplace(p))->Adopt(std::move(fresh));
        return {};
      }
      p = f.emplace(p);
    }
    switch (f.kind) {
      case Kind::kString:
        if (f.label == Label::kRepeated) static_cast<std::vector<std::string>*>(p)->push_back(Text(value));
        else static_cast<std::string*>(p)->assign(reinterpret_cast<const char*>(value.data()), value.size());
        return {};
      case Kind::kBytes:
        if (f.label == Label::kRepeated)
          static_cast<std::vector<std::vector<uint8_t>>*>(p)->emplace_back(value.begin(), value.end());
        else static_cast<std::vector<uint8_t>*>(p)->assign(value.begin(), value.end());
        return {};
      case Kind::kMessage: {
        Message* target = nullptr;
        if (f.label == Label::kOptional) target = static_cast<owned::Holder<Message>*>(p)->Ensure(f.Nested());
        else if (f.label == Label::kRepeated) target = static_cast<Message*>(f.list->append(p));
        else target = static_cast<Message*>(p);
        return DecodeMessage<W>(f.Nested(), target, value, depth + 1);
      }
      case Kind::kCustom: {
        void* target = p;
        if (f.label == Label::kOptional) target = f.optional->emplace(p);
        else if (f.label == Label::kRepeated) target = f.list->append(p);
        return f.custom->unmarshal(target, value);
      }
      case Kind::kMap:
        return DecodeEntry<W>(static_cast<std::map<std::string, std::string>*>(p), value, file);
      default:
        if (f.packed) return DecodePacked<W>(f, p, value, file);
        return {};
    }
  }
}

errors::Error WrongWireType(int wire, const FieldInfo& f) {
  return errors::New("proto: wrong wireType = " + std::to_string(wire) + " for field " + f.name);
}

// Decodes the one field that starts at the reader's position, with every
// check and error text of the wire rules; the fast path below hands over
// whatever it does not finish itself. `m` is null when checking.
template <Walk W>
errors::Error DecodeField(const MessageType& t, Message* m, Reader& r, Bytes data, int depth, const Each* each) {
  constexpr bool kBuild = W == Walk::kBuild;
  const SchemaFile& file = *t.file;
  size_t start = r.position();
  uint64_t key = 0;
  if (errors::Error err = r.Varint(&key, file.ErrIntOverflow())) return err;
  int32_t number = static_cast<int32_t>(static_cast<uint32_t>(key >> 3));
  int wire = static_cast<int>(key & 7);
  if (wire == kEndGroup) return errors::New("proto: " + t.error_name + ": wiretype end group for non-group");
  if (number <= 0)
    return errors::New("proto: " + t.error_name + ": illegal tag " + std::to_string(number) + " (wire type " +
                       std::to_string(wire) + ")");
  MessageType::Slot slot = t.Find(number);
  if (!slot.field) {
    int64_t n = 0;
    if (errors::Error err = Skip(data.subspan(start), file, &n)) return err;
    if (start + static_cast<uint64_t>(n) > data.size()) return ErrUnexpectedEOF();
    r.Seek(start + static_cast<size_t>(n));
    return {};
  }
  const FieldInfo& f = slot.member ? *slot.member : *slot.field;
  void* p = kBuild ? slot.field->Get(*m) : nullptr;
  WireType element = f.kind == Kind::kFloat ? kFixed32 : kVarint;
  if (wire != f.wire && !(f.packed && wire == element)) return WrongWireType(wire, f);

  if (wire == kLengthDelimited) {
    Bytes value;
    if (errors::Error err = ReadLength(r, file, &value)) return err;
    return DecodeDelimited<W>(f, p, value, file, depth, each);
  }
  if (wire == kFixed32) {
    uint32_t bits = 0;
    if (errors::Error err = r.Fixed32(&bits)) return err;
    if constexpr (kBuild) {
      float v;
      std::memcpy(&v, &bits, 4);
      if (f.label == Label::kMember) p = f.emplace(p);
      if (f.label == Label::kRepeated) static_cast<std::vector<float>*>(p)->push_back(v);
      else *static_cast<float*>(p) = v;
    }
    return {};
  }
  uint64_t v = 0;
  if (errors::Error err = r.Varint(&v, file.ErrIntOverflow())) return err;
  if constexpr (kBuild) {
    if (f.label == Label::kMember) p = f.emplace(p);
    if (f.label == Label::kRepeated) AppendVarint(f.kind, p, v);
    else StoreVarint(f.kind, p, v);
  }
  return {};
}

// A varint of up to 10 bytes that ends before `end`: the byte after it, or
// null when it does not end there (the general reader then says why).
inline const uint8_t* FastVarint(const uint8_t* p, const uint8_t* end, uint64_t* out) {
  uint64_t v = 0;
  if (end - p >= 10) [[likely]] {
    // No end check needed: the longest varint fits.
    for (unsigned shift = 0; shift < 64; shift += 7) {
      uint64_t b = *p++;
      v |= (b & 0x7F) << shift;
      if (b < 0x80) {
        *out = v;
        return p;
      }
    }
    return nullptr;
  }
  for (unsigned shift = 0; shift < 64 && p < end; shift += 7) {
    uint8_t b = *p++;
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (b < 0x80) {
      *out = v;
      return p;
    }
  }
  return nullptr;
}

// The fast path of one field at `p`, for fields with their own wire type
// and a value that lies wholly inside the data: scalars, texts, byte
// strings, nested records, identifiers and keys decoded here, every other
// length-delimited value (lists, maps, oneof members) handed to
// DecodeDelimited. Returns the position after the field, or null
// to let DecodeField take it (anything else, any fault); an error of the
// value's decoding is stored in `err`. `base` is null when checking.
template <Walk W>
inline const uint8_t* DecodeFast(const MessageType& t, char* base, const uint8_t* begin, const uint8_t* p,
                                 const uint8_t* end, int depth, const Each* each, errors::Error& err) {
  constexpr bool kBuild = W == Walk::kBuild;
  uint64_t key;
  if (*p < 0x80) {
    key = *p++;
  } else if (p + 1 < end && p[1] < 0x80) {
    key = (p[0] & 0x7Fu) | static_cast<uint64_t>(p[1]) << 7;
    p += 2;
  } else {
    return nullptr;
  }
  size_t number = static_cast<size_t>(key >> 3);
  if (number == 0 || number >= t.dense.size()) return nullptr;
  const MessageType::Slot& slot = t.dense[number];
  void* field = kBuild ? base + slot.offset : nullptr;
  unsigned wire = static_cast<unsigned>(key & 7);
  uint64_t v;
  switch (slot.op) {
    case Op::kFloat:
      if (wire != kFixed32 || end - p < 4) return nullptr;
      if constexpr (kBuild) std::memcpy(field, p, 4);  // little-endian hosts, as the encoder
      return p + 4;
    case Op::kSigned32:
    case Op::kUnsigned32: {
      if (wire != kVarint || !(p = FastVarint(p, end, &v))) return nullptr;
      if constexpr (kBuild) {
        uint32_t low = static_cast<uint32_t>(v);  // int32_t, uint32_t or a 32-bit enum
        std::memcpy(field, &low, 4);
      }
      return p;
    }
    case Op::kVarint64:
      if (wire != kVarint || !(p = FastVarint(p, end, &v))) return nullptr;
      if constexpr (kBuild) *static_cast<uint64_t*>(field) = v;
      return p;
    case Op::kBool:
      if (wire != kVarint || !(p = FastVarint(p, end, &v))) return nullptr;
      if constexpr (kBuild) *static_cast<bool*>(field) = v != 0;
      return p;
    default: break;
  }
  // Length-delimited values.
  const FieldInfo* f = slot.member ? slot.member : slot.field;
  if (f == nullptr || f->wire != kLengthDelimited || wire != kLengthDelimited || !(p = FastVarint(p, end, &v)))
    return nullptr;
  int32_t len = static_cast<int32_t>(static_cast<uint32_t>(v));
  if (len < 0 || len > end - p || (p - begin) + len > INT32_MAX) return nullptr;
  Bytes value(p, static_cast<size_t>(len));
  const uint8_t* const next = p + len;
  switch (slot.op) {
    case Op::kString:
      if constexpr (kBuild) static_cast<std::string*>(field)->assign(reinterpret_cast<const char*>(p), value.size());
      return next;
    case Op::kBytes:
      if constexpr (kBuild) static_cast<std::vector<uint8_t>*>(field)->assign(value.begin(), value.end());
      return next;
    case Op::kMessage:
    case Op::kOptionalMessage: {
      const MessageType& nested = f->Nested();
      Message* target = nullptr;
      if constexpr (kBuild) {
        target = slot.op == Op::kMessage ? static_cast<Message*>(field)
                                         : static_cast<owned::Holder<Message>*>(field)->Ensure(nested);
      }
      if ((err = DecodeMessage<W>(nested, target, value, depth + 1))) return nullptr;
      return next;
    }
    case Op::kCustom:
    case Op::kOptionalCustom: {
      const CustomOps& custom = *f->custom;
      const bool stored = custom.width != 0 && value.size() == custom.width;
      if constexpr (kBuild) {
        void* target = slot.op == Op::kCustom ? field : f->optional->emplace(field);
        if (stored) {
          std::memcpy(static_cast<char*>(target) + custom.bytes_at, p, custom.width);
          return next;
        }
        err = custom.unmarshal(target, value);
      } else {
        if (stored) return next;
        err = custom.check(value);
      }
      return err ? nullptr : next;
    }
    default:
      if ((err = DecodeDelimited<W>(*f, field, value, *t.file, depth, each))) return nullptr;
      return next;
  }
}

template <Walk W>
errors::Error DecodeMessage(const MessageType& t, Message* m, Bytes data, int depth, const Each* each) {
  if (depth > kMaxDepth) return ErrTooDeep();
  char* base = W == Walk::kBuild ? reinterpret_cast<char*>(m) : nullptr;
  const uint8_t* const begin = data.data();
  const uint8_t* const end = begin + data.size();
  const uint8_t* p = begin;
  errors::Error err;
  while (p < end) {
    if (const uint8_t* next = DecodeFast<W>(t, base, begin, p, end, depth, each, err)) {
      p = next;
      continue;
    }
    if (err) return err;
    Reader r(data);
    r.Seek(static_cast<size_t>(p - begin));
    if ((err = DecodeField<W>(t, m, r, data, depth, each))) return err;
    p = begin + r.position();
  }
  if (p > end) return ErrUnexpectedEOF();
  return {};
}

}  // namespace

errors::Error Skip(Bytes data, const SchemaFile& file, int64_t* length) {
  Reader r(data);
  int depth = 0;
  while (!r.done()) {
    uint64_t key = 0;
    if (errors::Error err = r.Varint(&key, file.ErrIntOverflow())) return err;
    int64_t pos = static_cast<int64_t>(r.position());
    switch (key & 7) {
      case kVarint: {
        uint64_t ignored = 0;
        if (errors::Error err = r.Varint(&ignored, file.ErrIntOverflow())) return err;
        pos = static_cast<int64_t>(r.position());
        break;
      }
      case kFixed64: pos += 8; break;
      case kLengthDelimited: {
        uint64_t raw = 0;
        if (errors::Error err = r.Varint(&raw, file.ErrIntOverflow())) return err;
        int32_t len = static_cast<int32_t>(static_cast<uint32_t>(raw));
        if (len < 0) return file.ErrInvalidLength();
        pos = static_cast<int64_t>(r.position()) + len;
        break;
      }
      case kStartGroup: ++depth; break;
      case kEndGroup:
        if (depth == 0) return file.ErrUnexpectedEndOfGroup();
        --depth;
        break;
      case kFixed32: pos += 4; break;
      default: return errors::New("proto: illegal wireType " + std::to_string(key & 7));
    }
    if (pos > INT32_MAX) return file.ErrInvalidLength();
    if (depth == 0) {
      *length = pos;
      return {};
    }
    if (static_cast<uint64_t>(pos) > data.size()) return ErrUnexpectedEOF();
    r.Seek(static_cast<size_t>(pos));
  }
  return ErrUnexpectedEOF();
}

errors::Error Message::Unmarshal(std::span<const uint8_t> data) {
  return DecodeMessage<Walk::kBuild>(Type(), this, data, 0);
}

errors::Error Check(const MessageType& t, std::span<const uint8_t> data) {
  return DecodeMessage<Walk::kCheck>(t, nullptr, data, 0);
}

errors::Error CheckEach(const MessageType& t, std::span<const uint8_t> data, int32_t number,
                        const EncodedSink& take) {
  const Each each{number, take};
  return DecodeMessage<Walk::kCheck>(t, nullptr, data, 0, &each);
}

}  // namespace vyn::codec
