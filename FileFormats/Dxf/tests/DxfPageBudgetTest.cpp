// The work a page may cost, clones expanded: fan-outs of blocks through
// nested inserts, clones of a group already on the path, and large blocks
// drawn a few times.
#include <gtest/gtest.h>

#include "DxfTestSupport.h"

namespace {

TEST(DxfPageBudget, Cases) {
  struct Case {
    const char* what;
    std::string bytes;
    bool within;
  } cases[] = {
      {"ten inserts of ten lines", dxftest::NestedInserts(1, 10, 10), true},
      {"five levels of ten: 10^5 lines", dxftest::NestedInserts(5, 10, 1), true},
      {"six levels of ten: 10^6 lines and 1.1 million inserts", dxftest::NestedInserts(6, 10, 1), false},
      // What a drawing stores may be drawn a few times over the fixed budget.
      {"a block of 30,000 lines drawn 50 times", dxftest::NestedInserts(0, 0, 30000, 50), true},
      {"a block of 30,000 lines drawn 100 times", dxftest::NestedInserts(0, 0, 30000, 100), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dxftest::Drawing d;
    ASSERT_EQ(dxftest::Read(c.bytes, d.get()), 1);
    EXPECT_EQ(vfdxf::PageWithinBudget(d.get()), c.within);
  }
}

// The reader never lets a block reach itself, but a host's drawing may: a
// clone of a group already on the path shows nothing, yet costs its walk.
TEST(DxfPageBudget, ClonesOfAGroupOnThePathAreWalkedAllTheSame) {
  for (const int back : {9, 300}) {
    SCOPED_TRACE(back);
    dxftest::Drawing d;
    ASSERT_EQ(dxftest::Read(dxftest::NestedInserts(5, 10, 1), d.get()), 1);
    VecLayer layer;
    ASSERT_EQ(V_VecGetLayerByIndex(d.get(), 0, &layer), 1);
    std::vector<dxftest::Object> top = dxftest::ObjectsOf(d.get(), &layer);
    ASSERT_EQ(top.size(), 1u);
    VecCloneObject outermost = top[0].As<VecCloneObject>();
    // Down the chain of blocks, each given `back` clones of the outermost.
    VecGroup g = outermost.group;
    for (int level = 1; level < 5; level++) {
      std::vector<dxftest::Object> inner = dxftest::ObjectsOf(d.get(), nullptr, &g);
      ASSERT_FALSE(inner.empty());
      g = inner[0].As<VecCloneObject>().group;
      for (int k = 0; k < back; k++) ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &g, VEC_KIND_CLONE, &outermost, nullptr), 1);
      dxftest::FreeObjects(inner);
    }
    EXPECT_EQ(vfdxf::PageWithinBudget(d.get()), back < 10);
    dxftest::FreeObjects(top);
  }
}

}  // namespace
