/*
 * Turns a refused answer into an HTTPError, using the field table below to decode the body and the
 * response's own status to fill what the body does not give.
 */
#include "accountlib/util/http_error.h"

#include "accountlib/util/fields.h"

namespace vyn::accountutil {

// The server's error body: {"code": ..., "error": ...}.
template <class V, class R>
  requires FieldsOf<R, HTTPError>
void VisitFields(V& visit, R& r) {
  visit("code", r.Code, Omit::kNever);
  visit("error", r.Message, Omit::kNever);
}

Error HTTPErrorFromResponse(const Response& response) {
  auto err = std::make_shared<HTTPError>();
  // A true result means decoding failed. By then some fields may be set, as with
  // {"code":7,"error":5}, so both are overwritten.
  if (DecodeText(response.body, *err)) {
    err->Code = response.status_code;
    err->Message = StatusText(response);
  } else {
    if (err->Code == 0) err->Code = response.status_code;
    if (err->Message.empty()) err->Message = StatusText(response);
  }
  return Error(err);
}

}  // namespace vyn::accountutil
