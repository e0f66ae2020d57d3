// How records with a field table (fields.h) are written: as an object, in
// field order, through `json::Writer` of utils/json, whose default escaping
// of backspace and form feed (\u0008, \u000c) is the account server's.
//
//   json::Writer w;
//   WriteJSON(w, record);   // {"id":"demo","euis":null}
#pragma once

#include "accountlib/util/json_reader.h"
#include "utils/json/writer.h"

namespace vyn::accountutil {

template <class R>
  requires HasFieldTable<R>
void WriteJSON(json::Writer& w, const R& record);

}  // namespace vyn::accountutil
