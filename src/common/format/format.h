// printf-style formatting with the verbs the tool's messages use, and the one
// value renderer behind "%v" and behind the console handler's field values.
//
//   Sprintf("%s/%d", prefix, 32)          == "26000000/32"
//   Sprintf("%20s: %s\n", "AppID", id)    right-aligns the key in 20 columns
//   Sprintf("%v", std::vector<uint8_t>{1,2}) == "[1 2]"
//   Render(std::vector<uint8_t>{0xDE,0xAD}) == "DEAD"   (log field form)
//
// Verbs: %v %s %d %x %X %q %t %f %e %g %c %T and %%, with the flags "-", "+",
// " ", "0", "#", a width and a precision. A value that does not fit its verb
// prints as "%!d(string=...)", like the formatter of the language the
// system's texts come from.
//
// A type takes part by having a member `std::string String() const`; such a
// value prints through it for %v and %s.
#pragma once

#include <array>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "utils/errors/errors.h"

namespace vyn::format {

// A duration in the text form "26h3m5s", "1.5s", "2ms", "0s".
std::string DurationString(std::chrono::nanoseconds d);

// Shortest decimal text that reads back to the same float64 ("%v" of a
// float64): 868.1, 100000, 1e+06, 1.5e-05.
std::string FloatString(double v);
// The same for a float32 value: 868.1f prints "868.1".
std::string Float32String(float v);

template <class T>
concept HasString = requires(const T& t) {
  { t.String() } -> std::convertible_to<std::string>;
};

// One formatting argument. Constructed implicitly from the supported kinds.
class Arg {
 public:
  struct Nil {};
  struct Bytes {
    std::vector<uint8_t> data;
  };
  // A value shown through its own text form; `type_name` serves %T.
  struct Text {
    std::string text;
    std::string type_name;
  };
  struct Float32 {
    float v;
  };
  struct StringList {
    std::vector<std::string> items;
  };
  using Value = std::variant<Nil, bool, int64_t, uint64_t, double, Float32, std::string, Bytes,
                             errors::Error, std::chrono::nanoseconds, Text, StringList>;

  Arg(std::nullptr_t) : v_(Nil{}) {}
  Arg(bool b) : v_(b) {}
  template <std::signed_integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>)
  Arg(I i) : v_(static_cast<int64_t>(i)) {}
  template <std::unsigned_integral U>
    requires(!std::same_as<U, bool>)
  Arg(U u) : v_(static_cast<uint64_t>(u)) {}
  Arg(char c) : v_(static_cast<int64_t>(c)) {}
  Arg(double d) : v_(d) {}
  Arg(float f) : v_(Float32{f}) {}
  Arg(const char* s) : v_(s ? std::string(s) : std::string()) {}
  Arg(std::string s) : v_(std::move(s)) {}
  Arg(std::string_view s) : v_(std::string(s)) {}
  Arg(const std::vector<uint8_t>& b) : v_(Bytes{b}) {}
  Arg(std::span<const uint8_t> b) : v_(Bytes{{b.begin(), b.end()}}) {}
  template <size_t N>
  Arg(const std::array<uint8_t, N>& a) : v_(Bytes{{a.begin(), a.end()}}), fixed_array_(N) {}
  Arg(const std::vector<std::string>& l) : v_(StringList{l}) {}
  Arg(const errors::Error& e) : v_(e) {}
  template <class Rep, class Period>
  Arg(std::chrono::duration<Rep, Period> d)
      : v_(std::chrono::duration_cast<std::chrono::nanoseconds>(d)) {}
  template <HasString T>
  Arg(const T& t) : v_(Text{std::string(t.String()), ""}) {}
  template <HasString T>
  Arg(const std::shared_ptr<T>& p) : v_(p ? Value(Text{std::string(p->String()), ""}) : Value(Nil{})) {}
  template <class T>
  Arg(const std::optional<T>& o) : Arg(o ? Arg(*o) : Arg(nullptr)) {}

  // A value with an explicit text form and type name.
  static Arg WithText(std::string text, std::string type_name = "") {
    Arg a(nullptr);
    a.v_ = Text{std::move(text), std::move(type_name)};
    return a;
  }

  const Value& value() const { return v_; }
  // N for a fixed-size byte array of N bytes, 0 otherwise.
  size_t fixed_array() const { return fixed_array_; }

 private:
  Value v_;
  size_t fixed_array_ = 0;
};

// Formats `format` with `args` (see the verbs above).
std::string Format(std::string_view format, std::initializer_list<Arg> args);
std::string Format(std::string_view format, std::span<const Arg> args);

template <class... A>
std::string Sprintf(std::string_view format, const A&... args) {
  return Format(format, {Arg(args)...});
}

// "%v" of one value.
std::string Value(const Arg& arg);

// One code point decoded from the start of UTF-8 text. An invalid or
// truncated sequence decodes as U+FFFD of size 1 with `valid` false, so that
// every byte of bad text counts as one character.
struct Rune {
  char32_t value = 0;
  size_t size = 0;
  bool valid = false;
};
Rune DecodeRune(std::string_view s);

// The number of code points in UTF-8 text, bad bytes counting one each;
// the widths of the verbs count these.
size_t RuneCount(std::string_view s);

// The console handler's rendering of a log field value: byte sequences as
// upper-case hexadecimal without separators, a 21-byte array as four groups
// joined by "-", anything else as "%v".
std::string Render(const Arg& arg);

// The plain concatenation of operands: a blank between two adjacent operands
// only when neither is text.
std::string Concat(std::span<const Arg> args);

}  // namespace vyn::format
