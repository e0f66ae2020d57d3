// Lets rpc/call.h carry protoc-generated messages: the runtime's
// serialization of Protocol Buffers messages. Include it beside call.h where
// generated classes are used (tests, fake servers).
#pragma once

#include <grpcpp/impl/codegen/proto_utils.h>

#include "common/grpc/rpc/call.h"
