/*
 * Checks the metadata that the helpers leave in a context: the order of values, the case of keys,
 * and which empty or zero values are kept. Expected lists are compared whole, so an extra or
 * misplaced value fails as well.
 */
#include "common/grpc/vynctx/vynctx.h"

#include <gtest/gtest.h>

namespace vyn::vynctx {
namespace {

using Values = std::vector<std::string>;

TEST(Metadata, MergingPutsNewValuesFirstAndKeepsOthers) {
  Context base = OutgoingContextWithToken(Background(), "tok");
  Context a = OutgoingContextWithID(base, "a");
  Context b = OutgoingContextWithID(a, "b");
  EXPECT_EQ(b.OutgoingMetadata().at("id"), (Values{"b", "a"}));
  EXPECT_EQ(b.OutgoingMetadata().at("token"), (Values{"tok"}));
  EXPECT_EQ(a.OutgoingMetadata().at("id"), (Values{"a"}));  // the given context is unchanged
}

TEST(Metadata, KeysAreLowerCased) {
  Context ctx = OutgoingContextWithMergedMetadata(Background(), {{"X-Key", "1"}, {"x-key", "2"}});
  // Both pairs come from one call and keep their order; two separate calls would give {"2", "1"},
  // as each merge puts its values in front.
  EXPECT_EQ(ctx.OutgoingMetadata().at("x-key"), (Values{"1", "2"}));
}

TEST(Metadata, ServiceInfoWritesAllThreeEvenWhenEmpty) {
  Context ctx = OutgoingContextWithServiceInfo(Background(), "vynctl", "", "");
  const Metadata& md = ctx.OutgoingMetadata();
  EXPECT_EQ(md.at("service-name"), (Values{"vynctl"}));
  EXPECT_EQ(md.at("service-version"), (Values{""}));
  EXPECT_EQ(md.at("net-address"), (Values{""}));
}

TEST(Metadata, EmptyTokenIsSentAsEmptyValue) {
  EXPECT_EQ(OutgoingContextWithToken(Background(), "").OutgoingMetadata().at("token"), (Values{""}));
}

TEST(Metadata, LimitAndOffset) {
  Context base = OutgoingContextWithID(Background(), "x");
  // Equality of contexts compares the metadata pointer and not its contents, so this holds only if
  // no new metadata was built.
  EXPECT_TRUE(OutgoingContextWithLimitAndOffset(base, 0, 0) == base);

  struct Case {
    uint64_t limit, offset;
    Metadata want;
  } cases[] = {
      {0, 20, {{"id", {"x"}}, {"offset", {"20"}}}},
      {10, 0, {{"id", {"x"}}, {"limit", {"10"}}}},
      {18446744073709551615u, 1, {{"id", {"x"}}, {"limit", {"18446744073709551615"}}, {"offset", {"1"}}}},
  };
  // `base` already carries an "id", so each case also shows that it survives; the last one prints
  // the largest 64-bit limit in full.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(OutgoingContextWithLimitAndOffset(base, c.limit, c.offset).OutgoingMetadata(), c.want);
  }
}

}  // namespace
}  // namespace vyn::vynctx
