/*
 * Delegates quoting and number text to utils/json; a double for which json::Number yields no text
 * becomes null.
 */
#include "accountlib/util/json_writer.h"

#include "utils/json/number.h"
#include "utils/json/quote.h"

namespace vyn::accountutil {

std::string QuoteJSON(std::string_view s) { return json::Quote(s); }

std::string JSONNumber(double v) { return json::Number(v).value_or("null"); }

}  // namespace vyn::accountutil
