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

// Pattern fills cost the pixels of line they draw at the page's scale: lines
// closer than a pixel count a pixel apart, dashes only where a period spans a
// pixel; past a few dozen times the page's area, the later fills are painted
// solid for the page and get their patterns back after it.
TEST(DxfPageBudget, PatternFillsByThePixelsTheyDraw) {
  struct Case {
    const char* what;
    std::string bytes;
    int side;  // of the page, in pixels
    size_t solid;  // fills painted solid
  } cases[] = {
      {"lines a thousandth of the square apart, short dashes", dxftest::PatternHatches(1, 1e6, 667, 1667), 960, 0},
      {"twenty such hatches over one another", dxftest::PatternHatches(20, 1e6, 667, 1667), 960, 13},
      {"twenty such hatches on a small page", dxftest::PatternHatches(20, 1e6, 667, 1667), 96, 4},
      {"twenty solid-line hatches a millionth apart", dxftest::PatternHatches(20, 1e6, 1, 0), 960, 4},
      {"a millionth apart: drawn a pixel apart", dxftest::PatternHatches(1, 1e6, 1, 0), 960, 0},
      {"a millionth apart with dashes under a pixel", dxftest::PatternHatches(1, 1e6, 1, 1), 3000, 0},
      {"twenty hatches of lines wider apart", dxftest::PatternHatches(20, 1000, 50, 5), 960, 0},
      // Fills inside blocks cost what each copy draws, through nested and
      // arrayed inserts; a shared fill painted solid is solid in every copy.
      {"a dense hatch inserted once", dxftest::InsertedPatternHatches(1, 1e6, 667, 1667, 1, 1), 960, 0},
      {"twenty dense hatches inserted once", dxftest::InsertedPatternHatches(20, 1e6, 667, 1667, 1, 1), 960, 13},
      {"twenty dense hatches through a nested insert",
       dxftest::InsertedPatternHatches(20, 1e6, 667, 1667, 1, 1, true), 960, 13},
      {"a dense hatch in 40 x 25 copies", dxftest::InsertedPatternHatches(1, 1e6, 667, 1667, 40, 25), 960, 0},
      {"a hundred dense hatches in 40 x 25 copies", dxftest::InsertedPatternHatches(100, 1e6, 667, 1667, 40, 25), 960,
       100},
      {"wide hatches in 40 x 25 copies", dxftest::InsertedPatternHatches(20, 1000, 50, 5, 40, 25), 960, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dxftest::Drawing d;
    ASSERT_EQ(dxftest::Read(c.bytes, d.get()), 1);
    const VecRect view = {0, 0, c.side, c.side};
    ASSERT_EQ(V_VecSetViewport(d.get(), &view), 1);
    EXPECT_TRUE(vfdxf::PageWithinBudget(d.get()));
    // The brushes of the layers' fills, then of the blocks' fills.
    auto kinds = [&d] {
      std::vector<uint32_t> out;
      dxftest::AllObjects all(d.get());
      for (const auto& o : all.objects)
        if (o.kind == VEC_KIND_POLYDRAW) out.push_back(o.As<VecPolyDrawObject>().brush.kind);
      for (int32_t g = 0; g < V_VecGetGroupCount(d.get()); g++) {
        const VecGroup group = {sizeof(VecGroup), g};
        std::vector<dxftest::Object> objects = dxftest::ObjectsOf(d.get(), nullptr, &group);
        for (const auto& o : objects)
          if (o.kind == VEC_KIND_POLYDRAW) out.push_back(o.As<VecPolyDrawObject>().brush.kind);
        dxftest::FreeObjects(objects);
      }
      return out;
    };
    const std::vector<uint32_t> before = kinds();
    ASSERT_FALSE(before.empty());
    {
      const vfdxf::PatternsForPage page(d.get(), c.side, c.side);
      EXPECT_TRUE(page.Fitted());
      EXPECT_EQ(page.SolidFills(), c.solid);
      // The first fills keep their lines, the later ones are solid.
      const std::vector<uint32_t> during = kinds();
      ASSERT_EQ(during.size(), before.size());
      for (size_t i = 0; i < during.size(); i++) EXPECT_EQ(during[i], i + c.solid < during.size() ? 3u : 0u) << i;
    }
    EXPECT_EQ(kinds(), before);
  }
}

// Past the count's cap of visits, a layer's fill already counted keeps its
// lines; the fills of blocks, whose later copies went uncounted, go solid.
TEST(DxfPageBudget, PastTheCapCountedLayerFillsKeepTheirLines) {
  // A dense hatch on the layer, then 32 x 32 copies of a block of 32 x 32
  // copies of a block holding a small hatch: over two million visits.
  std::vector<std::string> l = {"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "H", "10", "0", "20", "0"};
  const std::vector<std::string> small = dxftest::PatternHatchRecords(1, 1000, 50, 0);
  l.insert(l.end(), small.begin(), small.end());
  l.insert(l.end(), {"0", "ENDBLK", "0", "BLOCK", "2", "A", "10", "0", "20", "0", "0", "INSERT", "2", "H", "10", "0",
                     "20", "0", "70", "32", "71", "32", "44", "1000", "45", "1000", "0", "ENDBLK", "0", "ENDSEC", "0",
                     "SECTION", "2", "ENTITIES"});
  const std::vector<std::string> dense = dxftest::PatternHatchRecords(1, 1e6, 667, 1667);
  l.insert(l.end(), dense.begin(), dense.end());
  l.insert(l.end(), {"0", "INSERT", "2", "A", "10", "0", "20", "0", "70", "32", "71", "32", "44", "32000", "45",
                     "32000", "0", "ENDSEC", "0", "EOF"});
  dxftest::Drawing d;
  ASSERT_EQ(dxftest::Read(dxftest::Dxf(l), d.get()), 1);
  const VecRect view = {0, 0, 960, 960};
  ASSERT_EQ(V_VecSetViewport(d.get(), &view), 1);
  auto brushKinds = [&d](const VecGroup* group) {
    std::vector<uint32_t> out;
    std::vector<dxftest::Object> objects = dxftest::ObjectsOf(d.get(), nullptr, group);
    for (const auto& o : objects)
      if (o.kind == VEC_KIND_POLYDRAW) out.push_back(o.As<VecPolyDrawObject>().brush.kind);
    dxftest::FreeObjects(objects);
    return out;
  };
  VecLayer layer;
  ASSERT_EQ(V_VecGetLayerByIndex(d.get(), 0, &layer), 1);
  auto layerKinds = [&d, &layer] {
    std::vector<uint32_t> out;
    std::vector<dxftest::Object> objects = dxftest::ObjectsOf(d.get(), &layer);
    for (const auto& o : objects)
      if (o.kind == VEC_KIND_POLYDRAW) out.push_back(o.As<VecPolyDrawObject>().brush.kind);
    dxftest::FreeObjects(objects);
    return out;
  };
  const VecGroup h = {sizeof(VecGroup), 0};
  ASSERT_EQ(layerKinds(), std::vector<uint32_t>{3});
  ASSERT_EQ(brushKinds(&h), std::vector<uint32_t>{3});
  {
    const vfdxf::PatternsForPage page(d.get(), 960, 960);
    EXPECT_TRUE(page.Fitted());
    EXPECT_EQ(page.SolidFills(), 1u);
    EXPECT_EQ(layerKinds(), std::vector<uint32_t>{3});
    EXPECT_EQ(brushKinds(&h), std::vector<uint32_t>{0});
  }
  EXPECT_EQ(brushKinds(&h), std::vector<uint32_t>{3});
}

// Each family of a pattern counts by its own values: one that gives fewer
// than five (angle, base, offsets) counts as zero for the rest.
TEST(DxfPageBudget, PatternFamiliesCountAlone) {
  auto family = [](std::vector<double> values) {
    std::vector<double> out(1);
    const int32_t c = (int32_t)values.size();
    std::memcpy(&out[0], &c, sizeof(c));
    out.insert(out.end(), values.begin(), values.end());
    return out;
  };
  const std::vector<double> wide = family({0.5, 0, 0, 3, 40, 2, -2}), bare = family({1.2});
  auto pixelsOf = [](const std::vector<double>& slots) {
    dxftest::Drawing d;
    EXPECT_EQ(dxftest::Read(dxftest::PatternHatches(1, 1000, 50, 0), d.get()), 1);
    dxftest::AllObjects all(d.get());
    EXPECT_EQ(all.objects.size(), 1u);
    VecObject h = all.objects[0].handle;
    VecBrushDesc brush;
    std::memset(&brush, 0, sizeof(brush));
    EXPECT_EQ(V_VecGetObjectAttributesA(d.get(), &h, nullptr, nullptr, &brush, nullptr), 1);
    brush.u.pattern.count = (int32_t)slots.size();
    brush.u.pattern.slots = const_cast<double*>(slots.data());
    EXPECT_EQ(V_VecSetObjectAttributesA(d.get(), &h, nullptr, nullptr, &brush, nullptr, 0), 1);
    return vfdxf::PatternPixels(d.get(), &h, 0.5);
  };
  std::vector<double> both = wide;
  both.insert(both.end(), bare.begin(), bare.end());
  const double alone = pixelsOf(bare);
  EXPECT_GT(alone, 0);
  // Given the first family's offsets, the bare one would count its lines 40 apart.
  EXPECT_DOUBLE_EQ(pixelsOf(both), pixelsOf(wide) + alone);
}

}  // namespace
