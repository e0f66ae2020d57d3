// `Result<T>`: a value or an error, returned by functions that produce
// something and can fail.
//
//   Result<DevEUI> eui = types::ParseDevEUI(text);
//   if (!eui.ok()) return eui.error();
//   Use(*eui);
#pragma once

#include <optional>
#include <utility>

#include "utils/errors/errors.h"

namespace vyn {

using errors::Error;

namespace internal {
// Reports the error on standard error and aborts: reading the value of a
// failed result is a fault in the caller, in every build.
[[noreturn]] void ValueOfFailedResult(const Error& err);
}  // namespace internal

template <class T>
class [[nodiscard]] Result {
 public:
  // NOLINTNEXTLINE(google-explicit-constructor): implicit by design.
  Result(T value) : value_(std::move(value)) {}
  // An error result; `err` must hold an error.
  // NOLINTNEXTLINE(google-explicit-constructor)
  Result(Error err) : error_(std::move(err)) {
    if (!error_) error_ = errors::New("internal: empty error in Result");
  }

  bool ok() const { return !error_; }
  const Error& error() const { return error_; }

  // The value; aborts the process with the error's text when there is none.
  T& value() & {
    Check();
    return *value_;
  }
  const T& value() const& {
    Check();
    return *value_;
  }
  T&& value() && {
    Check();
    return std::move(*value_);
  }
  T value_or(T other) const { return value_.has_value() ? *value_ : std::move(other); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  void Check() const {
    if (error_) internal::ValueOfFailedResult(error_);
  }

  std::optional<T> value_;
  Error error_;
};

}  // namespace vyn
