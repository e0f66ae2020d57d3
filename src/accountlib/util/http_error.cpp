#include "accountlib/util/http_error.h"

#include "accountlib/util/json_reader.h"

namespace vyn::accountutil {

Error HTTPErrorFromResponse(const Response& response) {
  auto err = std::make_shared<HTTPError>();
  Result<JSON> body = ParseJSON(response.body);
  bool decoded = body.ok();
  if (decoded) {
    FieldReader r(*body);
    r.Int("code", err->Code);
    r.String("error", err->Message);
    decoded = r.error().ok();
  }
  if (!decoded) {
    err->Code = response.status_code;
    err->Message = StatusText(response);
  } else {
    if (err->Code == 0) err->Code = response.status_code;
    if (err->Message.empty()) err->Message = StatusText(response);
  }
  return Error(err);
}

}  // namespace vyn::accountutil
