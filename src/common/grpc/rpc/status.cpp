/*
 * Finds the status inside an error value, and builds the closed-connection error once so that
 * comparing by identity works.
 */
#include "common/grpc/rpc/status.h"

namespace vyn::rpc {

int CodeOf(const errors::Error& err) {
  if (!err) return kOK;
  if (const auto* s = err.As<errors::StatusError>()) return s->code;
  return kUnknown;
}

std::string DescriptionOf(const errors::Error& err) {
  if (const auto* s = err.As<errors::StatusError>()) return s->description;
  return err.Text();
}

const errors::Error& ErrConnClosing() {
  static const errors::Error err = errors::NewStatusError(kCanceled, "grpc: the client connection is closing");
  return err;
}

}  // namespace vyn::rpc
