// JSON numbers in their shortest form: the fewest digits that read back to
// the same float of the value's width, as a plain decimal from 1e-6 up to
// 1e21 and with an exponent outside (1e-7, 1e+21), so that 868.1f prints as
// 868.1 and not as every digit of its binary value.
//
//   json::Number(52.5)                  == "52.5"
//   json::Number(868.1f, Width::kFloat32) == "868.1"
//
// NaN and the infinities have no JSON form.
#pragma once

#include <optional>
#include <string>

namespace vyn::json {

enum class Width { kFloat32, kFloat64 };

// The text of `v`, or nothing when `v` is NaN or infinite.
std::optional<std::string> Number(double v, Width width = Width::kFloat64);

// "NaN", "+Inf" or "-Inf": how errors name a value that has no JSON form.
std::string NonFiniteName(double v);

}  // namespace vyn::json
