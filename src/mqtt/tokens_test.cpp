/*
 * Checks both kinds of token through their public calls: one that is done from construction, and
 * one that is completed by the test itself, on the same thread or another. Errors are compared
 * after the wait, as a caller would read them.
 */
#include "mqtt/tokens.h"

#include <gtest/gtest.h>

#include <thread>

namespace vyn::mqtt {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

TEST(SimpleToken, IsCompleteFromTheStart) {
  errors::Error err = errors::New("boom");
  SimpleToken t(err);
  EXPECT_TRUE(t.Wait());
  EXPECT_TRUE(t.WaitTimeout(hours(1)));
  EXPECT_TRUE(t.WaitTimeout(milliseconds(0)));
  EXPECT_EQ(t.Error(), err);
  EXPECT_FALSE(SimpleToken({}).Error());
}

TEST(CompletionToken, PendingUntilCompleted) {
  CompletionToken t;
  // Nothing completes the token yet, so this wait has to run out after its 20 milliseconds.
  EXPECT_FALSE(t.WaitTimeout(milliseconds(20)));
  EXPECT_FALSE(t.Completed());
  EXPECT_FALSE(t.Error());

  errors::Error err = errors::New("refused");
  t.Complete(err);
  EXPECT_TRUE(t.WaitTimeout(milliseconds(0)));
  EXPECT_TRUE(t.Wait());
  EXPECT_EQ(t.Error(), err);
  // Only the first completion counts.
  t.Complete({});
  EXPECT_EQ(t.Error(), err);
}

TEST(CompletionToken, WakesWaitersOnOtherThreads) {
  auto t = std::make_shared<CompletionToken>();
  errors::Error err = errors::New("late");
  std::vector<std::thread> waiters;
  std::atomic<int> saw_error{0};
  for (int i = 0; i < 4; i++) {
    waiters.emplace_back([&, i] {
      // Threads 1 and 3 use the unbounded wait, 0 and 2 the bounded one. A thread that starts
      // waiting only after the completion must return as well, so the order of the threads does
      // not matter.
      bool done = i % 2 ? t->Wait() : t->WaitTimeout(hours(1));
      if (done && t->Error() == err) saw_error++;
    });
  }
  std::thread completer([&] { t->Complete(err); });
  completer.join();
  for (auto& w : waiters) w.join();
  EXPECT_EQ(saw_error, 4);
}

TEST(CompletionToken, RunsCallbacksOnceWithTheError) {
  CompletionToken t;
  std::vector<std::string> seen;
  // Queued while the token is pending and run by the first Complete; the later callback runs at
  // once with the same "x".
  t.OnComplete([&](const errors::Error& e) { seen.push_back("before:" + e.Text()); });
  t.Complete(errors::New("x"));
  t.OnComplete([&](const errors::Error& e) { seen.push_back("after:" + e.Text()); });
  t.Complete(errors::New("y"));
  EXPECT_EQ(seen, (std::vector<std::string>{"before:x", "after:x"}));
}

}  // namespace
}  // namespace vyn::mqtt
