// JSON hooks of the identifier, key, prefix, data-rate and time types and of
// access keys, for nlohmann-json. Include this header wherever such a value
// goes through `nlohmann::json`.
//
// Every text-form type is written as a JSON string of its MarshalText and
// read through its UnmarshalText; null leaves the value as it is. A bad text
// throws `TextError` carrying exactly the type's own error text; callers
// catch `std::exception` at their edge, or use `FromJSON`, which does it:
//
//   AppEUI eui;
//   errors::Error err = FromJSON(nlohmann::json("70B3D57EF0000024"), eui);
#pragma once

#include <concepts>
#include <exception>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/types/access_key.h"
#include "utils/errors/errors.h"

namespace vyn::types {

// Thrown by the from_json hooks below; what() is the type's error text.
class TextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
concept TextValue = requires(T& t, const T& c) {
  { c.MarshalText() } -> std::convertible_to<std::string>;
  { t.UnmarshalText(std::string_view()) } -> std::same_as<errors::Error>;
};

template <class J, TextValue T>
void to_json(J& j, const T& value) {
  j = value.MarshalText();
}

template <class J, TextValue T>
void from_json(const J& j, T& value) {
  if (j.is_null()) return;
  if (!j.is_string()) throw TextError("json: cannot unmarshal " + std::string(j.type_name()) +
                                      " into a text value");
  if (errors::Error err = value.UnmarshalText(j.template get_ref<const std::string&>())) {
    throw TextError(err.Text());
  }
}

template <class J>
void to_json(J& j, const Right& right) {
  j = right.String();
}
template <class J>
void from_json(const J& j, Right& right) {
  right = Right(j.template get<std::string>());
}

// {"name", "key", "rights"} in this order; no rights are written as null.
template <class J>
void to_json(J& j, const AccessKey& key) {
  j = J::object();
  j["name"] = key.Name;
  j["key"] = key.Key;
  j["rights"] = nullptr;
  if (!key.Rights.empty()) j["rights"] = key.Rights;
}
// Missing keys and null leave the fields empty.
template <class J>
void from_json(const J& j, AccessKey& key) {
  key = AccessKey{};
  if (j.is_null()) return;
  if (!j.is_object()) {
    throw TextError("json: cannot unmarshal " + std::string(j.type_name()) + " into AccessKey");
  }
  if (auto it = j.find("name"); it != j.end() && !it->is_null()) key.Name = it->template get<std::string>();
  if (auto it = j.find("key"); it != j.end() && !it->is_null()) key.Key = it->template get<std::string>();
  if (auto it = j.find("rights"); it != j.end() && !it->is_null()) {
    key.Rights = it->template get<std::vector<Right>>();
  }
}

// Reads `j` into `out` (null leaves a text value as it is); any failure comes back as an error with the text of
// the failing hook or of the JSON library.
template <class T, class J>
errors::Error FromJSON(const J& j, T& out) {
  try {
    j.get_to(out);
    return {};
  } catch (const std::exception& e) {
    return errors::New(e.what());
  }
}

}  // namespace vyn::types
