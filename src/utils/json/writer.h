// The ordered JSON writer behind every request body, stored token and
// application record: keys in the order the caller writes them (the order
// the record declares its fields), compact output, texts escaped as
// `Quote` describes and numbers in their shortest form (`Number`). A general
// JSON library sorts or reorders keys and escapes differently, so documents
// whose exact bytes matter are written through this writer:
//
//   json::Writer w;
//   w.BeginObject();
//   w.Key("frequency"); w.Float32(868.1f);
//   w.Key("euis");      w.Null();
//   w.EndObject();
//   w.Text() == R"({"frequency":868.1,"euis":null})"
//
// NaN and infinities cannot be written: they are written as null and the
// first one sets `error()` ("json: unsupported value: NaN").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "utils/errors/errors.h"
#include "utils/json/quote.h"

namespace vyn::json {

// A key known when the program is built, quoted then: writing it costs one
// copy and no escaping. Only keys that need no escape compile.
//
//   w.Key(json::Name("dev_eui"));
class Name {
 public:
  template <size_t N>
  explicit consteval Name(const char (&key)[N]) : size_(N + 2) {  // the quotes and ":" beside the N - 1 characters
    static_assert(N + 2 <= sizeof text_, "key too long for a Name");
    text_[0] = '"';
    for (size_t i = 0; i + 1 < N; ++i) {
      const char c = key[i];
      if (c < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c == 0x7F) {
        throw "a key that needs escaping cannot be a Name";
      }
      text_[i + 1] = c;
    }
    text_[N] = '"';
    text_[N + 1] = ':';
  }
  // The key quoted and followed by ":".
  std::string_view Quoted() const { return {text_, size_}; }

 private:
  char text_[48] = {};
  size_t size_;
};

class Writer {
 public:
  explicit Writer(ControlEscapes controls = ControlEscapes::kUnicode) : controls_(controls) {}
  // Writes on at the end of `out` (which must outlive the writer) rather
  // than into a text of its own: for callers that gather many documents in
  // one buffer.
  Writer(std::string& out, ControlEscapes controls) : controls_(controls), out_(&out) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The key of the next member; must be inside an object.
  void Key(std::string_view key);
  void Key(const Name& key);

  void String(std::string_view s);
  void Bool(bool v);
  void Null();
  void Int(int64_t v);
  void Uint(uint64_t v);
  void Float32(float v);
  void Float64(double v);
  void Double(double v) { Float64(v); }
  // Standard Base64 with padding.
  void Bytes(std::span<const uint8_t> data);
  // Any parsed JSON value: objects with their keys in ascending order,
  // numbers that were floats in the float64 form.
  void Value(const nlohmann::json& v);

  // A key and its value in one step.
  void StringMember(std::string_view key, std::string_view s);
  void BoolMember(std::string_view key, bool v);
  void IntMember(std::string_view key, int64_t v);
  void DoubleMember(std::string_view key, double v);
  // A text member that is left out when the text is empty.
  void OptionalStringMember(std::string_view key, std::string_view s);
  // A list of texts; an absent list is written as null.
  void StringList(const std::optional<std::vector<std::string>>& list);

  // The text written so far (with a text given, all of that text).
  const std::string& Text() const { return *out_; }
  const std::string& str() const { return *out_; }
  // Appends the final line feed and returns the whole text.
  std::string Finish();
  // The first value that could not be written, or no error.
  const errors::Error& error() const { return error_; }

 private:
  void Separate();
  void Float(double v, bool is32);

  ControlEscapes controls_;
  std::string own_;
  std::string* out_ = &own_;
  // Per open container: whether a value was already written in it (a text,
  // so that the few levels of a record need no allocation).
  std::string has_value_;
  bool after_key_ = false;
  errors::Error error_;
};

}  // namespace vyn::json
