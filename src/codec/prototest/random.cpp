// Random records for the differential check: every field kind filled from
// the table, with the values where encoders tend to differ (zero, -0, the
// largest numbers, negative numbers, empty texts and records).
#include <cstring>
#include <limits>
#include <map>

#include "codec/fields.h"
#include "codec/prototest/differential.h"

namespace vyn::prototest {
namespace {

using codec::FieldInfo;
using codec::Kind;
using codec::Label;

// The record given to Randomize is at depth 0. At depth 3 lists of records, nullable records and
// by-value records stay empty, which ends the recursion for a type that lists itself, as Sample
// does in Children.
constexpr int kMaxDepth = 3;

void Fill(codec::Message& m, std::mt19937_64& rng, int depth);

// The remainder lies in 0 to 99, so 0 percent never holds and 100 percent always does.
bool Chance(std::mt19937_64& rng, int percent) { return static_cast<int>(rng() % 100) < percent; }

// One draw in four each: zero, a number below 300 (on both sides of the step from one varint byte
// to two at 128), all bits set (-1 once cast to a signed type), and a number of random bit length.
uint64_t Number(std::mt19937_64& rng) {
  switch (rng() % 4) {
    case 0: return 0;
    case 1: return rng() % 300;
    case 2: return ~0ull;
    // Unshifted, half of these would have the top bit set and take ten varint bytes; shifting by 0
    // to 63 brings in the shorter lengths.
    default: return rng() >> (rng() % 64);
  }
}

float Float(std::mt19937_64& rng) {
  static const float kValues[] = {0.0f, -0.0f, 1.0f, 0.5f, 1e6f, 1.5e-5f, -3.25f,
                                  std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                                  std::numeric_limits<float>::infinity()};
  if (Chance(rng, 60)) return kValues[rng() % std::size(kValues)];
  for (;;) {
    uint32_t bits = static_cast<uint32_t>(rng());
    float f;
    std::memcpy(&f, &bits, 4);
    if (f == f) return f;  // no NaN: it equals nothing, not even itself
  }
}

// Zero to eight characters from ' ' (32) to '~' (32 + 94 = 126).
std::string Text(std::mt19937_64& rng) {
  std::string s(rng() % 9, 'a');
  for (char& c : s) c = static_cast<char>(' ' + rng() % 95);
  return s;
}

std::vector<uint8_t> Raw(std::mt19937_64& rng) {
  std::vector<uint8_t> b(rng() % 9);
  for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Sets the scalar, text or bytes value at `p`.
void Scalar(const FieldInfo& f, void* p, std::mt19937_64& rng) {
  uint64_t n = Number(rng);
  bool negative = Chance(rng, 30);
  switch (f.kind) {
    case Kind::kFloat: *static_cast<float*>(p) = Float(rng); break;
    case Kind::kInt32: *static_cast<int32_t*>(p) = static_cast<int32_t>(negative ? -static_cast<int64_t>(n) : n); break;
    // The subtraction is unsigned and wraps, so it is defined for every n; n = 5 gives -5.
    case Kind::kInt64: *static_cast<int64_t*>(p) = static_cast<int64_t>(negative ? 0 - n : n); break;
    case Kind::kUint32: *static_cast<uint32_t*>(p) = static_cast<uint32_t>(n); break;
    case Kind::kUint64: *static_cast<uint64_t*>(p) = n; break;
    case Kind::kBool: *static_cast<bool*>(p) = n & 1; break;
    case Kind::kEnum: {
      const auto& values = f.enumeration().values;
      // One time in ten, or when the enum lists no values, the number is arbitrary and may have no
      // name, so that unnamed values make the round trip too.
      int32_t v = values.empty() || Chance(rng, 10) ? static_cast<int32_t>(n) : values[rng() % values.size()].first;
      // `p` addresses an enum class object, not an int32_t, so the four bytes are copied rather
      // than stored through a cast pointer.
      std::memcpy(p, &v, 4);
      break;
    }
    case Kind::kString: *static_cast<std::string*>(p) = Text(rng); break;
    case Kind::kBytes: *static_cast<std::vector<uint8_t>*>(p) = Raw(rng); break;
    default: break;
  }
}

void Custom(const FieldInfo& f, void* p, std::mt19937_64& rng) {
  // The type itself reports how many bytes it takes. One time in five they stay zero.
  std::vector<uint8_t> b(f.custom->size(p));
  if (Chance(rng, 80))
    for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
  f.custom->unmarshal(p, b).Ignore();
}

// V must be the C++ type that Scalar writes for f.kind, since Scalar casts the untyped pointer by
// kind alone. Adds zero to three elements.
template <class V>
void AppendScalars(const FieldInfo& f, void* p, std::mt19937_64& rng) {
  auto& list = *static_cast<std::vector<V>*>(p);
  for (size_t i = rng() % 4; i > 0; --i) Scalar(f, &list.emplace_back(), rng);
}

void Repeated(const FieldInfo& f, void* p, std::mt19937_64& rng, int depth) {
  if (f.kind == Kind::kMap) {
    auto& map = *static_cast<std::map<std::string, std::string>*>(p);
    // A key drawn twice overwrites the earlier entry, so the map may end up with fewer entries
    // than draws.
    for (size_t i = rng() % 4; i > 0; --i) map[Text(rng)] = Text(rng);
    return;
  }
  if (f.list) {
    // Only lists of records stop at the limit; custom values do not nest.
    if (f.kind == Kind::kMessage && depth >= kMaxDepth) return;
    for (size_t i = rng() % 3; i > 0; --i) {
      // The element is filled before the next append, because a growing list may move its elements
      // and leave `e` dangling.
      void* e = f.list->append(p);
      if (f.kind == Kind::kMessage) Fill(*static_cast<codec::Message*>(e), rng, depth + 1);
      else Custom(f, e, rng);
    }
    return;
  }
  switch (f.kind) {
    case Kind::kFloat: return AppendScalars<float>(f, p, rng);
    case Kind::kInt32: return AppendScalars<int32_t>(f, p, rng);
    case Kind::kInt64: return AppendScalars<int64_t>(f, p, rng);
    case Kind::kUint32: return AppendScalars<uint32_t>(f, p, rng);
    case Kind::kUint64: return AppendScalars<uint64_t>(f, p, rng);
    case Kind::kString: return AppendScalars<std::string>(f, p, rng);
    case Kind::kBytes: return AppendScalars<std::vector<uint8_t>>(f, p, rng);
    default: return;
  }
}

// Fills the value of a single, optional or member field at `p`.
void Value(const FieldInfo& f, void* p, std::mt19937_64& rng, int depth) {
  if (f.kind == Kind::kMessage) {
    // No depth check is needed here: Fill skips by-value records at the limit.
    if (f.label == Label::kSingle) return Fill(*static_cast<codec::Message*>(p), rng, depth + 1);
    // A oneof member always holds its record: one without encodes as an
    // unset oneof, which is a rule of its own, tested apart.
    auto* holder = static_cast<owned::Holder<codec::Message>*>(p);
    // A member is filled at any depth, without a draw; a nullable record only above the limit, and
    // then 70 times in 100.
    if (f.label == Label::kMember || (depth < kMaxDepth && Chance(rng, 70)))
      Fill(*holder->Ensure(f.Nested()), rng, depth + 1);
    return;
  }
  if (f.kind == Kind::kCustom) {
    if (f.label != Label::kOptional) return Custom(f, p, rng);
    // Unset four times in ten. A value that is set may still be all zero bytes, which must stay
    // distinct from unset.
    if (Chance(rng, 60)) Custom(f, f.optional->emplace(p), rng);
    return;
  }
  Scalar(f, p, rng);
}

void Fill(codec::Message& m, std::mt19937_64& rng, int depth) {
  for (const FieldInfo& f : m.Type().fields) {
    void* p = f.Get(m);
    if (f.kind == Kind::kOneof) {
      // 0 leaves the oneof unset and 1 to size() picks a member, all equally likely: with two
      // members, each of the three outcomes has one chance in three.
      size_t pick = rng() % (f.members.size() + 1);
      if (pick > 0) Value(f.members[pick - 1], f.members[pick - 1].emplace(p), rng, depth);
    } else if (f.label == Label::kRepeated) {
      Repeated(f, p, rng, depth);
    } else if (depth >= kMaxDepth && f.kind == Kind::kMessage && f.label == Label::kSingle) {
      continue;  // by-value records stay empty at the bottom
    } else {
      Value(f, p, rng, depth);
    }
  }
}

}  // namespace

// Expects a fresh record: nothing is cleared first, so lists would grow and optional values that
// are not drawn would keep their old content. The same generator state gives the same record
// again.
void Randomize(codec::Message& m, std::mt19937_64& rng) { Fill(m, rng, 0); }

}  // namespace vyn::prototest
