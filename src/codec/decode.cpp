// The decoder loop and the skipper. Decoding merges into the record: scalars
// take the last value, nullable records are created once and merged into,
// lists append, a oneof message member is decoded alone and replaces the
// oneof only on success. Every malformed input ends in one error value:
// the schema file's own three values, "unexpected EOF", or a text naming
// the message or field.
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

// The elements of one repeated record field of the top record, decoded one
// at a time into `element` and handed to `take` instead of kept in the list.
struct Each {
  int32_t number;
  Message& element;
  const ElementSink& take;
};

errors::Error DecodeMessage(const MessageType& t, Message& m, Bytes data, int depth, const Each* each = nullptr);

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
errors::Error DecodePacked(const FieldInfo& f, void* list, Bytes run, const SchemaFile& file) {
  Reader r(run);
  if (f.kind == Kind::kFloat) {
    ReserveFor<float>(list, run, true);
    while (!r.done()) {
      uint32_t bits = 0;
      if (errors::Error err = r.Fixed32(&bits)) return err;
      float v;
      std::memcpy(&v, &bits, 4);
      static_cast<std::vector<float>*>(list)->push_back(v);
    }
    return {};
  }
  switch (f.kind) {
    case Kind::kInt32: ReserveFor<int32_t>(list, run, false); break;
    case Kind::kInt64: ReserveFor<int64_t>(list, run, false); break;
    case Kind::kUint32: ReserveFor<uint32_t>(list, run, false); break;
    case Kind::kUint64: ReserveFor<uint64_t>(list, run, false); break;
    default: break;
  }
  while (!r.done()) {
    uint64_t v = 0;
    if (errors::Error err = r.Varint(&v, file.ErrIntOverflow())) return err;
    AppendVarint(f.kind, list, v);
  }
  return {};
}

std::string Text(Bytes b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

// One map entry: field 1 the key, field 2 the value, both read as
// length-prefixed text inside the entry whatever their wire type; anything
// else inside is skipped.
errors::Error DecodeEntry(std::map<std::string, std::string>& map, Bytes entry, const SchemaFile& file) {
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
      (number == 1 ? key : value) = Text(text);
      continue;
    }
    int64_t n = 0;
    if (errors::Error err = Skip(entry.subspan(start), file, &n)) return err;
    if (start + static_cast<uint64_t>(n) > entry.size()) return ErrUnexpectedEOF();
    r.Seek(start + static_cast<size_t>(n));
  }
  map.insert_or_assign(std::move(key), std::move(value));
  return {};
}

// A length-delimited value of field `f` held at `p` (for a member, `p` is
// the oneof variant).
errors::Error DecodeDelimited(const FieldInfo& f, void* p, Bytes value, const SchemaFile& file, int depth,
                              const Each* each) {
  if (f.label == Label::kMember) {
    if (f.kind == Kind::kMessage) {
      // Decoded alone; replaces the member only when it decodes.
      const MessageType& t = f.Nested();
      std::unique_ptr<Message> fresh = t.make();
      if (errors::Error err = DecodeMessage(t, *fresh, value, depth + 1)) return err;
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
      if (each && f.label == Label::kRepeated && f.number == each->number) {
        each->element.Reset();
        if (errors::Error err = DecodeMessage(f.Nested(), each->element, value, depth + 1)) return err;
        return each->take(value, each->element);
      }
      Message* target = nullptr;
      if (f.label == Label::kOptional) target = static_cast<owned::Holder<Message>*>(p)->Ensure(f.Nested());
      else if (f.label == Label::kRepeated) target = static_cast<Message*>(f.list->append(p));
      else target = static_cast<Message*>(p);
      return DecodeMessage(f.Nested(), *target, value, depth + 1);
    }
    case Kind::kCustom: {
      void* target = p;
      if (f.label == Label::kOptional) target = f.optional->emplace(p);
      else if (f.label == Label::kRepeated) target = f.list->append(p);
      return f.custom->unmarshal(target, value);
    }
    case Kind::kMap:
      return DecodeEntry(*static_cast<std::map<std::string, std::string>*>(p), value, file);
    default:
      if (f.packed) return DecodePacked(f, p, value, file);
      return {};
  }
}

errors::Error WrongWireType(int wire, const FieldInfo& f) {
  return errors::New("proto: wrong wireType = " + std::to_string(wire) + " for field " + f.name);
}

errors::Error DecodeMessage(const MessageType& t, Message& m, Bytes data, int depth, const Each* each) {
  if (depth > kMaxDepth) return ErrTooDeep();
  const SchemaFile& file = *t.file;
  Reader r(data);
  while (!r.done()) {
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
      continue;
    }
    const FieldInfo& f = slot.member ? *slot.member : *slot.field;
    void* p = slot.field->Get(m);
    WireType element = f.kind == Kind::kFloat ? kFixed32 : kVarint;
    if (wire != f.wire && !(f.packed && wire == element)) return WrongWireType(wire, f);

    if (wire == kLengthDelimited) {
      Bytes value;
      if (errors::Error err = ReadLength(r, file, &value)) return err;
      if (errors::Error err = DecodeDelimited(f, p, value, file, depth, each)) return err;
    } else if (wire == kFixed32) {
      uint32_t bits = 0;
      if (errors::Error err = r.Fixed32(&bits)) return err;
      float v;
      std::memcpy(&v, &bits, 4);
      if (f.label == Label::kMember) p = f.emplace(p);
      if (f.label == Label::kRepeated) static_cast<std::vector<float>*>(p)->push_back(v);
      else *static_cast<float*>(p) = v;
    } else {
      uint64_t v = 0;
      if (errors::Error err = r.Varint(&v, file.ErrIntOverflow())) return err;
      if (f.label == Label::kMember) p = f.emplace(p);
      if (f.label == Label::kRepeated) AppendVarint(f.kind, p, v);
      else StoreVarint(f.kind, p, v);
    }
  }
  if (r.position() > data.size()) return ErrUnexpectedEOF();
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

errors::Error Message::Unmarshal(std::span<const uint8_t> data) { return DecodeMessage(Type(), *this, data, 0); }

errors::Error UnmarshalEach(Message& m, std::span<const uint8_t> data, int32_t number, Message& element,
                            const ElementSink& take) {
  const Each each{number, element, take};
  return DecodeMessage(m.Type(), m, data, 0, &each);
}

}  // namespace vyn::codec
