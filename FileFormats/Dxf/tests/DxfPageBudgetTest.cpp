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

// `count` squares of `side` units, each hatched with one family of lines
// `offset` apart at 30 degrees, dashed `dash` on and off (0: solid lines).
std::string PatternHatches(int count, double side, double offset, double dash) {
  std::vector<std::string> l = {"0", "SECTION", "2", "ENTITIES"};
  const std::string s = std::to_string(side);
  for (int i = 0; i < count; i++) {
    l.insert(l.end(), {"0", "HATCH", "8", "0", "62", "1", "2", "P", "70", "0", "71", "0", "91", "1", "92", "3", "72",
                       "0", "73", "1", "93", "4", "10", "0", "20", "0", "10", s, "20", "0", "10", s, "20", s, "10",
                       "0", "20", s, "97", "0", "75", "0", "76", "2", "52", "0", "41", "1", "77", "0", "78", "1", "53",
                       "30", "43", "0", "44", "0", "45", "0", "46", std::to_string(offset)});
    if (dash > 0) l.insert(l.end(), {"79", "2", "49", std::to_string(dash), "49", std::to_string(-dash)});
    else l.insert(l.end(), {"79", "0"});
    l.insert(l.end(), {"98", "0"});
  }
  l.insert(l.end(), {"0", "ENDSEC", "0", "EOF"});
  return dxftest::Dxf(l);
}

// Pattern fills cost the pixels of line they draw at the page's scale: lines
// closer than a pixel count a pixel apart, dashes only where a period spans a
// pixel; a page drawing more than a few dozen times its area is refused.
TEST(DxfPageBudget, PatternFillsByThePixelsTheyDraw) {
  struct Case {
    const char* what;
    std::string bytes;
    int side;  // of the page, in pixels
    bool within;
  } cases[] = {
      {"lines a thousandth of the square apart, short dashes", PatternHatches(1, 1e6, 667, 1667), 960, true},
      {"twenty such hatches over one another", PatternHatches(20, 1e6, 667, 1667), 960, false},
      {"twenty such hatches on a small page", PatternHatches(20, 1e6, 667, 1667), 96, false},
      {"a millionth apart: drawn a pixel apart", PatternHatches(1, 1e6, 1, 0), 960, true},
      {"a millionth apart with dashes under a pixel", PatternHatches(1, 1e6, 1, 1), 3000, true},
      {"twenty hatches of lines wider apart", PatternHatches(20, 1000, 50, 5), 960, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dxftest::Drawing d;
    ASSERT_EQ(dxftest::Read(c.bytes, d.get()), 1);
    const VecRect view = {0, 0, c.side, c.side};
    ASSERT_EQ(V_VecSetViewport(d.get(), &view), 1);
    EXPECT_TRUE(vfdxf::PageWithinBudget(d.get()));
    EXPECT_EQ(vfdxf::PatternsWithinPage(d.get(), c.side, c.side), c.within);
  }
}

}  // namespace
