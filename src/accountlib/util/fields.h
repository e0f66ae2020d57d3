// The value kinds of the account server's records, for the field-table
// walker of utils/json (fields.h there): each record lists its JSON keys once,
// in order, with the rule for leaving a member out, and the one table drives
// both reading the server's answers and writing request bodies and stored
// tokens.
//
//   template <class V, class R>
//     requires accountutil::FieldsOf<R, Name>
//   void VisitFields(V& visit, R& r) {
//     visit("first", r.First, Omit::kNever);
//     visit("last", r.Last, Omit::kNever);
//   }
//
// With that beside the record, `DecodeText(text, name)` and
// `WriteJSON(writer, name)` work, and so do lists and maps of names.
//
// Reading: unknown keys are ignored, a missing key or a null leaves the field
// as it was, a value of the wrong kind is an error naming the key ("json:
// cannot unmarshal number into field "id" of type string"; inside lists and
// maps, and for nested records, without a key: "... into value of type
// object"); times are RFC 3339 texts (the empty text is the zero time). Text
// is read as its first JSON value (what follows it is ignored), worded as
// the network's stream decoders word bad text ("EOF", "unexpected EOF").
// Writing: keys in table order, texts of identifiers and rights, times in
// RFC 3339 in the local zone, absent lists as null.
//
// Types of other folders take part by a function found beside them:
//   errors::Error Decode(json::FieldReader& r, T& out, std::string_view key);
// (reads one value; see json::FieldReader) and a `String()` for writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "accountlib/util/time.h"
#include "utils/errors/result.h"
#include "utils/json/fields.h"

namespace vyn::accountutil {

using JSON = nlohmann::json;
using json::FieldsOf;
using json::Omit;

template <class R>
concept HasFieldTable = json::HasFields<R>;

// A list member read and checked element by element exactly as a
// std::vector<T> is (the same errors for the same text), of which only the
// number of elements is kept: for listings that show how many there are.
// The elements are read into one value in turn, so T's reads must not
// depend on what the value held before (none of the records' do).
template <class T>
struct Counted {
  using value_type = T;
  size_t size = 0;
};

template <class T>
struct IsCounted : std::false_type {};
template <class T>
struct IsCounted<Counted<T>> : std::true_type {};

// The hooks of the walker for the account records.
struct Kinds {
  template <class T>
  static void Write(json::Writer& w, const T& v) {
    if constexpr (std::is_same_v<T, time::Instant>) {
      w.String(FormatRFC3339NanoLocal(v));
    } else if constexpr (requires { v.String(); } && !json::HasFields<T>) {
      // Identifiers and rights: their text form.
      w.String(v.String());
    } else {
      json::WriteCommon<Kinds>(w, v);
    }
  }

  template <class T>
  static errors::Error Read(json::FieldReader& r, T& v, std::string_view key) {
    if constexpr (std::is_same_v<T, std::string>) {
      return r.String(key, v);
    } else if constexpr (std::is_same_v<T, bool>) {
      return r.Bool(key, v);
    } else if constexpr (std::is_same_v<T, int64_t>) {
      return r.Integer(key, v);
    } else if constexpr (std::is_same_v<T, uint64_t>) {
      return Unsigned(r, key, v);
    } else if constexpr (std::is_same_v<T, double>) {
      return Double(r, key, v);
    } else if constexpr (std::is_same_v<T, time::Instant>) {
      return Time(r, key, v);
    } else if constexpr (std::is_same_v<T, JSON>) {
      return r.Raw(key, v);
    } else if constexpr (json::IsShared<T>::value) {
      // Read into the record already held, if any; absent until read.
      if (r.Null()) return {};
      auto value = v ? v : std::make_shared<typename T::element_type>();
      errors::Error err = Read(r, *value, {});
      if (!err) v = std::move(value);
      return err;
    } else if constexpr (json::IsOptional<T>::value) {
      // Set only when present and read without error.
      if (r.Null()) return {};
      typename T::value_type value{};
      errors::Error err = Read(r, value, key);
      if (!err) v = std::move(value);
      return err;
    } else if constexpr (json::IsList<T>::value || IsCounted<T>::value) {
      if (r.Null()) return {};
      if (r.Peek() != json::Kind::kArray) return r.Mismatch({}, "array");
      if constexpr (IsCounted<T>::value) {
        typename T::value_type item{};
        size_t size = 0;
        errors::Error err = r.Elements([&] {
          size++;
          return Read(r, item, {});
        });
        if (!err) v.size = size;
        return err;
      } else {
        T list;
        errors::Error err = r.Elements([&] { return Read(r, list.emplace_back(), {}); });
        if (!err) v = std::move(list);
        return err;
      }
    } else if constexpr (json::IsMap<T>::value) {
      if (r.Null()) return {};
      if (r.Peek() != json::Kind::kObject) return r.Mismatch({}, "object");
      T map;
      errors::Error err = r.Entries([&](const std::string& name) {
        auto& item = map[name];
        item = {};
        return Read(r, item, {});
      });
      if (!err) v = std::move(map);
      return err;
    } else if constexpr (json::HasFields<T>) {
      return json::ReadRecord<Kinds>(r, v);
    } else {
      return Decode(r, v, key);
    }
  }

 private:
  static errors::Error Unsigned(json::FieldReader& r, std::string_view key, uint64_t& v);
  static errors::Error Double(json::FieldReader& r, std::string_view key, double& v);
  static errors::Error Time(json::FieldReader& r, std::string_view key, time::Instant& v);
};

// Reads the first JSON value of `text` into `out` (see above). An empty or
// blank text fails with the end-of-stream error "EOF"; a cut-off value with
// "unexpected EOF".
template <class T>
errors::Error DecodeText(std::string_view text, T& out) {
  return json::DecodeText<Kinds>(text, out, json::Syntax::kFirstValue);
}

// Reads the JSON array of `text` as `DecodeText` reads a list of T, handing
// each element to `each` as soon as it is read instead of keeping the list.
// The error is the one the list would give; `each` has then been called
// for the elements before it only.
template <class T, class F>
errors::Error DecodeEach(std::string_view text, F&& each) {
  json::Reader in(text, json::Syntax::kFirstValue);
  json::FieldReader r(in);
  errors::Error err;
  if (!r.Null()) {
    if (r.Peek() != json::Kind::kArray) {
      err = r.Mismatch({}, "array");
    } else {
      err = r.Elements([&] {
        // A long answer is read once, from memory rather than the caches:
        // the bytes of the next elements are asked for ahead.
        const size_t ahead = in.position() + 512;
        for (size_t at = ahead; at < ahead + 512 && at < text.size(); at += 64) __builtin_prefetch(text.data() + at);
        T item{};
        errors::Error item_err = Kinds::Read(r, item, {});
        if (!item_err) each(std::move(item));
        return item_err;
      });
    }
  }
  in.End();
  if (in.failed()) return in.SyntaxError();
  return err;
}

// Writes a record (or list or map of them) through `w`.
template <class T>
void WriteJSON(json::Writer& w, const T& value) {
  Kinds::Write(w, value);
}

}  // namespace vyn::accountutil
