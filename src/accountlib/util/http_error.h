// The error of an account-server answer with status 400 or above, read from
// the server's {"code": ..., "error": ...} body.
#pragma once

#include <string>

#include "accountlib/util/http.h"
#include "utils/errors/errors.h"

namespace vyn::accountutil {

struct HTTPError : errors::ErrorData {
  int64_t Code = 0;
  std::string Message;
  // The text is the server's message alone, without the code.
  std::string Text() const override { return Message; }
  std::string_view TypeName() const override { return "util.HTTPError"; }
};

// The error for a refused answer: the body decoded as {"code","error"}; when
// it does not decode, the status code and the reason phrase; a code of 0
// becomes the status code and an empty message the reason phrase.
Error HTTPErrorFromResponse(const Response& response);

}  // namespace vyn::accountutil
