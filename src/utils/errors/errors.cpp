/*
 * Builds the bodies behind the Error handles and maps gRPC status codes to the six kinds. The New
 * functions move a filled body into a shared const object, so copies of a handle share it. KindOf
 * walks to the innermost cause and tests its concrete type. FromGRPCError uses that to let errors
 * of a known kind through; for others it picks the result by status code and strips wording that
 * the kind's Text adds again.
 */
#include "utils/errors/errors.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "utils/errors/result.h"

namespace vyn::errors {
namespace {

struct PlainError : ErrorData {
  explicit PlainError(std::string t) : text(std::move(t)) {}
  std::string text;
  std::string Text() const override { return text; }
};

// Nested wraps read from the outside in: wrapping "EOF" with "read" gives "read: EOF". The cause
// is kept as a handle beside the text, which lets KindOf reach it.
struct WrappedError : ErrorData {
  WrappedError(std::string m, Error c) : message(std::move(m)), cause(std::move(c)) {}
  std::string message;
  Error cause;
  std::string Text() const override { return message + ": " + cause.Text(); }
  Error Cause() const override { return cause; }
  std::string_view TypeName() const override { return "*errors.withMessage"; }
};

// `Kind` is a template parameter here and hides the enum of that name. The body keeps its concrete
// type, which the dynamic_cast in Error::As depends on.
template <class Kind>
Error Make(Kind kind) {
  return Error(std::make_shared<const Kind>(std::move(kind)));
}

// substr clamps to the length of `s`, so a prefix longer than `s` compares unequal without a size
// check.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}
bool EndsWith(std::string_view s, std::string_view suffix) {
  // Here the size check must come first: with a longer suffix the unsigned subtraction would wrap
  // and substr would throw.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
std::string TrimPrefix(std::string_view s, std::string_view prefix) {
  return std::string(StartsWith(s, prefix) ? s.substr(prefix.size()) : s);
}
std::string TrimSuffix(std::string_view s, std::string_view suffix) {
  return std::string(EndsWith(s, suffix) ? s.substr(0, s.size() - suffix.size()) : s);
}

// Splits when the separator occurs exactly once: "AppID not valid: too short" gives the argument
// "AppID" and the reason "too short". With no separator, or with two or more, the whole
// description becomes the reason of a general "Argument".
Error InvalidArgumentFromDescription(std::string_view description) {
  static constexpr std::string_view kSeparator = " not valid: ";
  size_t first = description.find(kSeparator);
  if (first != std::string_view::npos &&
      description.find(kSeparator, first + kSeparator.size()) == std::string_view::npos) {
    return NewErrInvalidArgument(std::string(description.substr(0, first)),
                                 std::string(description.substr(first + kSeparator.size())));
  }
  return NewErrInvalidArgument("Argument", std::string(description));
}

}  // namespace

void PrintTo(const Error& err, std::ostream* os) {
  // Printed without quotes, which tells it apart from an error whose text is "no error".
  if (!err) {
    *os << "no error";
    return;
  }
  *os << '"' << err.Text() << '"';
}

Error New(std::string text) { return Error(std::make_shared<const PlainError>(std::move(text))); }

Error Wrap(const Error& err, std::string_view message) {
  // Lets a caller wrap the outcome of a call without first testing whether it failed.
  if (!err) return Error();
  return Error(std::make_shared<const WrappedError>(std::string(message), err));
}

const Error& EndOfStream() {
  // Made once, since equality compares bodies: a second New("EOF") would have the same text but
  // not be equal to this one.
  static const Error eof = New("EOF");
  return eof;
}

// The kinds have virtual functions and so are no aggregates; each is default-constructed and then
// filled field by field.
Error NewErrNotFound(std::string entity) {
  ErrNotFound e;
  e.entity = std::move(entity);
  return Make(std::move(e));
}
Error NewErrAlreadyExists(std::string entity) {
  ErrAlreadyExists e;
  e.entity = std::move(entity);
  return Make(std::move(e));
}
Error NewErrInvalidArgument(std::string argument, std::string reason) {
  ErrInvalidArgument e;
  e.argument = std::move(argument);
  e.reason = std::move(reason);
  return Make(std::move(e));
}
Error NewErrPermissionDenied(std::string reason) {
  ErrPermissionDenied e;
  e.reason = std::move(reason);
  return Make(std::move(e));
}
Error NewErrUnavailable(std::string reason) {
  ErrUnavailable e;
  e.reason = std::move(reason);
  return Make(std::move(e));
}
Error NewErrInternal(std::string message) {
  ErrInternal e;
  e.message = std::move(message);
  return Make(std::move(e));
}

Kind KindOf(const Error& err) {
  Error inner = err;
  // Goes to the end of the chain before testing, so the innermost error decides: a not-found error
  // wrapped twice is still kNotFound. An empty handle has no cause and matches none of the types,
  // which gives kUnknown.
  for (Error cause = inner.Cause(); cause; cause = inner.Cause()) inner = cause;
  if (inner.As<ErrNotFound>()) return Kind::kNotFound;
  if (inner.As<ErrAlreadyExists>()) return Kind::kAlreadyExists;
  if (inner.As<ErrInvalidArgument>()) return Kind::kInvalidArgument;
  if (inner.As<ErrPermissionDenied>()) return Kind::kPermissionDenied;
  if (inner.As<ErrUnavailable>()) return Kind::kUnavailable;
  if (inner.As<ErrInternal>()) return Kind::kInternal;
  return Kind::kUnknown;
}

std::string_view KindName(Kind kind) {
  // There is no default case, so a compiler that checks switches over enums can point out an
  // enumerator added without a name.
  switch (kind) {
    case Kind::kNotFound: return "not found";
    case Kind::kAlreadyExists: return "already exists";
    case Kind::kInvalidArgument: return "invalid argument";
    case Kind::kPermissionDenied: return "permission denied";
    case Kind::kUnavailable: return "unavailable";
    case Kind::kInternal: return "internal";
    case Kind::kUnknown: break;
  }
  return "unknown";
}

std::string GetErrType(const Error& err) { return std::string(KindName(KindOf(err))); }

std::string StatusError::Text() const {
  return "rpc error: code = " + CodeName(code) + " desc = " + description;
}

Error NewStatusError(int code, std::string description) {
  StatusError e;
  e.code = code;
  e.description = std::move(description);
  return Make(std::move(e));
}

std::string CodeName(int code) {
  // The position is the status code, 5 being "NotFound", so the order must not change.
  static constexpr std::array<std::string_view, 17> kNames = {
      "OK",       "Canceled",          "Unknown",          "InvalidArgument", "DeadlineExceeded",
      "NotFound", "AlreadyExists",     "PermissionDenied", "ResourceExhausted",
      "FailedPrecondition", "Aborted", "OutOfRange",       "Unimplemented",   "Internal",
      "Unavailable", "DataLoss",       "Unauthenticated"};
  // `code` is a plain int, so both ends are checked: -1 gives "Code(-1)".
  if (code >= 0 && code < static_cast<int>(kNames.size())) return std::string(kNames[code]);
  return "Code(" + std::to_string(code) + ")";
}

Error FromGRPCError(const Error& err) {
  if (!err) return Error();
  // Tested on the innermost cause but returned whole, so the messages wrapped around a kind are
  // kept.
  if (KindOf(err) != Kind::kUnknown) return err;
  // An error that is no status counts as Unknown with its full text. As looks at the handle's own
  // body and not at its causes, so a wrapped status takes that path too.
  int code = 2;
  std::string description;
  if (const auto* status = err.As<StatusError>()) {
    code = status->code;
    description = status->description;
  } else {
    description = err.Text();
  }
  switch (code) {
    case 2:
      // Callers compare the end of a stream by identity, so the text has to be turned back into
      // the one shared value.
      if (description == "EOF") return EndOfStream();
      return New(description);
    case 3:
      return InvalidArgumentFromDescription(description);
    case 5:
      // "device x not found" is stored as "device x" and Text puts the ending back; untrimmed, it
      // would appear twice.
      return NewErrNotFound(TrimSuffix(description, " not found"));
    case 6:
      return NewErrAlreadyExists(TrimSuffix(description, " already exists"));
    case 7:
      return NewErrPermissionDenied(TrimPrefix(description, "permission denied: "));
    case 13:
      return NewErrInternal(TrimPrefix(description, "Internal error: "));
    case 14:
      return NewErrUnavailable(TrimPrefix(description, "unavailable: "));
    // Codes without a kind of their own become internal errors that name the code: 4 with "timed
    // out" gives the message "[DeadlineExceeded] timed out".
    default: {
      // Built by appending: "[" + std::string&& trips a false -Wrestrict of
      // g++ 12 in optimised builds.
      std::string message = "[";
      message += CodeName(code);
      message += "] ";
      message += description;
      return NewErrInternal(std::move(message));
    }
  }
}

}  // namespace vyn::errors

namespace vyn::internal {

// Ends the process instead of returning, after putting the error's text on stderr so the cause can
// be seen.
void ValueOfFailedResult(const Error& err) {
  std::fprintf(stderr, "vynctl: value of a failed result read: %s\n", err.Text().c_str());
  std::abort();
}

}  // namespace vyn::internal
