// Error values shared by every part of vynctl.
//
// An `Error` is a cheap, shareable handle to an immutable error body; the
// default-constructed handle means "no error". Errors have a text and may wrap
// a cause. Library code returns errors (or `Result<T>`) instead of throwing;
// only command handlers turn an error into a fatal log line.
//
// Two handles are equal when they refer to the same body, so well-known
// values (the end-of-stream value, a schema file's decode errors) can be made
// once and compared by identity:
//
//   Error err = stream.Recv(&msg);
//   if (err == errors::EndOfStream()) { ... clean end ... }
//
// The six kinds that remote calls report (not found, already exists, invalid
// argument, permission denied, unavailable, internal) are bodies of their own
// type; `GetErrType` names the kind after following causes and
// `FromGRPCError` turns a failed call's status back into a kind.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace vyn::errors {

class Error;

// The body of an error. Kinds and other typed errors derive from it.
class ErrorData {
 public:
  virtual ~ErrorData() = default;
  // The error's text, as the user sees it.
  virtual std::string Text() const = 0;
  // The wrapped cause; a no-error handle when there is none.
  virtual Error Cause() const;
  // The type name printed by "%T".
  virtual std::string_view TypeName() const { return "*errors.errorString"; }
};

class [[nodiscard]] Error {
 public:
  Error() = default;
  explicit Error(std::shared_ptr<const ErrorData> data) : data_(std::move(data)) {}

  // True when this handle holds an error.
  explicit operator bool() const { return data_ != nullptr; }
  bool ok() const { return data_ == nullptr; }

  // The error's text; empty for no error.
  std::string Text() const { return data_ ? data_->Text() : std::string(); }
  // The cause, or no error.
  Error Cause() const;
  std::string_view TypeName() const { return data_ ? data_->TypeName() : "<nil>"; }

  // The body as a concrete type, or null when it is of another type.
  template <class T>
  const T* As() const {
    return dynamic_cast<const T*>(data_.get());
  }

  // Identity: both handles refer to the same error body (or both are empty).
  friend bool operator==(const Error& a, const Error& b) { return a.data_ == b.data_; }

  // Marks an error as deliberately ignored.
  void Ignore() const {}

 private:
  std::shared_ptr<const ErrorData> data_;
};

// Prints "no error" or the error's text in quotes; GoogleTest finds it to
// show an error in a failed assertion such as EXPECT_EQ(err, Error()).
void PrintTo(const Error& err, std::ostream* os);

inline Error ErrorData::Cause() const { return Error(); }
inline Error Error::Cause() const { return data_ ? data_->Cause() : Error(); }

// A plain error whose text is exactly `text`.
Error New(std::string text);

// No error when `err` is none; otherwise an error with the text
// message + ": " + err's text and `err` as its cause.
Error Wrap(const Error& err, std::string_view message);

// The shared value that a stream read returns at the clean end of a stream.
// Its text is "EOF"; compare by identity.
const Error& EndOfStream();

// --- The six kinds ---------------------------------------------------------

struct ErrNotFound : ErrorData {
  std::string entity;
  std::string Text() const override { return entity + " not found"; }
  std::string_view TypeName() const override { return "*errors.ErrNotFound"; }
};
struct ErrAlreadyExists : ErrorData {
  std::string entity;
  std::string Text() const override { return entity + " already exists"; }
  std::string_view TypeName() const override { return "*errors.ErrAlreadyExists"; }
};
struct ErrInvalidArgument : ErrorData {
  std::string argument;
  std::string reason;
  std::string Text() const override { return argument + " not valid: " + reason; }
  std::string_view TypeName() const override { return "*errors.ErrInvalidArgument"; }
};
struct ErrPermissionDenied : ErrorData {
  std::string reason;
  std::string Text() const override { return "permission denied: " + reason; }
  std::string_view TypeName() const override { return "*errors.ErrPermissionDenied"; }
};
struct ErrUnavailable : ErrorData {
  std::string reason;
  std::string Text() const override { return "unavailable: " + reason; }
  std::string_view TypeName() const override { return "*errors.ErrUnavailable"; }
};
struct ErrInternal : ErrorData {
  std::string message;
  std::string Text() const override { return "Internal error: " + message; }
  std::string_view TypeName() const override { return "*errors.ErrInternal"; }
};

Error NewErrNotFound(std::string entity);
Error NewErrAlreadyExists(std::string entity);
Error NewErrInvalidArgument(std::string argument, std::string reason);
Error NewErrPermissionDenied(std::string reason);
Error NewErrUnavailable(std::string reason);
Error NewErrInternal(std::string message);

// The six kinds, and `kUnknown` for any other error and for no error.
enum class Kind { kNotFound, kAlreadyExists, kInvalidArgument, kPermissionDenied, kUnavailable, kInternal, kUnknown };

// The kind of `err` after following causes. Decide by this value, never by
// an error's text:
//
//   if (errors::IsNotFound(existing.error())) { ... start a new record ... }
Kind KindOf(const Error& err);
inline bool IsNotFound(const Error& err) { return KindOf(err) == Kind::kNotFound; }

// The kind's name: "not found", "already exists", "invalid argument",
// "permission denied", "unavailable", "internal" or "unknown".
std::string_view KindName(Kind kind);

// The name of the kind of `err` (`KindName(KindOf(err))`).
std::string GetErrType(const Error& err);

// --- gRPC call status ------------------------------------------------------

// The status of a failed gRPC call, as the RPC layer hands it over. Kept here,
// free of the gRPC headers, so that `FromGRPCError` needs no gRPC runtime.
struct StatusError : ErrorData {
  int code = 2;
  std::string description;
  std::string Text() const override;
  std::string_view TypeName() const override { return "*status.Error"; }
};
Error NewStatusError(int code, std::string description);

// The standard name of a gRPC status code ("OK", "Canceled", ...,
// "Unauthenticated"), or "Code(N)" outside 0 to 16.
std::string CodeName(int code);

// Turns the error of a failed gRPC call into one of the six kinds. No error
// gives no error; an error that already is of a kind comes back unchanged;
// an Unknown status "EOF" becomes `EndOfStream()`.
Error FromGRPCError(const Error& err);

}  // namespace vyn::errors
