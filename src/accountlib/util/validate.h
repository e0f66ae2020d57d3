// The check of request bodies before anything is sent. The only rule the
// account client declares is "required": a field fails when it holds its
// zero value. A record takes part by having a function found for it
//
//   Error Validate(const createComponentReq& r) {
//     return RequireFields({{"ID", r.ID.empty()}});
//   }
//
// and records without one are always valid. Lists are checked element by
// element ("In slice at index %v: %s"), references through what they hold.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/format/format.h"
#include "utils/errors/errors.h"

namespace vyn::accountutil {

// The error for the fields whose flag says "zero value": each as
// "<name>: non zero value required", sorted and joined with ";"; no error
// when no field is zero.
errors::Error RequireFields(const std::vector<std::pair<std::string, bool>>& fields);

template <class T>
errors::Error ValidateValue(const T& value);

template <class T>
errors::Error ValidateValue(const std::vector<T>& list) {
  for (size_t i = 0; i < list.size(); i++) {
    if (errors::Error err = ValidateValue(list[i])) {
      return errors::New(format::Sprintf("In slice at index %v: %s", i, err.Text()));
    }
  }
  return errors::Error();
}

template <class T>
errors::Error ValidateValue(const std::shared_ptr<T>& ref) {
  return ref ? ValidateValue(*ref) : errors::Error();
}

template <class T>
errors::Error ValidateValue(const std::optional<T>& ref) {
  return ref ? ValidateValue(*ref) : errors::Error();
}

template <class T>
errors::Error ValidateValue(const T& value) {
  if constexpr (requires { Validate(value); }) {
    return Validate(value);
  } else {
    return errors::Error();
  }
}

}  // namespace vyn::accountutil
