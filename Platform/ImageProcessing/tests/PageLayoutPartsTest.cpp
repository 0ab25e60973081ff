// The zoning's dense tiles (summed down columns per band), its lone specks
// (looked up in a flat grid of cells) and its run count (the runs sized
// once), each against the plain form it replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "Components.h"
#include "PageLayout.h"

namespace {

using vkimgcor::Component;
using vkimgcor::InkMask;
using vkimgcor::Rect;

// The tile sums row by row and tile by tile.
std::vector<int32_t> TileInkByTile(const InkMask& mask, int32_t tile) {
  // Rounded up, so a partial tile at the right or bottom edge gets its own sum: width 401 with
  // tile 20 gives 21 tiles, the last one pixel wide.
  const int32_t gw = (mask.width + tile - 1) / tile, gh = (mask.height + tile - 1) / tile;
  std::vector<int32_t> ink(size_t(gw) * size_t(gh), 0);
  for (int32_t y = 0; y < mask.height; ++y) {
    const uint8_t* row = mask.Row(y);
    int32_t* line = ink.data() + size_t(y / tile) * size_t(gw);
    for (int32_t tx = 0, x0 = 0; tx < gw; ++tx, x0 += tile) {
      const int32_t x1 = std::min(mask.width, x0 + tile);
      int32_t sum = 0;
      // Adds the byte values, not the number of inked pixels: a byte of 255 counts as 255.
      for (int32_t x = x0; x < x1; ++x) sum += row[x];
      line[tx] += sum;
    }
  }
  return ink;
}

// The specks looked up in a hash map of cells.
void DropLoneSpecksByMap(const std::vector<Component>& comps, int32_t th, std::vector<uint8_t>& role) {
  // A third of th, but at least 2: th 24 gives 8, th 4 gives 2.
  const int32_t small = std::max(2, th / 3);
  // Both sides must fit, so a long thin component is not small.
  auto isSmall = [&](const Component& c) { return c.box.W() <= small && c.box.H() <= small; };
  std::unordered_map<int64_t, std::vector<int32_t>> grid;
  // The row goes in the upper 32 bits and the column in the lower; the mask keeps the column out
  // of the row's half.
  auto key = [](int64_t gx, int64_t gy) { return gy << 32 | (gx & 0xFFFFFFFF); };
  for (size_t i = 0; i < comps.size(); ++i) {
    // Only large components with role 0 enter the grid, so specks that lie near nothing but other
    // specks still count as lone.
    if (role[i] != 0 || isSmall(comps[i])) continue;
    const Rect& b = comps[i].box;
    // Boxes exclude their right and bottom edges, hence the - 1: with th 24, a box ending at 48
    // touches cells 0 and 1 but not 2. A component is listed in every cell it touches.
    for (int64_t gy = b.t / th; gy <= (b.b - 1) / th; ++gy)
      for (int64_t gx = b.l / th; gx <= (b.r - 1) / th; ++gx) grid[key(gx, gy)].push_back(int32_t(i));
  }
  for (size_t i = 0; i < comps.size(); ++i) {
    if (role[i] != 0 || !isSmall(comps[i])) continue;
    const Rect& b = comps[i].box;
    const Rect near{b.l - th, b.t - th, b.r + th, b.b + th};
    bool found = false;
    // Clamped to zero because the grid starts at the page's corner, while the widened box can
    // begin before it.
    for (int64_t gy = std::max(0, near.t) / th; gy <= std::max(0, near.b - 1) / th && !found; ++gy)
      for (int64_t gx = std::max(0, near.l) / th; gx <= std::max(0, near.r - 1) / th && !found; ++gx) {
        auto it = grid.find(key(gx, gy));
        if (it == grid.end()) continue;
        // Sharing a cell is not enough, so the box itself is tested against the widened one.
        // Meeting a component again in another cell does no harm, as one hit settles it.
        for (int32_t j : it->second)
          if (near.Intersects(comps[size_t(j)].box)) { found = true; break; }
      }
    // Specks are never in the grid, so changing a role here cannot affect a later speck and the
    // order does not matter.
    if (!found) role[i] = 1;
  }
}

// Paper with blobs of dense ink (halftone-like) and scattered specks; a
// quarter of the masks carry bytes above 1, which the sums take as they are.
InkMask MakeMask(int32_t w, int32_t h, int blobs, int speckPercent, uint8_t top, uint32_t seed) {
  std::minstd_rand rng(seed);
  InkMask m;
  m.width = w;
  m.height = h;
  m.px.assign(size_t(w) * size_t(h), 0);
  auto pct = [&](std::minstd_rand& r) { return int(r() % 100); };
  for (uint8_t& v : m.px)
    if (pct(rng) < speckPercent) v = uint8_t(1 + rng() % top);
  for (int b = 0; b < blobs; ++b) {
    // Blobs measure up to about half the page each way and may start anywhere; the loops below cut
    // them at the page edge.
    const int32_t bw = 1 + int32_t(rng() % uint32_t(std::max(1, w / 2))), bh = 1 + int32_t(rng() % uint32_t(std::max(1, h / 2)));
    const int32_t x0 = int32_t(rng() % uint32_t(w)), y0 = int32_t(rng() % uint32_t(h));
    const int fill = 30 + pct(rng) % 70;
    for (int32_t y = y0; y < std::min(h, y0 + bh); ++y)
      for (int32_t x = x0; x < std::min(w, x0 + bw); ++x)
        if (pct(rng) < fill) m.Row(y)[x] = uint8_t(1 + rng() % top);
  }
  return m;
}

}  // namespace

TEST(PageLayoutParts, DenseTileInkEqualsTheTileByTileSums) {
  struct Case {
    int32_t w, h, tile;
    int blobs, specks;
    uint8_t top;
    double level;
  };
  const Case cases[] = {
      {1, 1, 8, 0, 50, 1, 0.35},        {7, 300, 8, 2, 10, 1, 0.35},      {300, 7, 8, 2, 10, 1, 0.25},
      {400, 300, 8, 6, 2, 1, 0.35},     {401, 333, 20, 8, 5, 1, 0.25},    {1000, 700, 31, 5, 1, 1, 0.35},
      {640, 480, 4, 10, 20, 1, 0.35},   {300, 300, 8, 0, 100, 1, 0.35},   {1200, 1100, 257, 3, 3, 255, 0.35},
      {1300, 1290, 258, 3, 3, 255, 0.3}, {900, 2000, 300, 4, 1, 1, 0.25}, {513, 517, 16, 12, 0, 3, 0.5},
  };
  uint32_t seed = 1;
  size_t regions = 0;
  for (const Case& c : cases) {
    // Masks above half a million pixels run once, smaller ones twice. The seed advances with each
    // round, so no mask repeats.
    for (int round = 0; round < (int64_t(c.w) * c.h > 500000 ? 1 : 2); ++round, ++seed) {
      const InkMask m = MakeMask(c.w, c.h, c.blobs, c.specks, c.top, seed);
      const std::vector<int32_t> want = TileInkByTile(m, c.tile);
      // The number of bands may change how the work is split but never the sums.
      for (const size_t bands : {size_t(0), size_t(1), size_t(3)})
        EXPECT_EQ(vkimgcor::pagelayout_detail::TileInk(m, c.tile, bands), want)
            << c.w << "x" << c.h << " tile " << c.tile << " seed " << seed << " bands " << bands;
      regions += vkimgcor::pagelayout_detail::DenseRegions(m, c.tile, c.level).size();
    }
  }
  EXPECT_GT(regions, 0u);  // the masks hold dense regions to find
  // Full bands of the largest byte: the column sums at their widest.
  for (const int32_t tile : {257, 258, 300}) {
    InkMask m;
    // Five extra columns and one extra row leave partial tiles at the right and bottom edges.
    m.width = 3 * tile + 5;
    m.height = 5 * tile + 1;
    // A column of 257 such bytes sums to 65535, the largest 16-bit value; 258 of them give 65790.
    // The tile sizes lie on both sides of that limit.
    m.px.assign(size_t(m.width) * size_t(m.height), 255);
    // Clearing every seventh pixel of one row makes neighbouring columns differ, so a sum credited
    // to the wrong column can show.
    for (int32_t x = 0; x < m.width; x += 7) m.Row(tile / 2)[x] = 0;
    EXPECT_EQ(vkimgcor::pagelayout_detail::TileInk(m, tile), TileInkByTile(m, tile)) << "solid, tile " << tile;
  }
}

TEST(PageLayoutParts, LoneSpecksEqualTheHashedCellLookup) {
  struct Case {
    int32_t w, h, th;
    int count;
    int bigPercent;
  };
  const Case cases[] = {{1, 1, 4, 1, 0},         {50, 50, 4, 40, 50},      {2481, 3508, 24, 3000, 40},
                        {1654, 2339, 4, 2000, 5}, {800, 600, 60, 500, 90}, {300, 3000, 13, 800, 0},
                        {3000, 300, 7, 800, 100}};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round) {
      std::vector<Component> comps(size_t(c.count));
      std::vector<uint8_t> role(comps.size());
      // Has to stay the same formula as in DropLoneSpecksByMap, or the boxes meant as specks would
      // miss the size limit under test.
      const int32_t small = std::max(2, c.th / 3);
      for (size_t i = 0; i < comps.size(); ++i) {
        const bool big = int(rng() % 100) < c.bigPercent;
        // Large ones up to a few cells; one in fifty spans much of the page.
        const int32_t most = big ? (rng() % 50 == 0 ? std::min(std::max(c.w, c.h), 40 * c.th) : 3 * c.th) : small;
        const int32_t bw = 1 + int32_t(rng() % uint32_t(most)), bh = 1 + int32_t(rng() % uint32_t(most));
        const int32_t l = int32_t(rng() % uint32_t(c.w)), t = int32_t(rng() % uint32_t(c.h));
        // The corner lies on the page, so the clipped box is still at least one pixel wide and
        // high.
        comps[i].box = Rect{l, t, std::min(c.w, l + bw), std::min(c.h, t + bh)};
        comps[i].pixels = 1;
        const uint32_t r = rng() % 10;
        // Seven in ten get role 0, the only role the lookup considers; the others check that such
        // components neither change nor count as neighbours.
        role[i] = uint8_t(r < 7 ? 0 : r < 8 ? 1 : r < 9 ? 2 : 4);
      }
      // Both functions change the roles in place, so each gets its own copy.
      std::vector<uint8_t> got = role, want = role;
      vkimgcor::pagelayout_detail::DropLoneSpecks(comps, c.th, got);
      DropLoneSpecksByMap(comps, c.th, want);
      EXPECT_EQ(got, want) << c.w << "x" << c.h << " th " << c.th << " round " << round;
    }
  }
}

TEST(PageLayoutParts, RunCountIsTheNumberOfRunsFound) {
  struct Case {
    int32_t w, h, blobs, specks;
  };
  const Case cases[] = {{1, 1, 0, 100}, {1, 1, 0, 0}, {9, 5, 1, 50}, {64, 64, 0, 0}, {333, 200, 4, 10}, {1654, 40, 3, 2}};
  uint32_t seed = 100;
  for (const Case& c : cases) {
    const InkMask m = MakeMask(c.w, c.h, c.blobs, c.specks, 1, seed++);
    std::vector<vkimgcor::Run> runs;
    std::vector<Component> comps;
    vkimgcor::FindComponents(m, runs, comps);
    int64_t runsByRow = 0;
    for (int32_t y = 0; y < m.height; ++y)
      vkimgcor::ForEachInkRun(m.Row(y), m.width, [&](int32_t, int32_t) { ++runsByRow; });
    EXPECT_EQ(vkimgcor::CountInkRuns(m), runsByRow) << c.w << "x" << c.h;
    EXPECT_EQ(int64_t(runs.size()), runsByRow);
    // Equal capacity and size show that the vector was allocated to fit; growing by appending
    // would usually leave spare room.
    EXPECT_EQ(runs.capacity(), runs.size());
  }
}
