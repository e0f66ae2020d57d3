/*
 * Builds contexts with added call metadata. The named helpers only assemble key and value pairs;
 * the merge groups them by lower-cased key, puts them in front of a copy of the existing metadata
 * and stores the result in a new context, leaving the given one as it was.
 */
#include "common/grpc/vynctx/vynctx.h"

#include "utils/ascii/ascii.h"

namespace vyn::vynctx {

Context OutgoingContextWithMergedMetadata(const Context& ctx,
                                          std::vector<std::pair<std::string, std::string>> pairs) {
  Metadata fresh;
  // Pairs that share a key keep their given order: "X-Key" = "1" and "x-key" = "2" become {"1",
  // "2"}.
  for (auto& [key, value] : pairs) fresh[ascii::ToLower(key)].push_back(std::move(value));
  Metadata merged = ctx.OutgoingMetadata();
  for (auto& [key, values] : fresh) {
    // Creates an empty list for a new key; otherwise {"b"} merged with the existing {"a"} becomes
    // {"b", "a"}.
    std::vector<std::string>& existing = merged[key];
    values.insert(values.end(), existing.begin(), existing.end());
    existing = std::move(values);
  }
  return ctx.WithOutgoingMetadata(std::move(merged));
}

Context OutgoingContextWithID(const Context& ctx, std::string id) {
  return OutgoingContextWithMergedMetadata(ctx, {{"id", std::move(id)}});
}

Context OutgoingContextWithToken(const Context& ctx, std::string token) {
  return OutgoingContextWithMergedMetadata(ctx, {{"token", std::move(token)}});
}

Context OutgoingContextWithServiceInfo(const Context& ctx, std::string name, std::string version,
                                       std::string net_address) {
  return OutgoingContextWithMergedMetadata(ctx, {{"service-name", std::move(name)},
                                                 {"service-version", std::move(version)},
                                                 {"net-address", std::move(net_address)}});
}

Context OutgoingContextWithLimitAndOffset(const Context& ctx, uint64_t limit, uint64_t offset) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (limit != 0) pairs.emplace_back("limit", std::to_string(limit));
  if (offset != 0) pairs.emplace_back("offset", std::to_string(offset));
  if (pairs.empty()) return ctx;
  return OutgoingContextWithMergedMetadata(ctx, std::move(pairs));
}

}  // namespace vyn::vynctx
