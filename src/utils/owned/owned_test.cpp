/*
 * Checks the holder with two small families of records: shapes, which are abstract and copied
 * through `Clone()`, and a plain record kept through a base that has none. The tests cover deep
 * copies, the lookup by kind, and changes made through the type-erased `Holder`, which must show
 * in the `Owned` it refers to.
 */
#include "utils/owned/owned.h"

#include <string>

#include <gtest/gtest.h>

namespace vyn::owned {
namespace {

struct Shape {
  virtual ~Shape() = default;
  virtual std::unique_ptr<Shape> Clone() const = 0;
  virtual std::string Name() const = 0;
};
// Being final, it is looked up by comparing type ids.
struct Square final : Shape {
  int side = 0;
  std::unique_ptr<Shape> Clone() const override { return std::make_unique<Square>(*this); }
  std::string Name() const override { return "square"; }
};

struct Circle final : Shape {
  std::unique_ptr<Shape> Clone() const override { return std::make_unique<Circle>(*this); }
  std::string Name() const override { return "circle"; }
};
// Not final, so `As<Polygon>()` takes the `dynamic_cast` path and also finds classes derived from
// it.
struct Polygon : Shape {
  std::unique_ptr<Shape> Clone() const override { return std::make_unique<Polygon>(*this); }
  std::string Name() const override { return "polygon"; }
};
struct Triangle final : Polygon {
  // Without its own override a triangle would be cloned by `Polygon` and come back as a plain
  // polygon.
  std::unique_ptr<Shape> Clone() const override { return std::make_unique<Triangle>(*this); }
  std::string Name() const override { return "triangle"; }
};

// The virtual destructor lets a `Point` be deleted through the `Record` pointer that the holder
// keeps.
struct Record {
  virtual ~Record() = default;
};
struct Point : Record {
  int x = 0;
};

TEST(Owned, CopiesOfAPolymorphicRecordAreClonesOfItsClass) {
  auto square = std::make_unique<Square>();
  square->side = 3;
  Owned<Shape> a = std::move(square);
  Owned<Shape> b = a;
  ASSERT_TRUE(b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(b->Name(), "square");
  ASSERT_NE(b.As<Square>(), nullptr);
  // Changes the clone only; the original keeps its side of 3.
  b.As<Square>()->side = 4;
  EXPECT_EQ(a.As<Square>()->side, 3);
  b = Owned<Shape>(nullptr);
  EXPECT_FALSE(b);
  // An empty holder gives null for any kind, as `As` tests the pointer before it reads the type.
  EXPECT_EQ(b.As<Square>(), nullptr);
}

TEST(Owned, AsGivesTheRecordOnlyAsItsOwnKindOrABaseOfIt) {
  Owned<Shape> circle = std::make_unique<Circle>();
  Owned<Shape> triangle = std::make_unique<Triangle>();
  EXPECT_EQ(circle.As<Circle>(), circle.get());
  EXPECT_EQ(circle.As<Square>(), nullptr);
  EXPECT_EQ(circle.As<Polygon>(), nullptr);
  EXPECT_EQ(triangle.As<Triangle>(), triangle.get());
  EXPECT_EQ(triangle.As<Polygon>(), triangle.get());
  EXPECT_EQ(triangle.As<Circle>(), nullptr);
  EXPECT_EQ(Owned<Shape>().As<Circle>(), nullptr);
}

TEST(Owned, CopiesOfAPlainRecordAreDeepAndReachableThroughTheBase) {
  Point p;
  p.x = 7;
  Owned<Point, Record> a = p;
  Owned<Point, Record> c;
  EXPECT_FALSE(c.has_value());
  EXPECT_EQ(c.value_or_empty().x, 0);
  c = a;
  // Changed after the copy, so `c` must still read 7.
  a->x = 8;
  EXPECT_EQ(c->x, 7);
  // Refers to `c` itself, so resetting or filling one is seen through the other.
  Holder<Record>& erased = c;
  EXPECT_EQ(erased.base(), c.get());
  erased.reset();
  EXPECT_FALSE(c);
  Record* made = erased.Ensure([] { return std::make_unique<Point>(); });
  EXPECT_EQ(made, c.get());
  // `emplace` destroys the record that `made` points to, so `made` must not be used from here on.
  EXPECT_EQ(c.emplace().x, 0);
}

// A type description as the codec's field tables hold one.
struct PointType {
  // The plus turns the lambda into a plain function pointer. `Ensure` finds the member callable
  // and uses it instead of calling the object.
  std::unique_ptr<Record> (*make)() = +[]() -> std::unique_ptr<Record> { return std::make_unique<Point>(); };
};

TEST(Owned, EnsureTakesAFactoryOrATypeDescription) {
  Owned<Point, Record> a;
  Holder<Record>& erased = a;
  Record* made = erased.Ensure(PointType{});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made, a.get());
  a->x = 5;
  // Present records are kept.
  EXPECT_EQ(erased.Ensure(PointType{}), made);
  // The 5 would be 0 had the second `Ensure` built a new record.
  EXPECT_EQ(a->x, 5);
}

}  // namespace
}  // namespace vyn::owned
