// Assertions on errors for tests: on failure they print the error's text,
// which a bare ASSERT_FALSE(err) cannot.
//
//   ASSERT_OK(msg.Unmarshal(bytes));          // Error
//   EXPECT_OK(types::ParseDevEUI(text));      // Result<T>
//
// Only tests include this header (it needs GoogleTest).
#pragma once

#include <gtest/gtest.h>

#include "utils/errors/result.h"

namespace vyn::errors::internal {

inline ::testing::AssertionResult IsOk(const char* expression, const Error& err) {
  if (!err) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << expression << " failed: " << err.Text();
}

template <class T>
::testing::AssertionResult IsOk(const char* expression, const Result<T>& result) {
  return IsOk(expression, result.error());
}

}  // namespace vyn::errors::internal

#define EXPECT_OK(expression) EXPECT_PRED_FORMAT1(::vyn::errors::internal::IsOk, expression)
#define ASSERT_OK(expression) ASSERT_PRED_FORMAT1(::vyn::errors::internal::IsOk, expression)
