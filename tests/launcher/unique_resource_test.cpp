// The one owner of system handles: each handle it is given is closed exactly
// once, by whichever owner holds it last.
#include "unique_resource.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace norvane {
namespace {

std::vector<int>& closed() {
  static std::vector<int> handles;
  return handles;
}
void closeCounted(int handle) { closed().push_back(handle); }

using Counted = UniqueResource<int, closeCounted, -1>;

std::vector<const char*>& freed() {
  static std::vector<const char*> blocks;
  return blocks;
}
void freeCounted(const char* block) { freed().push_back(block); }

// A pointer kind, empty when null, as the system's allocated blocks are.
using CountedBlock = UniqueResource<const char*, freeCounted>;

// Stands for an API that hands a new handle back through a pointer.
bool openInto(int* out, int handle) {
  *out = handle;
  return true;
}

class UniqueResourceTest : public ::testing::Test {
protected:
  void SetUp() override {
    closed().clear();
    freed().clear();
  }
};

TEST_F(UniqueResourceTest, ClosesOnceWhenItGoesAndNeverTheEmptyValue) {
  {
    Counted held(7);
    Counted none;
    EXPECT_TRUE(held.valid());
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), -1);
  }
  EXPECT_EQ(closed(), std::vector<int>{7});
}

TEST_F(UniqueResourceTest, ResetClosesTheOldAndReleaseClosesNothing) {
  Counted held(1);
  held.reset(2);
  EXPECT_EQ(closed(), std::vector<int>{1});
  EXPECT_EQ(held.release(), 2);
  EXPECT_FALSE(held);
  held.reset();
  EXPECT_EQ(closed(), std::vector<int>{1});
}

TEST_F(UniqueResourceTest, MovesHandTheHandleOnAndCloseWhatTheTargetHeld) {
  Counted first(1);
  Counted second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(second.get(), 1);

  Counted third(3);
  third = std::move(second);
  EXPECT_EQ(closed(), std::vector<int>{3});
  EXPECT_EQ(third.get(), 1);

  Counted& self = third;
  third = std::move(self);
  EXPECT_EQ(third.get(), 1);
  EXPECT_EQ(closed(), std::vector<int>{3});
}

TEST_F(UniqueResourceTest, PutClosesWhatIsHeldAndTakesWhatTheApiWrites) {
  {
    Counted held(4);
    int* slot = held.put();
    EXPECT_EQ(closed(), std::vector<int>{4}); // released before the API writes
    EXPECT_EQ(*slot, -1);                     // an API that writes nothing leaves it empty
    ASSERT_TRUE(openInto(held.put(), 5));
    EXPECT_EQ(held.get(), 5);
    EXPECT_EQ(closed(), std::vector<int>{4}); // the empty value is not closed
  }
  EXPECT_EQ(closed(), (std::vector<int>{4, 5}));
}

TEST_F(UniqueResourceTest, PutOnAPointerKindStartsFromNull) {
  static const char text[] = "bloc";
  {
    CountedBlock block;
    const char** slot = block.put();
    EXPECT_EQ(*slot, nullptr);
    *slot = text;
    EXPECT_TRUE(block);
  }
  EXPECT_EQ(freed(), std::vector<const char*>{text});
}

} // namespace
} // namespace norvane
