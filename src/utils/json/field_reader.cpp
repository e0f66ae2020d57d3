/*
 * Turns a JSON value that does not fit its target into an error, and reads strings, booleans and
 * raw values. String and Bool let Null take a null first, then check the kind before reading, and
 * leave a wrong kind to Mismatch, which consumes the value as it builds the error. Bad JSON text
 * is not returned from here: it stays in the reader, so a caller must check `failed()` as well as
 * the result.
 */
#include "utils/json/field_reader.h"

#include <algorithm>

namespace vyn::json {

errors::Error TypeError(Kind kind, std::string_view key, std::string_view want) {
  const std::string shown(KindName(kind));
  if (key.empty()) return errors::New("json: cannot unmarshal " + shown + " into value of type " + std::string(want));
  return errors::New("json: cannot unmarshal " + shown + " into field \"" + std::string(key) + "\" of type " +
                     std::string(want));
}

bool FieldReader::Null() {
  if (in_.Peek() != Kind::kNull) return false;
  in_.ReadNull();
  return true;
}

errors::Error FieldReader::Worded(std::string_view key, Kind kind, const std::string& number,
                                  std::string_view want) const {
  if (record_.empty()) return TypeError(kind, key, want);
  const std::string shown = kind == Kind::kNumber ? "number " + number : std::string(TypeName(kind));
  return errors::New("json: cannot unmarshal " + shown + " into field " + std::string(record_) + "." +
                     std::string(key));
}

// The kind is peeked before the value is consumed, since afterwards the reader has moved on. A
// number is read rather than skipped so that its text can appear in the message.
errors::Error FieldReader::Mismatch(std::string_view key, std::string_view want) {
  const Kind kind = in_.Peek();
  if (kind == Kind::kNumber) return Mismatch(key, in_.ReadNumber(), want);
  in_.Skip();
  return Worded(key, kind, "", want);
}

errors::Error FieldReader::Mismatch(std::string_view key, const Number& n, std::string_view want) {
  return Worded(key, Kind::kNumber, record_.empty() ? "" : n.Text(), want);
}

errors::Error FieldReader::NotObject() {
  const Kind kind = in_.Peek();
  in_.Skip();
  if (record_.empty()) return TypeError(kind, "", "object");
  return errors::New("json: cannot unmarshal " + std::string(TypeName(kind)) + " into " + std::string(record_));
}

errors::Error FieldReader::String(std::string_view key, std::string& out) {
  if (Null()) return {};
  if (in_.Peek() != Kind::kString) return Mismatch(key, "string");
  in_.ReadString(out);
  return {};
}

errors::Error FieldReader::Bool(std::string_view key, bool& out) {
  if (Null()) return {};
  if (in_.Peek() != Kind::kBool) return Mismatch(key, "bool");
  out = in_.ReadBool();
  return {};
}

errors::Error FieldReader::Raw(std::string_view, nlohmann::json& out) {
  if (Null()) return {};
  const std::string_view text = in_.SkipValue();
  // No error is returned for broken text; the failure already sits in the reader.
  if (in_.failed()) return {};
  try {
    out = nlohmann::json::parse(text);
  } catch (const std::exception&) {
    // The reader took what the library refuses: the text is bad.
    in_.Fail();
  }
  return {};
}

void FieldReader::Keep(std::vector<std::pair<std::string, errors::Error>>& failed, const std::string& name,
                       errors::Error err) {
  // Runs for successes too: with "a" failed and then read well, the old error goes and nothing
  // replaces it.
  std::erase_if(failed, [&](const auto& entry) { return entry.first == name; });
  if (err) failed.emplace_back(name, std::move(err));
}

// Keep leaves at most one entry per name, so the least is unambiguous.
errors::Error FieldReader::Least(const std::vector<std::pair<std::string, errors::Error>>& failed) {
  if (failed.empty()) return {};
  return std::min_element(failed.begin(), failed.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; })
      ->second;
}

}  // namespace vyn::json
