// The schema file broker.proto: its error values and its embedded
// descriptors, shared by every record of the broker package. The decoders of
// the package return these very error values, so callers may compare them by
// identity.
#pragma once

#include <cstdint>
#include <span>

#include "codec/schema.h"

namespace vyn::broker {

const codec::SchemaFile& BrokerFile();
// "proto: negative length found during unmarshaling"
inline const errors::Error& ErrInvalidLengthBroker() { return BrokerFile().ErrInvalidLength(); }
// "proto: integer overflow"
inline const errors::Error& ErrIntOverflowBroker() { return BrokerFile().ErrIntOverflow(); }
// "proto: unexpected end of group"
inline const errors::Error& ErrUnexpectedEndOfGroupBroker() { return BrokerFile().ErrUnexpectedEndOfGroup(); }
// The descriptor set compiled from broker.proto at build time (with the
// files it imports).
std::span<const uint8_t> BrokerDescriptorSet();

}  // namespace vyn::broker
