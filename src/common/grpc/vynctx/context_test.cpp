/*
 * Covers how contexts end: by cancel, by deadline, or through their parent, and what waits and
 * callbacks see then. Long waits of an hour are paired with ends a few milliseconds away, so a
 * wait that missed its end would hang the test rather than pass.
 */
#include "common/grpc/vynctx/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vyn::vynctx {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

TEST(Context, BackgroundNeverEnds) {
  Context bg = Background();
  EXPECT_FALSE(bg.Done());
  EXPECT_TRUE(bg.Err().ok());
  EXPECT_TRUE(bg.WaitFor(milliseconds(1)).ok());
}

TEST(Context, CancelReachesChildrenButNotParents) {
  auto [parent, cancel_parent] = WithCancel(Background());
  auto [child, cancel_child] = WithCancel(parent);
  // `WithPeer` returns a copy that shares the child's cancel state, so the grandchild is still
  // linked to the child.
  auto [grandchild, cancel_grandchild] = WithCancel(child.WithPeer({"1.2.3.4:5", ""}));

  cancel_child();
  EXPECT_FALSE(parent.Done());
  EXPECT_EQ(child.Err(), Canceled());
  EXPECT_EQ(grandchild.Err(), Canceled());
  cancel_child();  // a second cancel changes nothing
  EXPECT_EQ(child.Err(), Canceled());

  auto [late, cancel_late] = WithCancel(child);  // derived after the end: ended at once
  EXPECT_TRUE(late.Done());
  cancel_parent();
  cancel_grandchild();
  cancel_late();
}

TEST(Context, CancelEndsAWaitAtOnce) {
  auto [ctx, cancel] = WithCancel(Background());
  // The init-capture makes a copy, since C++17 does not allow capturing a structured binding by
  // name.
  std::thread canceller([cancel = cancel] {
    std::this_thread::sleep_for(milliseconds(20));
    cancel();
  });
  EXPECT_EQ(ctx.WaitFor(hours(1)), Canceled());
  canceller.join();
}

TEST(Context, DeadlineEndsWaitsAndIsInherited) {
  auto [ctx, cancel] = WithTimeout(Background(), milliseconds(10));
  auto [child, cancel_child] = WithTimeout(ctx, hours(1));
  ASSERT_TRUE(child.GetDeadline());
  EXPECT_EQ(*child.GetDeadline(), *ctx.GetDeadline());  // the earlier deadline holds
  EXPECT_EQ(child.WaitFor(hours(1)), DeadlineExceeded());
  EXPECT_EQ(ctx.Err(), DeadlineExceeded());
  cancel();
  cancel_child();
}

TEST(Context, CallbacksRunOnceOnCancelAndNotAfterUnregistering) {
  auto [ctx, cancel] = WithCancel(Background());
  std::atomic<int> kept{0}, dropped{0};
  // `keep` has to live past the cancel; `drop` below leaves its scope first and so must not run.
  Registration keep = ctx.OnCancel([&](const errors::Error& err) {
    EXPECT_EQ(err, Canceled());
    ++kept;
  });
  { Registration drop = ctx.OnCancel([&](const errors::Error&) { ++dropped; }); }
  ctx.AfterCancel([&](const errors::Error&) { ++kept; });
  cancel();
  cancel();
  // One run from `OnCancel` and one from `AfterCancel`; the second `cancel` adds none.
  EXPECT_EQ(kept, 2);
  EXPECT_EQ(dropped, 0);

  int immediate = 0;
  ctx.AfterCancel([&](const errors::Error&) { ++immediate; });
  EXPECT_EQ(immediate, 1);
}

TEST(Context, ValuesCarryMetadataAndPeer) {
  Context ctx = Background().WithOutgoingMetadata({{"id", {"a"}}}).WithPeer({"10.0.0.1:1", "tls"});
  EXPECT_EQ(ctx.OutgoingMetadata().at("id"), std::vector<std::string>{"a"});
  ASSERT_TRUE(ctx.GetPeer());
  EXPECT_EQ(ctx.GetPeer()->auth_type, "tls");
  EXPECT_TRUE(Background().OutgoingMetadata().empty());
}

}  // namespace
}  // namespace vyn::vynctx
