// The call metadata that the tool's gRPC calls carry: caller identity,
// access token, service information and paging.
//
// Each function returns a new context whose outgoing metadata has the new
// pairs merged in front of what the given context already carried; nothing
// is replaced:
//
//   ctx = OutgoingContextWithID(ctx, "a");
//   ctx = OutgoingContextWithID(ctx, "b");   // "id" now holds "b", "a"
//
// Values go on the wire as they are given; the transport makes them safe
// for gRPC's ASCII metadata (see rpc/transport).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/grpc/vynctx/context.h"

namespace vyn::vynctx {

// Merges "id" = id.
Context OutgoingContextWithID(const Context& ctx, std::string id);
// Merges "token" = token (an empty token is sent as an empty value).
Context OutgoingContextWithToken(const Context& ctx, std::string token);
// Merges "service-name", "service-version" and "net-address", also when empty.
Context OutgoingContextWithServiceInfo(const Context& ctx, std::string name, std::string version,
                                       std::string net_address);
// Merges "limit" and "offset" in decimal, each only when it is not 0; with
// both 0 returns `ctx` itself.
Context OutgoingContextWithLimitAndOffset(const Context& ctx, uint64_t limit, uint64_t offset);

// The merge behind the functions above: keys are lower-cased; for each key
// the new values come first, then the values `ctx` already had.
Context OutgoingContextWithMergedMetadata(const Context& ctx,
                                          std::vector<std::pair<std::string, std::string>> pairs);

}  // namespace vyn::vynctx
