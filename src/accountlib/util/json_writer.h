// The ordered JSON writer behind every request body and stored token.
//
// The account server and the files in the data directory expect exact bytes:
// keys in the order the record declares them, compact output, the
// characters <, > and & inside texts written as \u003c, \u003e and \u0026,
// U+2028 and U+2029 escaped, invalid UTF-8 replaced by U+FFFD, and numbers in
// their shortest form. A general JSON library sorts or reorders keys and
// escapes differently, so bodies are written through this small writer:
//
//   JSONWriter w;
//   w.BeginObject();
//   w.Key("id");   w.String("demo");
//   w.Key("euis"); w.Null();
//   w.EndObject();
//   w.Finish();   // {"id":"demo","euis":null} and one line feed
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vyn::accountutil {

class JSONWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The key of the next member; must be inside an object.
  void Key(std::string_view key);

  void String(std::string_view s);
  void Int(int64_t v);
  void Uint(uint64_t v);
  void Double(double v);
  void Bool(bool v);
  void Null();
  // Any JSON value, objects with their keys in ascending order.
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

  // The text written so far.
  const std::string& str() const { return out_; }
  // Appends the final line feed and returns the whole text.
  std::string Finish();

 private:
  void Separate();

  std::string out_;
  // Per open container: whether a value was already written in it.
  std::vector<bool> has_value_;
  bool after_key_ = false;
};

// `s` as a JSON string literal in the escaping described above.
std::string QuoteJSON(std::string_view s);
// `v` in the shortest text that reads back to the same float64, as JSON
// writes it (exponent form below 1e-6 and from 1e21 on).
std::string JSONNumber(double v);

}  // namespace vyn::accountutil
