// The identifier check that commands apply to the application, device,
// gateway and service IDs they are given, and the validation helpers that
// the network message classes use for their sub-records.
//
//   NotEmptyAndValidID("", "Device ID").Text()
//       == "Device ID not valid: can not be empty"
//   NotNilAndValid(msg.gateway_metadata, "GatewayMetadata")
//       // absent: "GatewayMetadata not valid: can not be empty"
//       // invalid: "Invalid GatewayMetadata: <its own error>"
//
// An ID is 2 to 36 lower-case letters and digits, each after the first
// optionally preceded by one "-" or "_". The check is a hand-written scan
// (the language's regular expressions backtrack), so a long or hostile ID
// costs linear time.
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "utils/errors/errors.h"

namespace vyn::api {

// A message with validation rules.
class Validator {
 public:
  virtual ~Validator() = default;
  // No error when the message passes, else its first failure.
  virtual errors::Error Validate() const = 0;
};

// True when the whole text matches ^[0-9a-z](?:[_-]?[0-9a-z]){1,35}$.
bool ValidID(std::string_view id);

// No error for a valid ID; an empty one gives the invalid-argument error
// (argument, "can not be empty"), any other invalid one (argument, "has
// wrong format. IDs can contain lowercase letters, numbers, dashes and
// underscores and should have a maximum length of 36").
errors::Error NotEmptyAndValidID(std::string_view id, std::string_view argument);

template <class T>
concept Validatable = requires(const T& t) {
  { t.Validate() } -> std::convertible_to<errors::Error>;
};

// The value's own Validate result when it has one; otherwise no error.
template <class T>
errors::Error Validate(const T& value) {
  if constexpr (Validatable<T>) {
    return value.Validate();
  } else {
    return {};
  }
}

namespace internal {
// A holder that may be absent: a pointer, shared_ptr, unique_ptr, optional or
// the codec's Owned record. Anything that tests as a bool and dereferences.
template <class T>
concept Reference = requires(const T& t) {
  static_cast<bool>(t);
  *t;
};

errors::Error Empty(std::string_view argument);
errors::Error Invalid(const errors::Error& err, std::string_view argument);
}  // namespace internal

// Checks a sub-record held inline or through an optional reference (a
// pointer, shared_ptr, unique_ptr, optional or codec::Owned): an absent one gives
// (argument, "can not be empty"); a present one whose Validate fails gives
// that error wrapped as "Invalid <argument>: <text>", the failure staying
// its cause; otherwise no error. A list that exists but is empty is present.
template <class T>
errors::Error NotNilAndValid(const T& value, std::string_view argument) {
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return internal::Empty(argument);
  } else if constexpr (internal::Reference<T>) {
    if (!value) return internal::Empty(argument);
    return internal::Invalid(Validate(*value), argument);
  } else {
    return internal::Invalid(Validate(value), argument);
  }
}

}  // namespace vyn::api
