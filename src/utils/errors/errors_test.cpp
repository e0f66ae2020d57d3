/*
 * Pins down how errors are built, classified, wrapped, compared and converted from gRPC statuses,
 * and how a result holds either a value or an error. The tables run each row through the
 * constructors and the query functions, so text, type name and kind are checked against each
 * other. Two properties run through the tests: an error equals only itself and its copies, never
 * another with the same text, and the kind of an error is found through its causes. The later
 * tests cover the printing and assertion helpers and the abort on reading a failed result.
 */
#include "utils/errors/errors.h"

#include <gtest/gtest.h>

#include <vector>

#include "utils/errors/gtest.h"
#include "utils/errors/result.h"

namespace vyn::errors {
namespace {

TEST(Kinds, TextsAndTypes) {
  struct Case {
    Error err;
    std::string text, type;
    Kind kind;
  };
  // The type column serves two checks, GetErrType of the error and KindName of its kind, so both
  // must use the same words. A plain error and no error at all share the unknown kind; only their
  // texts tell them apart.
  const std::vector<Case> cases = {
      {NewErrNotFound("Device"), "Device not found", "not found", Kind::kNotFound},
      {NewErrAlreadyExists("Device"), "Device already exists", "already exists", Kind::kAlreadyExists},
      {NewErrInvalidArgument("AppID", "can not be empty"), "AppID not valid: can not be empty",
       "invalid argument", Kind::kInvalidArgument},
      {NewErrPermissionDenied("no rights"), "permission denied: no rights", "permission denied",
       Kind::kPermissionDenied},
      {NewErrUnavailable("down"), "unavailable: down", "unavailable", Kind::kUnavailable},
      {NewErrInternal("boom"), "Internal error: boom", "internal", Kind::kInternal},
      {New("plain"), "plain", "unknown", Kind::kUnknown},
      {Error(), "", "unknown", Kind::kUnknown},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, as all rows share the same expectations.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.err.Text(), c.text);
    EXPECT_EQ(GetErrType(c.err), c.type);
    EXPECT_EQ(KindOf(c.err), c.kind);
    EXPECT_EQ(KindName(c.kind), c.type);
    EXPECT_EQ(IsNotFound(c.err), c.kind == Kind::kNotFound);
    // The kind survives wrapping, however deep.
    EXPECT_EQ(GetErrType(Wrap(Wrap(c.err, "inner"), "outer")), c.err ? c.type : "unknown");
    // In the empty row both wraps give no error again, so there is no kind left to find and the
    // answer is kUnknown.
    EXPECT_EQ(KindOf(Wrap(Wrap(c.err, "inner"), "outer")), c.err ? c.kind : Kind::kUnknown);
  }
  // A text that only reads like a kind is of no kind.
  EXPECT_FALSE(IsNotFound(New("Device not found")));
}

TEST(Wrap, TextAndCause) {
  // Wrapping no error must give no error; otherwise code that wraps a call's outcome without
  // testing it first would turn success into failure.
  EXPECT_FALSE(Wrap(Error(), "context"));
  Error inner = NewErrNotFound("Gateway");
  Error outer = Wrap(inner, "Could not get gateway");
  EXPECT_EQ(outer.Text(), "Could not get gateway: Gateway not found");
  // Error comparison is by identity, so this shows that the wrapper hands back the very error it
  // was given, not a rebuilt one with equal text.
  EXPECT_EQ(outer.Cause(), inner);
  EXPECT_FALSE(inner.Cause());
  EXPECT_EQ(New("x").Cause(), Error());
}

TEST(Errors, IdentityComparison) {
  // Each call must yield the same error, since readers recognise the end of a stream with ==. An
  // error that merely reads "EOF" does not count.
  EXPECT_EQ(EndOfStream(), EndOfStream());
  EXPECT_EQ(EndOfStream().Text(), "EOF");
  EXPECT_FALSE(New("EOF") == EndOfStream());
  Error a = New("a");
  Error copy = a;
  EXPECT_EQ(a, copy);
  EXPECT_FALSE(a == New("a"));
}

TEST(CodeName, EveryCode) {
  // The position in the list is the numeric code, 0 to 16, so the order matters. The loop would
  // not notice a name missing at the end, but the check of 17 below would.
  const std::vector<std::string> names = {
      "OK",       "Canceled",      "Unknown",          "InvalidArgument",  "DeadlineExceeded",
      "NotFound", "AlreadyExists", "PermissionDenied", "ResourceExhausted", "FailedPrecondition",
      "Aborted",  "OutOfRange",    "Unimplemented",    "Internal",         "Unavailable",
      "DataLoss", "Unauthenticated"};
  for (int code = 0; code < static_cast<int>(names.size()); code++) EXPECT_EQ(CodeName(code), names[code]);
  // 17 is the first value past the table and -1 lies before it; both must be spelled as numbers
  // instead of being looked up.
  EXPECT_EQ(CodeName(17), "Code(17)");
  EXPECT_EQ(CodeName(-1), "Code(-1)");
}

TEST(FromGRPCError, EveryCode) {
  struct Case {
    int code;
    std::string description, type, text;
  };
  // Codes 3, 5, 6, 7, 13 and 14 have a kind of their own and keep their description as the text.
  // Code 2 stays a plain error. The others, even 0 and the unlisted 42, become internal errors
  // with the code's name in brackets, so that the code is not lost.
  const std::vector<Case> cases = {
      {0, "odd", "internal", "Internal error: [OK] odd"},
      {1, "context canceled", "internal", "Internal error: [Canceled] context canceled"},
      {2, "something broke", "unknown", "something broke"},
      {3, "AppID not valid: bad", "invalid argument", "AppID not valid: bad"},
      {4, "context deadline exceeded", "internal",
       "Internal error: [DeadlineExceeded] context deadline exceeded"},
      {5, "Application not found", "not found", "Application not found"},
      {6, "Device already exists", "already exists", "Device already exists"},
      {7, "permission denied: no token", "permission denied", "permission denied: no token"},
      {8, "quota", "internal", "Internal error: [ResourceExhausted] quota"},
      {9, "pre", "internal", "Internal error: [FailedPrecondition] pre"},
      {10, "abort", "internal", "Internal error: [Aborted] abort"},
      {11, "range", "internal", "Internal error: [OutOfRange] range"},
      {12, "unknown service", "internal", "Internal error: [Unimplemented] unknown service"},
      {13, "Internal error: db", "internal", "Internal error: db"},
      {14, "unavailable: connection refused", "unavailable", "unavailable: connection refused"},
      {15, "lost", "internal", "Internal error: [DataLoss] lost"},
      {16, "bad token", "internal", "Internal error: [Unauthenticated] bad token"},
      {42, "future", "internal", "Internal error: [Code(42)] future"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Error err = FromGRPCError(NewStatusError(c.code, c.description));
    EXPECT_EQ(GetErrType(err), c.type);
    EXPECT_EQ(err.Text(), c.text);
  }
}

TEST(FromGRPCError, FieldsOfTheKinds) {
  Error err = FromGRPCError(NewStatusError(5, "Application not found"));
  // The entity is what precedes " not found"; Text() adds those words again, which restores the
  // description.
  EXPECT_EQ(err.As<ErrNotFound>()->entity, "Application");
  // Without the leading blank the words stay part of the entity.
  err = FromGRPCError(NewStatusError(5, "not found"));
  EXPECT_EQ(err.As<ErrNotFound>()->entity, "not found");
  // Nothing was cut off here, so the words appear twice: once as the entity and once from Text().
  EXPECT_EQ(err.Text(), "not found not found");
  err = FromGRPCError(NewStatusError(6, "already exists"));
  EXPECT_EQ(err.As<ErrAlreadyExists>()->entity, "already exists");

  // The description is split at " not valid: ", giving "DevID" and "can not be empty".
  err = FromGRPCError(NewStatusError(3, "DevID not valid: can not be empty"));
  EXPECT_EQ(err.As<ErrInvalidArgument>()->argument, "DevID");
  EXPECT_EQ(err.As<ErrInvalidArgument>()->reason, "can not be empty");
  // With two separators or none the split is not clear, so the whole description becomes the
  // reason and "Argument" stands in for the name.
  for (std::string twice : {"a not valid: b not valid: c", "no separator"}) {
    err = FromGRPCError(NewStatusError(3, twice));
    EXPECT_EQ(err.As<ErrInvalidArgument>()->argument, "Argument");
    EXPECT_EQ(err.As<ErrInvalidArgument>()->reason, twice);
  }

  // A description without the kind's prefix is taken whole as the reason. The text then gains the
  // prefix, so "no token" and "permission denied: no token" end up with the same text.
  err = FromGRPCError(NewStatusError(7, "no token"));
  EXPECT_EQ(err.As<ErrPermissionDenied>()->reason, "no token");
  EXPECT_EQ(err.Text(), "permission denied: no token");
  err = FromGRPCError(NewStatusError(14, "down"));
  EXPECT_EQ(err.As<ErrUnavailable>()->reason, "down");
  err = FromGRPCError(NewStatusError(13, "db"));
  EXPECT_EQ(err.As<ErrInternal>()->message, "db");
}

TEST(FromGRPCError, EndOfStreamAndPlainErrors) {
  EXPECT_FALSE(FromGRPCError(Error()));
  // A status carries the end of a stream only as code 2 with the text "EOF". Conversion must
  // return the shared error itself, or == in the reader would fail. The match is exact: "eof"
  // stays an ordinary unknown error.
  EXPECT_EQ(FromGRPCError(NewStatusError(2, "EOF")), EndOfStream());
  EXPECT_EQ(FromGRPCError(EndOfStream()), EndOfStream());
  Error lower = FromGRPCError(NewStatusError(2, "eof"));
  EXPECT_FALSE(lower == EndOfStream());
  EXPECT_EQ(lower.Text(), "eof");
  EXPECT_EQ(GetErrType(lower), "unknown");

  Error plain = New("socket closed");
  Error converted = FromGRPCError(plain);
  EXPECT_EQ(converted.Text(), "socket closed");
  // An error with neither status nor kind comes back as a new error with the same text, so callers
  // can not compare the result with the one they passed in.
  EXPECT_FALSE(converted == plain);
  EXPECT_EQ(converted.As<StatusError>(), nullptr);
}

TEST(FromGRPCError, KindsPassUnchanged) {
  Error wrapped = Wrap(NewErrNotFound("Device"), "Could not get device");
  // An error that already has a kind, even only in a cause, is returned as the same object. Its
  // added context survives, and converting twice changes nothing.
  EXPECT_EQ(FromGRPCError(wrapped), wrapped);
  EXPECT_EQ(GetErrType(FromGRPCError(wrapped)), "not found");
  Error converted = FromGRPCError(NewStatusError(5, "Device not found"));
  EXPECT_EQ(FromGRPCError(converted), converted);
}

TEST(StatusError, Text) {
  EXPECT_EQ(NewStatusError(5, "x").Text(), "rpc error: code = NotFound desc = x");
  EXPECT_EQ(NewStatusError(5, "x").TypeName(), "*status.Error");
}

TEST(Result, ValueOrError) {
  Result<int> good = 5;
  EXPECT_TRUE(good.ok());
  EXPECT_EQ(*good, 5);
  Result<int> bad = NewErrInternal("x");
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.value_or(7), 7);
  // The constructor replaces an empty error by one of its own, so a Result without a value never
  // reports ok().
  Result<int> empty = Error();
  EXPECT_FALSE(empty.ok());
}

TEST(PrintTo, ShowsTheErrorsText) {
  // GoogleTest uses this form when an EXPECT_EQ on errors fails; the quotes set an error's text
  // apart from the words "no error".
  EXPECT_EQ(::testing::PrintToString(NewErrNotFound("Device")), "\"Device not found\"");
  EXPECT_EQ(::testing::PrintToString(Error()), "no error");
}

TEST(OkAssertions, PassOnNoErrorAndPrintTheText) {
  EXPECT_OK(Error());
  EXPECT_OK(Result<int>(3));
  ::testing::AssertionResult failed = internal::IsOk("Lookup()", NewErrNotFound("Device"));
  // The helper is called directly with a made-up expression text, because a failing EXPECT_OK
  // would fail this test itself.
  EXPECT_FALSE(failed);
  EXPECT_STREQ(failed.message(), "Lookup() failed: Device not found");
  EXPECT_FALSE(internal::IsOk("r", Result<int>(NewErrInternal("x"))));
}

TEST(ResultDeathTest, ValueOfAFailedResultAbortsInEveryBuild) {
  Result<std::string> bad = NewErrNotFound("Application");
  // EXPECT_DEATH runs the statement in a child process and matches its standard error, so `bad` is
  // still usable here afterwards. The three reads go through the lvalue, rvalue and const
  // overloads, each of which has its own check.
  EXPECT_DEATH((void)bad.value(), "value of a failed result read: Application not found");
  EXPECT_DEATH((void)*std::move(bad), "Application not found");
  const Result<int> empty = Error();
  EXPECT_DEATH((void)*empty, "internal: empty error in Result");
}

}  // namespace
}  // namespace vyn::errors
