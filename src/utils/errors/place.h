// Errors that record the place in the code where they were wrapped.
//
// Most errors carry only a text and a cause. Some clients (the Handler
// manager client) wrap the errors of their calls with the place of the
// wrapping, so that a log line can say where a failure was reported:
//
//   return errors::WrapHere(err, "Could not get device from Handler");
//   ...
//   std::optional<errors::Place> p = errors::PlaceOf(err);
//   p->String() == "vyn::handlerclient::ManagerClient::GetDevice: "
//                  "src/api/handler/handlerclient/client.cpp:118"
//
// The text and the cause of such an error are those of `Wrap`.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "utils/errors/errors.h"

namespace vyn::errors {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// Compilers whose library lacks std::source_location (clang 14 with
// libstdc++ 12, used for the fuzz targets) get the same interface from the
// builtins both compilers know; the function is then the bare name.
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* function = __builtin_FUNCTION(),
                                          const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return SourceLocation(function, file, line);
  }
  constexpr const char* function_name() const { return function_; }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr SourceLocation(const char* function, const char* file, unsigned line)
      : function_(function), file_(file), line_(line) {}
  const char* function_;
  const char* file_;
  unsigned line_;
};
#endif

// A place in the source: the qualified function name (without return type
// and parameters), the source file from the tree's `src/` folder on, and the
// line.
struct Place {
  std::string function;
  std::string file;
  unsigned line = 0;

  static Place From(const SourceLocation& location);
  // "%s: %s:%s" of function, file and line.
  std::string String() const;
};

// No error when `err` is none; otherwise `Wrap(err, message)` that also
// records `location`, by default the place of the call.
Error WrapHere(const Error& err, std::string_view message,
               SourceLocation location = SourceLocation::current());

// The place recorded by `err` or, failing that, by the nearest of its causes;
// none when no error on the chain records one.
std::optional<Place> PlaceOf(const Error& err);

namespace internal {
// "ns::Class::Method" out of a compiler's full signature such as
// "vyn::Result<std::vector<int> > ns::Class::Method(const std::string&) const".
std::string QualifiedName(std::string_view signature);
// The path from the tree's "src/" folder on; the path unchanged without one.
std::string TreePath(std::string_view path);
}  // namespace internal

}  // namespace vyn::errors
