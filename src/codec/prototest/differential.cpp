/*
 * Compares one of our records with protoc's message of the same schema and reports the first
 * difference as text, where an empty string means they agree. The walk follows our field table:
 * each entry is matched by number to protoc's field, read through reflection, and presence is
 * settled before the value wherever a field can be absent. Nested records lead back into the same
 * walk, and each level adds its field name or list position to the text. The round trip builds on
 * this, passing our encoding through protoc and back and comparing values, then bytes, then the
 * decoded record.
 */
#include "codec/prototest/differential.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "codec/fields.h"

namespace vyn::prototest {
namespace {

namespace pb = google::protobuf;
using codec::FieldInfo;
using codec::Kind;
using codec::Label;

// The encoded form of a custom value, which is what protoc holds for it in a plain bytes field.
// The string is sized first because marshal_to writes straight into its memory.
std::string Bytes(const FieldInfo& f, const void* custom) {
  std::string out(f.custom->size(custom), '\0');
  f.custom->marshal_to(custom, {reinterpret_cast<uint8_t*>(out.data()), out.size()});
  return out;
}

// NaN never equals itself, so two NaNs are accepted as the same here. Zeros of different sign also
// pass; the byte comparison in RoundTrip is what tells such values apart.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// One value of ours (`p` points at it) against element `i` of a repeated
// protoc field, or the single field when `i` is negative.
std::string ValueDiff(const FieldInfo& f, const void* p, const pb::Message& m, const pb::FieldDescriptor* fd,
                      int i) {
  const pb::Reflection* r = m.GetReflection();
  bool rep = i >= 0;
  auto fail = [&](const std::string& what) { return f.name + ": " + what; };
  // The kind alone decides what `p` is cast to and which reflection getter runs, so it must fit
  // both our field's type and protoc's.
  switch (f.kind) {
    case Kind::kFloat: {
      float theirs = rep ? r->GetRepeatedFloat(m, fd, i) : r->GetFloat(m, fd);
      return SameFloat(*static_cast<const float*>(p), theirs) ? "" : fail("float differs");
    }
    case Kind::kInt32:
      return *static_cast<const int32_t*>(p) == (rep ? r->GetRepeatedInt32(m, fd, i) : r->GetInt32(m, fd))
                 ? ""
                 : fail("int32 differs");
    case Kind::kInt64:
      return *static_cast<const int64_t*>(p) == (rep ? r->GetRepeatedInt64(m, fd, i) : r->GetInt64(m, fd))
                 ? ""
                 : fail("int64 differs");
    case Kind::kUint32:
      return *static_cast<const uint32_t*>(p) == (rep ? r->GetRepeatedUInt32(m, fd, i) : r->GetUInt32(m, fd))
                 ? ""
                 : fail("uint32 differs");
    case Kind::kUint64:
      return *static_cast<const uint64_t*>(p) == (rep ? r->GetRepeatedUInt64(m, fd, i) : r->GetUInt64(m, fd))
                 ? ""
                 : fail("uint64 differs");
    case Kind::kBool:
      return *static_cast<const bool*>(p) == (rep ? r->GetRepeatedBool(m, fd, i) : r->GetBool(m, fd))
                 ? ""
                 : fail("bool differs");
    case Kind::kEnum: {
      int32_t v;
      // The enum's own type is unknown here, so its four bytes are copied into an int32_t instead
      // of being read through a pointer of another type. This relies on our enums being 32 bits
      // wide.
      std::memcpy(&v, p, 4);
      return v == (rep ? r->GetRepeatedEnumValue(m, fd, i) : r->GetEnumValue(m, fd)) ? "" : fail("enum differs");
    }
    case Kind::kString:
      return *static_cast<const std::string*>(p) == (rep ? r->GetRepeatedString(m, fd, i) : r->GetString(m, fd))
                 ? ""
                 : fail("string differs");
    case Kind::kBytes: {
      const auto& b = *static_cast<const std::vector<uint8_t>*>(p);
      std::string theirs = rep ? r->GetRepeatedString(m, fd, i) : r->GetString(m, fd);
      return std::string(b.begin(), b.end()) == theirs ? "" : fail("bytes differ");
    }
    case Kind::kCustom: {
      std::string theirs = rep ? r->GetRepeatedString(m, fd, i) : r->GetString(m, fd);
      return Bytes(f, p) == theirs ? "" : fail("custom bytes differ");
    }
    case Kind::kMessage: {
      const pb::Message& nested = rep ? r->GetRepeatedMessage(m, fd, i) : r->GetMessage(m, fd);
      // Names join into a path: a differing float Rate1 inside a field Load reads "Load.Rate1:
      // float differs".
      std::string d = Diff(*static_cast<const codec::Message*>(p), nested);
      return d.empty() ? "" : f.name + "." + d;
    }
    // A kind without a case above counts as a difference, so it cannot pass unchecked.
    default: return fail("unexpected kind");
  }
}

// Reflection shows a map as repeated entry messages with the key as field 1 and the value as field
// 2. Collecting them in a sorted map makes their order irrelevant. Only maps from string to string
// fit, on both sides.
std::string MapDiff(const FieldInfo& f, const void* p, const pb::Message& m, const pb::FieldDescriptor* fd) {
  const pb::Reflection* r = m.GetReflection();
  std::map<std::string, std::string> theirs;
  for (int i = 0; i < r->FieldSize(m, fd); ++i) {
    const pb::Message& entry = r->GetRepeatedMessage(m, fd, i);
    const pb::Reflection* er = entry.GetReflection();
    theirs[er->GetString(entry, entry.GetDescriptor()->FindFieldByNumber(1))] =
        er->GetString(entry, entry.GetDescriptor()->FindFieldByNumber(2));
  }
  return theirs == *static_cast<const std::map<std::string, std::string>*>(p) ? "" : f.name + ": map differs";
}

template <class V>
size_t VectorSize(const void* p) {
  return static_cast<const std::vector<V>*>(p)->size();
}
// `V` must be the exact element type and `i` below the size, as neither is checked. Bool cannot be
// used: a std::vector<bool> has no elements whose address could be taken.
template <class V>
const void* VectorAt(const void* p, size_t i) {
  return &(*static_cast<const std::vector<V>*>(p))[i];
}

std::string ListDiff(const FieldInfo& f, const void* p, const pb::Message& m, const pb::FieldDescriptor* fd) {
  if (f.kind == Kind::kMap) return MapDiff(f, p, m, fd);
  size_t n = 0;
  const void* (*at)(const void*, size_t) = nullptr;
  // Lists with accessors in the table are read through those. The others must be vectors of a type
  // the kind alone determines; enum, custom and nested record elements have types this code cannot
  // name, so they need the accessors.
  if (f.list) {
    n = f.list->size(p);
  } else {
    switch (f.kind) {
      case Kind::kFloat: n = VectorSize<float>(p), at = VectorAt<float>; break;
      case Kind::kInt32: n = VectorSize<int32_t>(p), at = VectorAt<int32_t>; break;
      case Kind::kInt64: n = VectorSize<int64_t>(p), at = VectorAt<int64_t>; break;
      case Kind::kUint32: n = VectorSize<uint32_t>(p), at = VectorAt<uint32_t>; break;
      case Kind::kUint64: n = VectorSize<uint64_t>(p), at = VectorAt<uint64_t>; break;
      case Kind::kString: n = VectorSize<std::string>(p), at = VectorAt<std::string>; break;
      case Kind::kBytes: n = VectorSize<std::vector<uint8_t>>(p), at = VectorAt<std::vector<uint8_t>>; break;
      default: return f.name + ": unexpected list";
    }
  }
  // Equal sizes are required before the loop, since `i` also indexes protoc's list.
  if (static_cast<int>(n) != m.GetReflection()->FieldSize(m, fd)) return f.name + ": list sizes differ";
  for (size_t i = 0; i < n; ++i) {
    const void* e = f.list ? f.list->at(p, i) : at(p, i);
    std::string d = ValueDiff(f, e, m, fd, static_cast<int>(i));
    // Positions count from 0 and the innermost comes first: "Children.Names: string differs at 1
    // at 0" is the second name of the first child.
    if (!d.empty()) return d + " at " + std::to_string(i);
  }
  return "";
}

// The address of the value itself, or null when it is absent. For a held record this is the
// `Message` base pointer, which is the type ValueDiff casts back to. Other fields yield `p`
// unchanged and so count as present.
const void* Present(const FieldInfo& f, const void* p) {
  if (f.kind == Kind::kMessage && (f.label == Label::kOptional || f.label == Label::kMember))
    return static_cast<const owned::Holder<codec::Message>*>(p)->base();
  if (f.kind == Kind::kCustom && f.label == Label::kOptional) return f.optional->get(p);
  return p;
}

std::string FieldDiff(const FieldInfo& f, const void* p, const pb::Message& m) {
  const pb::FieldDescriptor* fd = m.GetDescriptor()->FindFieldByNumber(f.number);
  if (!fd) return f.name + ": protoc has no field " + std::to_string(f.number);
  const pb::Reflection* r = m.GetReflection();
  if (f.label == Label::kRepeated) return ListDiff(f, p, m, fd);
  // A single field is compared without a presence check: protoc's getter gives the default for an
  // unset field, and an empty default message for an unset nested one, so our zero value matches
  // it.
  if (f.label == Label::kSingle) return ValueDiff(f, p, m, fd, -1);
  const void* v = Present(f, p);
  if (f.kind == Kind::kCustom) {  // protoc sees plain bytes: unset is empty
    std::string theirs = r->GetString(m, fd);
    if (!v) return theirs.empty() ? "" : f.name + ": set only in protoc";
    return ValueDiff(f, v, m, fd, -1);
  }
  if ((v != nullptr) != r->HasField(m, fd)) return f.name + ": presence differs";
  return v ? ValueDiff(f, v, m, fd, -1) : "";
}

}  // namespace

// Digits are taken in pairs and `high` holds the first of a pair, or -1 when none is waiting: "0D"
// gives 0 << 4 | 13 = 13. Either letter case works and spaces may stand anywhere. The text must
// otherwise be hex digits only, in an even number.
std::vector<uint8_t> Hex(std::string_view hex) {
  std::vector<uint8_t> out;
  int high = -1;
  for (char c : hex) {
    if (c == ' ') continue;
    int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

std::string ToHex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t x : bytes) {
    out += kDigits[x >> 4];
    out += kDigits[x & 15];
  }
  return out;
}

std::string Diff(const codec::Message& ours, const pb::Message& theirs) {
  const codec::MessageType& t = ours.Type();
  // Field numbers only correspond within one schema class, so the names are checked before any
  // field is looked up.
  if (theirs.GetDescriptor()->full_name() != t.full_name)
    return "classes differ: " + t.full_name + " and " + theirs.GetDescriptor()->full_name();
  for (const FieldInfo& f : t.fields) {
    const void* p = f.Get(ours);
    if (f.kind != Kind::kOneof) {
      std::string d = FieldDiff(f, p, theirs);
      if (!d.empty()) return d;
      continue;
    }
    // `which` counts from 1: the value 2 selects members[1]. Every other member is then taken as
    // absent, and protoc must report it unset too.
    int which = f.oneof->which(p);
    for (size_t i = 0; i < f.members.size(); ++i) {
      const FieldInfo& member = f.members[i];
      const pb::FieldDescriptor* fd = theirs.GetDescriptor()->FindFieldByNumber(member.number);
      if (!fd) return member.name + ": protoc has no member";
      const void* mp = which == static_cast<int>(i) + 1 ? member.access(const_cast<void*>(p)) : nullptr;
      // A selected member whose holder has no record counts as unset, the same as one not
      // selected.
      const void* v = mp ? Present(member, mp) : nullptr;
      if ((v != nullptr) != theirs.GetReflection()->HasField(theirs, fd)) return member.name + ": member differs";
      if (v) {
        std::string d = ValueDiff(member, v, theirs, fd, -1);
        if (!d.empty()) return d;
      }
    }
  }
  return "";
}

std::string RoundTrip(const codec::Message& ours, pb::Message& theirs) {
  std::vector<uint8_t> bytes = ours.Marshal();
  theirs.Clear();
  if (!theirs.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) return "protoc cannot parse our bytes";
  if (std::string d = Diff(ours, theirs); !d.empty()) return "protoc read other values: " + d;
  // The streams live in their own block because the string is grown ahead of the data; only their
  // destructors flush the output and trim `again` to its real length.
  std::string again;
  {
    pb::io::StringOutputStream out(&again);
    pb::io::CodedOutputStream coded(&out);
    // Protobuf's maps have no fixed iteration order. Deterministic output sorts the entries by
    // key, without which the byte comparison could fail by chance.
    coded.SetSerializationDeterministic(true);
    theirs.SerializeToCodedStream(&coded);
  }
  // Stricter than Diff: fields in another order or a zero value written out needlessly parse to
  // equal values but show up here.
  if (std::string(bytes.begin(), bytes.end()) != again) return "protoc re-encodes other bytes";
  // Unmarshal merges into what a record already holds, so decoding starts from a new one of the
  // same class.
  std::unique_ptr<codec::Message> back = ours.Type().make();
  if (errors::Error err = back->Unmarshal({reinterpret_cast<const uint8_t*>(again.data()), again.size()}))
    return "we cannot decode protoc's bytes: " + err.Text();
  if (!back->Equal(ours)) return "protoc's bytes decode to another record: " + back->String();
  return "";
}

}  // namespace vyn::prototest
