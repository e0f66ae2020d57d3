// Schema files, enum tables and the derived lookups of message tables.
#include "codec/schema.h"

#include <zlib.h>

#include <algorithm>
#include <mutex>

#include "codec/fields.h"

namespace vyn::codec {

// One shared value for the whole program, built on first use, so that callers can compare against
// it by identity.
const errors::Error& ErrUnexpectedEOF() {
  static const errors::Error err = errors::New("unexpected EOF");
  return err;
}

const errors::Error& ErrTooDeep() {
  static const errors::Error err = errors::New("proto: message nested too deeply");
  return err;
}

// The descriptor bytes are only viewed, not copied, and must outlive this object. The error texts
// are alike in every file, but each file makes its own values.
SchemaFile::SchemaFile(std::string path, std::string package, std::string suffix, TextOrder order,
                       std::span<const uint8_t> descriptor_set)
    : path_(std::move(path)),
      package_(std::move(package)),
      suffix_(std::move(suffix)),
      order_(order),
      descriptor_set_(descriptor_set),
      invalid_length_(errors::New("proto: negative length found during unmarshaling")),
      int_overflow_(errors::New("proto: integer overflow")),
      end_of_group_(errors::New("proto: unexpected end of group")) {}

// Example: "api.proto" gives "vynmesh/api/api.proto".
std::string SchemaFile::ImportPath() const { return std::string(kModulePath) + "/" + path_; }

namespace {

// Walks a FileDescriptorSet (field 1: repeated FileDescriptorProto) and a
// FileDescriptorProto (field 1: name) with the wire reader; the embedded
// data comes from protoc, so any fault just means "not found".
bool ReadLengthDelimited(Reader& r, const SchemaFile& f, uint64_t* key, std::span<const uint8_t>* out) {
  // Varint returns an error, which tests true on failure.
  if (r.Varint(key, f.ErrIntOverflow())) return false;
  // The low three bits of a key are the wire type and the rest is the field number: 10 is field 1,
  // length-delimited.
  if ((*key & 7) != kLengthDelimited) return false;
  uint64_t len = 0;
  // The length is compared with what remains rather than added to the position, where a huge value
  // could overflow.
  if (r.Varint(&len, f.ErrIntOverflow()) || len > r.size() - r.position()) return false;
  *out = std::span<const uint8_t>(r.at(r.position()), len);
  r.Seek(r.position() + len);
  return true;
}

std::vector<uint8_t> Gzip(std::span<const uint8_t> raw) {
  z_stream z{};
  // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer instead of its
  // own.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound is the worst-case size, so a single deflate call with Z_FINISH can complete the
  // stream.
  std::vector<uint8_t> out(deflateBound(&z, raw.size()) + 32);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  // Anything but a finished stream yields an empty result, not a truncated one.
  out.resize(rc == Z_STREAM_END ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}

}  // namespace

// Walks the files of the set and reads just the first field of each, its name, to compare with
// path_ (the short path, not the import path). Returns a copy of the matching file's bytes, or
// nothing when the set is malformed or lacks the file.
std::vector<uint8_t> SchemaFile::RawDescriptor() const {
  Reader set(descriptor_set_);
  while (!set.done()) {
    uint64_t key = 0;
    std::span<const uint8_t> file;
    if (!ReadLengthDelimited(set, *this, &key, &file)) return {};
    if (key != MakeKey(1, kLengthDelimited)) continue;
    Reader fields(file);
    while (!fields.done()) {
      std::span<const uint8_t> value;
      // The name comes first in protoc's output; stop at anything else.
      if (!ReadLengthDelimited(fields, *this, &key, &value) || key != MakeKey(1, kLengthDelimited)) break;
      if (std::string_view(reinterpret_cast<const char*>(value.data()), value.size()) == path_)
        return {file.begin(), file.end()};
      break;
    }
  }
  return {};
}

const std::vector<uint8_t>& SchemaFile::CompressedDescriptor() const {
  // Schema files live for the whole program; one compressed copy each.
  static std::mutex mu;
  // Map nodes do not move when others are inserted, so the returned reference stays valid after
  // the lock is released.
  static std::map<const SchemaFile*, std::vector<uint8_t>> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(this);
  if (it == cache.end()) {
    std::vector<uint8_t> raw = RawDescriptor();
    // An empty result is cached as well, so a file missing from its set is searched for only once.
    it = cache.emplace(this, raw.empty() ? raw : Gzip(raw)).first;
  }
  return it->second;
}

// When several names share a number, the first in schema order is returned. The pointer leads into
// this table.
const std::string* EnumType::Name(int32_t value) const {
  for (const auto& [v, name] : values)
    if (v == value) return &name;
  return nullptr;
}

// `out` is left untouched when the name is unknown.
bool EnumType::Value(std::string_view name, int32_t* out) const {
  for (const auto& [v, n] : values)
    if (n == name) {
      *out = v;
      return true;
    }
  return false;
}

std::string EnumType::String(int32_t value) const {
  const std::string* name = Name(value);
  return name ? *name : std::to_string(value);
}

namespace {

// Where a field stands among the others: a oneof by its highest member for
// writing and by its lowest for the text form.
int32_t Place(const FieldInfo& f, bool highest) {
  // Example: a oneof with members 18 and 19 stands at 19 for writing and at 18 for the text form.
  if (f.kind != Kind::kOneof || f.members.empty()) return f.number;
  int32_t p = f.members.front().number;
  for (const FieldInfo& m : f.members) p = highest ? std::max(p, m.number) : std::min(p, m.number);
  return p;
}

}  // namespace

namespace {

// The label is tested before the kind, because an optional or repeated field needs its own path
// whatever it holds. Signed and unsigned 64-bit numbers share one class, as the same 64 bits give
// the same varint.
Op OpOf(const FieldInfo& f) {
  if (f.kind == Kind::kOneof) return Op::kOneof;
  if (f.label == Label::kOptional) return f.kind == Kind::kMessage ? Op::kOptionalMessage : Op::kOptionalCustom;
  if (f.label == Label::kRepeated) return Op::kRepeated;
  if (f.label != Label::kSingle) return Op::kGeneral;
  switch (f.kind) {
    case Kind::kFloat: return Op::kFloat;
    case Kind::kInt32:
    case Kind::kEnum: return Op::kSigned32;
    case Kind::kUint32: return Op::kUnsigned32;
    case Kind::kInt64:
    case Kind::kUint64: return Op::kVarint64;
    case Kind::kBool: return Op::kBool;
    case Kind::kString: return Op::kString;
    case Kind::kBytes: return Op::kBytes;
    case Kind::kMessage: return Op::kMessage;
    case Kind::kCustom: return Op::kCustom;
    default: return Op::kGeneral;
  }
}

}  // namespace

// Run this once, after the last field is added: the orders and slots point into `fields`, so a
// later reallocation would leave them dangling, and a second run would list every field twice.
void MessageType::Finish() {
  // Comes first because the slots built below copy `op`.
  for (FieldInfo& f : fields) f.op = OpOf(f);
  std::string_view name = full_name;
  // Example: "api.SystemStats.Loadstats" in package "api" becomes "SystemStats.Loadstats", from
  // which class_name is "SystemStats_Loadstats" and error_name "Loadstats". Including the dot
  // keeps "api" from matching a package such as "apix".
  if (file && name.starts_with(file->package() + ".")) name.remove_prefix(file->package().size() + 1);
  class_name = std::string(name);
  std::replace(class_name.begin(), class_name.end(), '.', '_');
  error_name = std::string(name.substr(name.rfind('.') == std::string_view::npos ? 0 : name.rfind('.') + 1));

  for (const FieldInfo& f : fields) write_order.push_back(&f);
  std::stable_sort(write_order.begin(), write_order.end(),
                   [](const FieldInfo* a, const FieldInfo* b) { return Place(*a, true) > Place(*b, true); });
  for (const FieldInfo& f : fields) text_order.push_back(&f);
  // With kDeclaration the list keeps the order of `fields`.
  if (file && file->text_order() == TextOrder::kFieldNumber)
    std::stable_sort(text_order.begin(), text_order.end(),
                     [](const FieldInfo* a, const FieldInfo* b) { return Place(*a, false) < Place(*b, false); });

  // Bounds the directly indexed table. Sample gets 25 dense slots for numbers up to 24, and its
  // field 300 goes to `sparse` instead of stretching the table to 301.
  constexpr int32_t kDenseLimit = 256;
  auto add = [&](int32_t number, Slot slot) {
    if (number >= 0 && number < kDenseLimit) {
      if (dense.size() <= static_cast<size_t>(number)) dense.resize(number + 1);
      dense[number] = slot;
    } else {
      sparse.emplace_back(number, slot);
    }
  };
  for (const FieldInfo& f : fields) {
    if (f.kind == Kind::kOneof) {
      // Each member number leads to both the oneof and the member; the offset is that of the
      // variant they share.
      for (const FieldInfo& m : f.members) add(m.number, Slot{&f, &m, f.offset, Op::kGeneral});
    } else {
      add(f.number, Slot{&f, nullptr, f.offset, f.op});
    }
  }
  // FindSparse searches by halving and relies on this order.
  std::sort(sparse.begin(), sparse.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// lower_bound stops at the first number not below the wanted one, so equality must still be
// checked: with only 300 stored, 299 lands on 300 and yields an empty slot.
MessageType::Slot MessageType::FindSparse(int32_t number) const {
  auto it = std::lower_bound(sparse.begin(), sparse.end(), number,
                             [](const auto& e, int32_t n) { return e.first < n; });
  return it != sparse.end() && it->first == number ? it->second : Slot{};
}

namespace internal {

// `wire` must be set beforehand, as it is part of the key. A length-delimited field 15 has key 122
// and size 1; field 16 has key 130 and size 2.
void Fill(FieldInfo& f, int32_t number, std::string name) {
  f.number = number;
  f.name = std::move(name);
  f.key = MakeKey(number, f.wire);
  f.key_size = static_cast<uint8_t>(VarintSize(f.key));
}

}  // namespace internal
}  // namespace vyn::codec
