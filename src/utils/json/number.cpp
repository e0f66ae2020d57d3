#include "utils/json/number.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace vyn::json {
namespace {

// The shortest digits of `v` in the form "-1.2345e-07", with "e-07" written
// "e-7".
std::string ShortestScientific(double v, Width width) {
  char buffer[64];
  auto style = std::chars_format::scientific;
  auto result = width == Width::kFloat32
                    ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v), style)
                    : std::to_chars(buffer, buffer + sizeof buffer, v, style);
  std::string text(buffer, result.ptr);
  size_t n = text.size();
  if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') text.erase(n - 2, 1);
  return text;
}

// The same digits as a plain decimal: "1e+20" -> "100000000000000000000",
// "-1e-6" -> "-0.000001". (A fixed conversion of the float itself would
// print every digit of its binary value instead of the shortest ones.)
std::string FixedFromScientific(std::string_view text) {
  std::string sign;
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.remove_prefix(1);
  }
  size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  // The decimal point stands after digit number exponent + 1.
  int point = exponent + 1;
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  }
  return sign + out;
}

}  // namespace

std::optional<std::string> Number(double v, Width width) {
  if (!std::isfinite(v)) return std::nullopt;
  const double magnitude = std::fabs(v);
  const bool exponent =
      width == Width::kFloat32
          ? magnitude != 0 && (static_cast<float>(magnitude) < 1e-6f || static_cast<float>(magnitude) >= 1e21f)
          : magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
  std::string text = ShortestScientific(v, width);
  return exponent ? text : FixedFromScientific(text);
}

std::string NonFiniteName(double v) {
  if (std::isnan(v)) return "NaN";
  return v < 0 ? "-Inf" : "+Inf";
}

}  // namespace vyn::json
