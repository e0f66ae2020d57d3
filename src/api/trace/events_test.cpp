// Recording events on traces: fresh IDs, the link to the receiver, the
// metadata arguments, the flattened list and the event log.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "api/trace/trace.h"

namespace vyn::trace {
namespace {

// True for a text made of letters, digits, '-' and '_', so the '=' of padding and the '+' and '/'
// of standard base64 fail. An empty text passes, so the length has to be checked separately.
bool IsURLSafeBase64(const std::string& s) {
  // Plain char may be signed, and std::isalnum is undefined for negative values other than EOF,
  // hence the cast.
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

// A record with a chosen time, so that tests of order do not depend on the clock. Left without an
// ID, it is one that GetIDs skips.
Trace At(int64_t time, std::string id = "") {
  Trace t;
  t.Time = time;
  t.ID = std::move(id);
  return t;
}

TEST(Events, FirstEventGetsAFreshID) {
  Result<Trace> t = WithEvent(nullptr, "receive");
  ASSERT_TRUE(t.ok());
  EXPECT_TRUE(t->Parents.empty());
  EXPECT_EQ(t->Event, "receive");
  // 16 bytes are 128 bits; at 6 bits per character that takes 22 characters (21 hold just 126)
  // when no padding is added.
  EXPECT_EQ(t->ID.size(), 22u);
  EXPECT_TRUE(IsURLSafeBase64(t->ID)) << t->ID;
  EXPECT_GT(t->Time, 0);
  EXPECT_EQ(t->ServiceID, "");
  EXPECT_EQ(t->ServiceName, "");
  EXPECT_TRUE(t->Metadata.empty());
  EXPECT_EQ(t->GetIDs(), std::vector<std::string>{t->ID});
}

TEST(Events, LaterEventsReachTheIDThroughTheirParent) {
  Trace parent = At(1, "p");
  const Trace before = parent;
  Result<Trace> child = parent.WithEvent("forward");
  ASSERT_TRUE(child.ok());
  // NewEvent attaches the parent before it asks GetIDs, which then finds "p", so no ID is
  // generated.
  EXPECT_EQ(child->ID, "");
  ASSERT_EQ(child->Parents.size(), 1u);
  EXPECT_TRUE(child->Parents[0].Equal(parent));
  EXPECT_TRUE(parent.Equal(before));  // the receiver is not changed
  EXPECT_EQ(child->GetIDs(), std::vector<std::string>{"p"});
  Result<Trace> grandchild = WithEvent(&*child, "send");
  ASSERT_TRUE(grandchild.ok());
  EXPECT_EQ(grandchild->ID, "");
  EXPECT_EQ(grandchild->GetIDs(), std::vector<std::string>{"p"});
}

// Two ancestors exist here but neither has an ID. What counts is whether GetIDs finds one, not
// whether there is a parent.
TEST(Events, AnAncestryWithoutIDGetsOneOnTheNewEvent) {
  Trace parent = At(1);
  parent.Parents.push_back(At(0));
  Result<Trace> child = parent.WithEvent("x");
  ASSERT_TRUE(child.ok());
  EXPECT_EQ(child->ID.size(), 22u);
  EXPECT_EQ(child->GetIDs(), std::vector<std::string>{child->ID});
}

TEST(Events, TheRvalueFormTakesTheReceiverOver) {
  Trace t = At(1, "p");
  t.Metadata["k"] = "v";
  Result<Trace> child = std::move(t).WithEvent("x");
  ASSERT_TRUE(child.ok());
  ASSERT_EQ(child->Parents.size(), 1u);
  EXPECT_EQ(child->Parents[0].ID, "p");
  EXPECT_EQ(child->Parents[0].Metadata.at("k"), "v");
}

struct Named {
  std::string String() const { return "named"; }
};

TEST(Events, MetadataArguments) {
  struct Case {
    std::string name;
    std::function<Result<Trace>()> call;
    std::map<std::string, std::string> want;
  };
  // Each call is wrapped in a lambda so that it runs in the loop, under its own case name, and its
  // brace list of arguments lives as long as the call. In the third case 7 pairs with -3 and false
  // with 2u.
  std::vector<Case> cases = {
      {"texts of each kind", [] { return WithEvent(nullptr, "x", {"a", 1, "b", true}); },
       {{"a", "1"}, {"b", "true"}}},
      {"later pair wins", [] { return WithEvent(nullptr, "x", {"a", 1, "a", 2}); }, {{"a", "2"}}},
      {"keys by their text too", [] { return WithEvent(nullptr, "x", {7, -3, false, 2u}); },
       {{"7", "-3"}, {"false", "2"}}},
      {"own text form", [] { return At(1, "p").WithEvent("x", {"who", Named()}); }, {{"who", "named"}}},
      {"empty texts", [] { return WithEvent(nullptr, "x", {"", ""}); }, {{"", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<Trace> t = c.call();
    ASSERT_TRUE(t.ok()) << t.error().Text();
    EXPECT_EQ(t->Metadata, c.want);
  }
}

TEST(Events, AnOddNumberOfArgumentsIsRefused) {
  Trace parent = At(1, "p");
  // One call for each way in: no receiver, an lvalue and an rvalue, with 1, 3 and 1 arguments.
  // Trace(parent) is a temporary copy, which selects the && overload.
  for (Result<Trace> r : {WithEvent(nullptr, "x", {"a"}), parent.WithEvent("x", {"a", 1, "b"}),
                          Trace(parent).WithEvent("x", {"a"})}) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().Text(), "Got an odd number of key-value pairs");
  }
}

TEST(Events, IDsDiffer) {
  std::set<std::string> ids;
  for (int i = 0; i < 100; ++i) {
    Trace t;
    t.GenID();
    ids.insert(t.ID);
  }
  EXPECT_EQ(ids.size(), 100u);
}

TEST(Events, IDsFromSeveralThreads) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so the vector never reallocates and each thread writes its own
  // element without a lock.
  std::vector<std::string> ids(8);
  for (size_t i = 0; i < ids.size(); ++i) {
    threads.emplace_back([&ids, i] {
      for (int n = 0; n < 200; ++n) {
        Result<Trace> t = WithEvent(nullptr, "x");
        // Each pass overwrites the last, so the final comparison covers 8 IDs, one per thread, out
        // of 1600 generated.
        if (t.ok()) ids[i] = t->ID;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

// newest (3, "n") <- parent (1, "p") <- grandparent (2, "g")
Trace Chain() {
  // The parent's time lies before the grandparent's, so sorting by time and walking the ancestry
  // give different orders. Records are built from the oldest up because push_back copies them.
  Trace grandparent = At(2, "g");
  Trace parent = At(1, "p");
  parent.Parents.push_back(grandparent);
  Trace newest = At(3, "n");
  newest.Parents.push_back(parent);
  return newest;
}

std::vector<int64_t> Times(const std::vector<const Trace*>& list) {
  std::vector<int64_t> out;
  for (const Trace* t : list) out.push_back(t->Time);
  return out;
}

TEST(Events, FlattenSortsByTimeAndGetIDsListsAncestorsFirst) {
  Trace t = Chain();
  // The walk visits times 3, 1, 2 before sorting. GetIDs ignores times and puts ancestors first.
  EXPECT_EQ(Times(t.Flatten()), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(t.GetIDs(), (std::vector<std::string>{"g", "p", "n"}));
  EXPECT_EQ(GetIDs(nullptr), std::vector<std::string>{});
}

TEST(Events, SharedAncestorsCountOncePerPath) {
  Trace root = At(1, "r");
  Trace left = At(2, "l");
  left.Parents.push_back(root);
  Trace right = At(3);
  right.Parents.push_back(root);
  Trace merge = At(4);
  // Left and right each hold their own copy of root, so the tree has 1 + 2 + 2 = 5 records. Right
  // and merge have no ID and add nothing to the list.
  merge.Parents = {left, right};
  EXPECT_EQ(Times(merge.Flatten()), (std::vector<int64_t>{1, 1, 2, 3, 4}));
  EXPECT_EQ(merge.GetIDs(), (std::vector<std::string>{"r", "l", "r"}));
}

TEST(Events, LongChains) {
  Result<Trace> t = WithEvent(nullptr, "0");
  ASSERT_TRUE(t.ok());
  Trace chain = std::move(*t);
  for (int i = 1; i < 1000; ++i) {
    // The rvalue form moves the ancestry into the new event; the const& form would copy the whole
    // chain at each step.
    Result<Trace> next = std::move(chain).WithEvent(std::to_string(i));
    ASSERT_TRUE(next.ok());
    chain = std::move(*next);
  }
  std::vector<const Trace*> flat = chain.Flatten();
  ASSERT_EQ(flat.size(), 1000u);
  EXPECT_EQ(chain.GetIDs().size(), 1u);
  // Equal times are allowed, since two events can fall on the same clock reading.
  for (size_t i = 1; i < flat.size(); ++i) EXPECT_LE(flat[i - 1]->Time, flat[i]->Time);
}

TEST(Events, EventLog) {
  struct Case {
    std::string name;
    Trace trace;
    std::string want;
  };
  // With name and ID empty, the blanks of "%d | %s %s | %s" remain, which gives three between the
  // bars. The trim applies to the ends of the whole log, not to each line.
  Trace single = At(5);
  single.Event = "ev";
  Trace unnamed = At(5);
  Trace full = At(2);
  full.ServiceName = "router";
  full.ServiceID = "r1";
  full.Event = "forward";
  full.Metadata = {{"gw", "eui-1"}, {"n", "2"}};
  full.Parents.push_back(At(1));
  full.Parents[0].Event = "receive";
  std::vector<Case> cases = {
      {"single record", single, "5 |   | ev"},
      {"empty event loses its trailing blank", unnamed, "5 |   |"},
      {"oldest first with metadata", full, "1 |   | receive\n2 | router r1 | forward (gw=eui-1) (n=2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.trace.EventLog(), c.want);
  }
}

}  // namespace
}  // namespace vyn::trace
