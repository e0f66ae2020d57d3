// The one walker over the field tables of JSON records. A record lists its
// JSON keys once, in order, each with its omit rule, in a `VisitFields`
// beside it:
//
//   template <class V, class R>
//     requires json::FieldsOf<R, Name>
//   void VisitFields(V& visit, R& r) {
//     visit("first", r.First, json::Omit::kNever);
//     visit("last", r.Last, json::Omit::kEmpty);
//     visit.Embed(r.Location);   // an embedded record's keys stand here
//   }
//
// and the one table drives both directions: `WriteRecord` writes the keys in
// table order with the omit rules, `ReadRecord` fills the members as the
// reader meets the keys (unknown keys skipped, missing ones left alone). How
// a member's value is written and read is not the walker's business: each
// family of records brings its value kinds as `Kinds`, a type with
//
//   static void Write(json::Writer&, const T&);
//   static errors::Error Read(json::FieldReader&, T&, std::string_view key);
//
// for its member types (`WriteCommon` writes the kinds all families share).
// Reading keeps the errors a read of the whole parsed document would have
// given: the error of a record is that of its first member in table order
// that fails, and a key given twice is read as its last occurrence alone
// (the member starts again from its zero value).
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "utils/errors/errors.h"
#include "utils/json/field_reader.h"
#include "utils/json/member_kinds.h"
#include "utils/json/reader.h"
#include "utils/json/writer.h"

namespace vyn::json {

enum class Omit {
  kNever,        // always written; an absent optional or pointer as null
  kEmpty,        // left out when empty (see IsEmpty)
  kNullIfEmpty,  // always written; an empty value as null
};

// `R` is `Record`, const or not: the same table serves both directions.
template <class R, class Record>
concept FieldsOf = std::same_as<std::remove_const_t<R>, Record>;

namespace internal {
struct FieldProbe {
  template <class T>
  void operator()(std::string_view, T&, Omit) {}
  template <class R>
  void Embed(R&) {}
};
}  // namespace internal

// Records with a field table found beside them.
template <class R>
concept HasFields = requires(internal::FieldProbe& visit, R& record) { VisitFields(visit, record); };

// Empty for the omit rules: false, zero, a zero duration, the empty text,
// list or map, an absent optional or pointer, a null JSON value or an empty
// JSON object. Records and fixed-size values are never empty.
template <class T>
bool IsEmpty(const T& v) {
  if constexpr (std::is_arithmetic_v<T>) {
    return v == 0;
  } else if constexpr (requires { v.count(); typename T::period; }) {
    return v.count() == 0;
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return v.is_null() || (v.is_object() && v.empty());
  } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
    return !v;
  } else if constexpr (requires { v.empty(); }) {
    return v.empty();
  } else {
    return false;
  }
}

template <class Kinds, class R>
  requires HasFields<R>
void WriteRecord(Writer& w, const R& record);

// The kinds every family writes alike: texts, booleans, integers, floats
// (a float as float32), parsed JSON values, optional values and pointers
// (absent: null), lists, maps keyed by text and records with a table.
template <class Kinds, class T>
void WriteCommon(Writer& w, const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    w.String(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    w.Bool(v);
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    w.Uint(v);
  } else if constexpr (std::is_integral_v<T>) {
    w.Int(v);
  } else if constexpr (std::is_same_v<T, float>) {
    w.Float32(v);
  } else if constexpr (std::is_same_v<T, double>) {
    w.Double(v);
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    w.Value(v);
  } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
    if (!v) return w.Null();
    Kinds::Write(w, *v);
  } else if constexpr (IsList<T>::value) {
    w.BeginArray();
    for (const auto& item : v) Kinds::Write(w, item);
    w.EndArray();
  } else if constexpr (IsMap<T>::value) {
    w.BeginObject();
    for (const auto& [name, item] : v) {
      w.Key(name);
      Kinds::Write(w, item);
    }
    w.EndObject();
  } else {
    static_assert(HasFields<T>, "no JSON form for this member type");
    WriteRecord<Kinds>(w, v);
  }
}

namespace internal {

template <class Kinds>
class MemberWriter {
 public:
  explicit MemberWriter(Writer& w) : w_(w) {}

  template <class T>
  void operator()(std::string_view key, const T& value, Omit omit) {
    if (omit == Omit::kEmpty && IsEmpty(value)) return;
    w_.Key(key);
    if (omit == Omit::kNullIfEmpty && IsEmpty(value)) return w_.Null();
    Kinds::Write(w_, value);
  }
  template <class R>
  void Embed(const R& record) {
    VisitFields(*this, record);
  }

 private:
  Writer& w_;
};

// The failed members of one record by their place in the table; the first
// place is the record's error.
class MemberErrors {
 public:
  void Set(int place, errors::Error err) {
    if (err || !failed_.empty()) Keep(place, std::move(err));
  }
  errors::Error First() const;

 private:
  void Keep(int place, errors::Error err);
  std::vector<std::pair<int, errors::Error>> failed_;
};

// Keys are short: compared inline, first byte first.
inline bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

template <class Kinds>
class MemberReader {
 public:
  MemberReader(FieldReader& r, std::string_view key, uint64_t& seen, MemberErrors& errors)
      : r_(r), key_(key), seen_(seen), errors_(errors) {}

  template <class T>
  void operator()(std::string_view key, T& member, Omit) {
    const int place = place_++;
    if (found_ || !SameKey(key, key_)) return;
    found_ = true;
    const uint64_t bit = place < 64 ? uint64_t(1) << place : 0;
    if (seen_ & bit) member = T{};
    seen_ |= bit;
    errors_.Set(place, Kinds::Read(r_, member, key));
  }
  template <class R>
  void Embed(R& record) {
    VisitFields(*this, record);
  }
  bool found() const { return found_; }

 private:
  FieldReader& r_;
  std::string_view key_;  // the document's key; not looked at once found
  uint64_t& seen_;
  MemberErrors& errors_;
  int place_ = 0;
  bool found_ = false;
};

}  // namespace internal

// Writes `record` as an object: keys in table order, with the omit rules.
template <class Kinds, class R>
  requires HasFields<R>
void WriteRecord(Writer& w, const R& record) {
  w.BeginObject();
  internal::MemberWriter<Kinds> visit(w);
  VisitFields(visit, record);
  w.EndObject();
}

// Reads the object at the reader into `out`; null reads nothing. `name`
// names the record in mismatches (see FieldReader).
template <class Kinds, class R>
  requires HasFields<R>
errors::Error ReadRecord(FieldReader& r, R& out, std::string_view name = {}) {
  if (r.Null()) return {};
  FieldReader::RecordScope scope(r, name);
  if (r.Peek() != Kind::kObject) return r.NotObject();
  Reader& in = r.in();
  in.BeginObject();
  internal::MemberErrors errors;
  uint64_t seen = 0;
  std::string_view key;
  while (in.NextMember(key)) {
    internal::MemberReader<Kinds> member(r, key, seen, errors);
    VisitFields(member, out);
    if (!member.found()) in.Skip();
  }
  return errors.First();
}

// Reads `text` into `out` with `Kinds::Read`: the value's own error, or,
// before it, the error of bad JSON text (worded as `Syntax` says).
template <class Kinds, class T>
errors::Error DecodeText(std::string_view text, T& out, Syntax syntax) {
  Reader in(text, syntax);
  FieldReader r(in);
  errors::Error err = Kinds::Read(r, out, {});
  in.End();
  if (in.failed()) return in.SyntaxError();
  return err;
}

}  // namespace vyn::json
