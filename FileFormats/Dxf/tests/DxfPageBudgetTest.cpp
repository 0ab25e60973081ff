// The work a page may cost, clones expanded: fan-outs of blocks through
// nested inserts, clones of a group already on the path, and large blocks
// drawn a few times.
#include <gtest/gtest.h>

#include "DxfTestSupport.h"

namespace {

// A block of leaf lines, then blocks each inserting the next `fanOut` times
// the model space inserting the outermost `top` times.
std::string Nested(int levels, int fanOut, int leafLines, int top = 1) {
  std::vector<std::string> l = {"0", "SECTION", "2", "BLOCKS"};
  const auto block = [&](int i) {
    l.insert(l.end(), {"0", "BLOCK", "2", "B" + std::to_string(i), "10", "0", "20", "0"});
  };
  const auto insert = [&](int i, int k) {
    l.insert(l.end(),
             {"0", "INSERT", "2", "B" + std::to_string(i), "10", std::to_string(k % 7), "20", std::to_string(k % 5)});
  };
  block(levels);
  for (int k = 0; k < leafLines; k++)
    l.insert(l.end(), {"0", "LINE", "10", std::to_string(k), "20", "0", "11", std::to_string(k), "21", "1"});
  l.insert(l.end(), {"0", "ENDBLK"});
  for (int i = levels - 1; i >= 0; i--) {
    block(i);
    for (int k = 0; k < fanOut; k++) insert(i + 1, k);
    l.insert(l.end(), {"0", "ENDBLK"});
  }
  l.insert(l.end(), {"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"});
  for (int k = 0; k < top; k++) insert(0, k);
  l.insert(l.end(), {"0", "ENDSEC", "0", "EOF"});
  return dxftest::Dxf(l);
}

TEST(DxfPageBudget, Cases) {
  struct Case {
    const char* what;
    std::string bytes;
    bool within;
  } cases[] = {
      {"ten inserts of ten lines", Nested(1, 10, 10), true},
      {"five levels of ten: 10^5 lines", Nested(5, 10, 1), true},
      {"six levels of ten: 10^6 lines", Nested(6, 10, 1), false},
      // What a drawing stores may be drawn a few times over the fixed budget.
      {"a block of 30,000 lines drawn 36 times", Nested(0, 0, 30000, 36), true},
      {"a block of 30,000 lines drawn 100 times", Nested(0, 0, 30000, 100), false},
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
  for (const int back : {9, 90}) {
    SCOPED_TRACE(back);
    dxftest::Drawing d;
    ASSERT_EQ(dxftest::Read(Nested(5, 10, 1), d.get()), 1);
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
