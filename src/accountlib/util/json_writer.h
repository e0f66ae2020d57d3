// The ordered JSON writer behind every request body and stored token, as
// the account client names it: `json::Writer` of utils/json with the
// account server's escaping of backspace and form feed (\u0008, \u000c).
//
//   JSONWriter w;
//   w.BeginObject();
//   w.Key("id");   w.String("demo");
//   w.Key("euis"); w.Null();
//   w.EndObject();
//   w.Finish();   // {"id":"demo","euis":null} and one line feed
#pragma once

#include <string>
#include <string_view>

#include "accountlib/util/json_reader.h"
#include "utils/json/writer.h"

namespace vyn::accountutil {

using JSONWriter = json::Writer;

// Records with a field table (fields.h) write through it, as an object.
template <class R>
  requires HasFieldTable<R>
void WriteJSON(JSONWriter& w, const R& record);

// `s` as a JSON string literal (`json::Quote`).
std::string QuoteJSON(std::string_view s);
// `v` in the shortest text that reads back to the same float64 (`json::Number`);
// null for NaN and the infinities.
std::string JSONNumber(double v);

}  // namespace vyn::accountutil
