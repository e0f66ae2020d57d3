/*
 * Checks required fields before a body is used, pairing each member's name with whether it is
 * empty.
 */
#include "accountlib/account/bodies.h"

namespace vyn::account::internal {

errors::Error Validate(const CreateApplicationReq& r) {
  return accountutil::RequireFields({{"AppID", r.AppID.empty()}});
}

errors::Error Validate(const AddAccessKeyReq& r) {
  // Testing for an absent list first keeps it from being dereferenced.
  return accountutil::RequireFields({{"Name", r.Name.empty()}, {"Rights", !r.Rights || r.Rights->empty()}});
}

errors::Error Validate(const CreateComponentReq& r) {
  return accountutil::RequireFields({{"ID", r.ID.empty()}});
}

}  // namespace vyn::account::internal
