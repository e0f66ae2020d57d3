#include "utils/errors/place.h"

namespace vyn::errors {
namespace {

struct PlacedError : ErrorData {
  PlacedError(std::string m, Error c, Place p) : message(std::move(m)), cause(std::move(c)), place(std::move(p)) {}
  std::string message;
  Error cause;
  Place place;
  std::string Text() const override { return message + ": " + cause.Text(); }
  Error Cause() const override { return cause; }
  std::string_view TypeName() const override { return "*errors.withStack"; }
};

}  // namespace

namespace internal {

// "ns::Class::Method" out of a compiler's full signature such as
// "vyn::Result<std::vector<int> > ns::Class::Method(const std::string&) const":
// the name ends at the first "(" outside angle brackets and starts after the
// last blank before it outside angle brackets.
std::string QualifiedName(std::string_view signature) {
  int depth = 0;
  size_t start = 0;
  size_t end = signature.size();
  for (size_t i = 0; i < signature.size(); ++i) {
    char c = signature[i];
    if (c == '<') ++depth;
    if (c == '>' && depth > 0) --depth;
    if (depth > 0) continue;
    if (c == ' ') start = i + 1;
    if (c == '(') {
      end = i;
      break;
    }
  }
  if (start >= end) return std::string(signature);
  return std::string(signature.substr(start, end - start));
}

// The path from the tree's "src/" folder on; the path unchanged when it has
// none. Builds differ in how they name a source (absolute, or relative to
// the build directory), the tree does not.
std::string TreePath(std::string_view path) {
  for (size_t at = path.rfind("src/"); at != std::string_view::npos; at = path.rfind("src/", at - 1)) {
    if (at == 0 || path[at - 1] == '/') return std::string(path.substr(at));
  }
  return std::string(path);
}

}  // namespace internal

Place Place::From(const SourceLocation& location) {
  return Place{internal::QualifiedName(location.function_name()), internal::TreePath(location.file_name()),
               location.line()};
}

std::string Place::String() const { return function + ": " + file + ":" + std::to_string(line); }

Error WrapHere(const Error& err, std::string_view message, SourceLocation location) {
  if (!err) return Error();
  return Error(std::make_shared<const PlacedError>(std::string(message), err, Place::From(location)));
}

std::optional<Place> PlaceOf(const Error& err) {
  for (Error e = err; e; e = e.Cause()) {
    if (const auto* placed = e.As<PlacedError>()) return placed->place;
  }
  return std::nullopt;
}

}  // namespace vyn::errors
