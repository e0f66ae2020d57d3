/*
 * Reads the kinds of number and time that need their own checks. Each function lets a null pass
 * without touching the target, looks at the kind before reading, and assigns only once the value
 * is accepted, so a failed read keeps the old one.
 */
#include "accountlib/util/fields.h"

namespace vyn::accountutil {

errors::Error Kinds::Unsigned(json::FieldReader& r, std::string_view key, uint64_t& v) {
  if (r.Null()) return {};
  if (r.Peek() != json::Kind::kNumber) return r.Mismatch(key, "unsigned integer");
  const json::Number n = r.in().ReadNumber();
  // Both 1 and -1 pass the kind check; only the parsed form separates them, so -1 is refused here.
  if (n.form != json::Number::Form::kUnsigned) return r.Mismatch(key, n, "unsigned integer");
  v = n.unsigned_value;
  return {};
}

errors::Error Kinds::Double(json::FieldReader& r, std::string_view key, double& v) {
  if (r.Null()) return {};
  if (r.Peek() != json::Kind::kNumber) return r.Mismatch(key, "number");
  v = r.in().ReadNumber().AsDouble();
  return {};
}

errors::Error Kinds::Time(json::FieldReader& r, std::string_view key, time::Instant& v) {
  if (r.Null()) return {};
  if (r.Peek() != json::Kind::kString) return r.Mismatch(key, "time");
  const std::string_view text = r.Text();
  if (text.empty()) {
    v = time::Instant::Zero();
    return {};
  }
  Result<time::Instant> t = ParseRFC3339(text);
  if (!t.ok()) return t.error();
  v = *t;
  return {};
}

}  // namespace vyn::accountutil
