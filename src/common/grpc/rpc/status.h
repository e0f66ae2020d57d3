// Call failures as the call-wrapper layer reports them: `errors::StatusError`
// values with the gRPC status code and description, before any conversion
// to the tool's error kinds.
#pragma once

#include "utils/errors/errors.h"

namespace vyn::rpc {

// gRPC status codes the layer itself refers to.
enum Code : int {
  kOK = 0,
  kCanceled = 1,
  kUnknown = 2,
  kInvalidArgument = 3,
  kDeadlineExceeded = 4,
  kNotFound = 5,
  kPermissionDenied = 7,
  kAborted = 10,
  kUnimplemented = 12,
  kInternal = 13,
  kUnavailable = 14,
};

// The status code of an error: 0 for no error, the code of a status error,
// Unknown (2) for any other error.
int CodeOf(const errors::Error& err);

// The description of an error: the description of a status error, the text
// of any other error.
std::string DescriptionOf(const errors::Error& err);

// Calls on a closed connection fail with this status (Canceled,
// "grpc: the client connection is closing"); compare by identity.
const errors::Error& ErrConnClosing();

}  // namespace vyn::rpc
