// The subject name of a certificate block read without parsing the
// certificate: the Base64 body decoded (only as far as the name) and the
// DER walked to the name. Internal to the pool.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vyn::roots::internal {

// The DER encoding of the subject name of the PEM certificate block `block`
// (markers included); empty when the block holds no readable certificate
// structure that far.
std::vector<uint8_t> SubjectOfBlock(std::string_view block);

}  // namespace vyn::roots::internal
