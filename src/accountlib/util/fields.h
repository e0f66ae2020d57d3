// The field tables of the account server's records: each record lists its
// JSON keys once, in order, with the rule for leaving a member out, and the
// one table drives both reading the server's answers and writing request
// bodies and stored tokens.
//
//   template <class V, class R>
//     requires accountutil::FieldsOf<R, Name>
//   void VisitFields(V& visit, R& r) {
//     visit("first", r.First, Omit::kNever);
//     visit("last", r.Last, Omit::kNever);
//   }
//
// With that beside the record, `Decode(json, name)` and
// `WriteJSON(writer, name)` work, and so do lists of names. Reading follows
// the reader's rules (json_reader.h); writing the writer's (keys in table
// order, texts of identifiers and rights, times in RFC 3339 in the local
// zone, absent lists as null).
#pragma once

#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "accountlib/util/json_reader.h"
#include "accountlib/util/json_writer.h"
#include "accountlib/util/time.h"
#include "utils/json/member_kinds.h"

namespace vyn::accountutil {

enum class Omit {
  kNever,  // always written; an absent optional value as null
  kEmpty,  // left out when the text or map is empty or the value absent
};

// `R` is `Record`, const or not: the same table serves both directions.
template <class R, class Record>
concept FieldsOf = std::same_as<std::remove_const_t<R>, Record>;

namespace internal {

using json::IsList;
using json::IsMap;
using json::IsOptional;
using json::IsShared;

class FieldDecoder {
 public:
  explicit FieldDecoder(FieldReader& r) : r_(r) {}

  template <class T>
  void operator()(const char* key, T& v, Omit omit) {
    if constexpr (std::is_same_v<T, std::string>) {
      r_.String(key, v);
    } else if constexpr (std::is_same_v<T, bool>) {
      r_.Bool(key, v);
    } else if constexpr (std::is_same_v<T, int64_t>) {
      r_.Int(key, v);
    } else if constexpr (std::is_same_v<T, uint64_t>) {
      r_.Uint(key, v);
    } else if constexpr (std::is_same_v<T, double>) {
      r_.Double(key, v);
    } else if constexpr (std::is_same_v<T, time::Instant>) {
      r_.Time(key, v);
    } else if constexpr (std::is_same_v<T, JSON>) {
      r_.Raw(key, v);
    } else if constexpr (IsShared<T>::value) {
      r_.Pointer(key, v);
    } else if constexpr (IsList<T>::value) {
      r_.List(key, v);
    } else if constexpr (IsOptional<T>::value) {
      // Set only when present and read without error.
      JSON raw;
      r_.Raw(key, raw);
      if (raw.is_null()) return;
      typename T::value_type value{};
      (*this)(key, value, omit);
      if (!r_.error()) v = std::move(value);
    } else {
      r_.Object(key, v);
    }
  }

 private:
  FieldReader& r_;
};

class FieldEncoder {
 public:
  explicit FieldEncoder(json::Writer& w) : w_(w) {}

  template <class T>
  void operator()(const char* key, const T& v, Omit omit) {
    if (omit == Omit::kEmpty && IsEmpty(v)) return;
    w_.Key(key);
    Value(v);
  }

 private:
  template <class T>
  static bool IsEmpty(const T& v) {
    if constexpr (IsOptional<T>::value || IsShared<T>::value) {
      return !v;
    } else if constexpr (std::is_same_v<T, std::string> || IsMap<T>::value) {
      return v.empty();
    } else {
      return false;
    }
  }

  template <class T>
  void Value(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
      w_.String(v);
    } else if constexpr (std::is_same_v<T, bool>) {
      w_.Bool(v);
    } else if constexpr (std::is_same_v<T, int64_t>) {
      w_.Int(v);
    } else if constexpr (std::is_same_v<T, uint64_t>) {
      w_.Uint(v);
    } else if constexpr (std::is_same_v<T, double>) {
      w_.Double(v);
    } else if constexpr (std::is_same_v<T, time::Instant>) {
      w_.String(FormatRFC3339NanoLocal(v));
    } else if constexpr (std::is_same_v<T, JSON>) {
      w_.Value(v);
    } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
      if (!v) return w_.Null();
      Value(*v);
    } else if constexpr (IsList<T>::value) {
      w_.BeginArray();
      for (const auto& item : v) Value(item);
      w_.EndArray();
    } else if constexpr (IsMap<T>::value) {
      w_.BeginObject();
      for (const auto& [name, item] : v) {
        w_.Key(name);
        Value(item);
      }
      w_.EndObject();
    } else if constexpr (HasFieldTable<T>) {
      WriteJSON(w_, v);
    } else {
      // Identifiers and rights: their text form.
      w_.String(v.String());
    }
  }

  json::Writer& w_;
};

}  // namespace internal

template <class R>
  requires HasFieldTable<R>
Error Decode(const JSON& j, R& out) {
  FieldReader r(j);
  internal::FieldDecoder visit(r);
  VisitFields(visit, out);
  return r.error();
}

template <class R>
  requires HasFieldTable<R>
void WriteJSON(json::Writer& w, const R& record) {
  w.BeginObject();
  internal::FieldEncoder visit(w);
  VisitFields(visit, record);
  w.EndObject();
}

}  // namespace vyn::accountutil
