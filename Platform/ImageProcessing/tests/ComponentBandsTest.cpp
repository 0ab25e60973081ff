// Runs, components and masks made by bands of rows (on the band threads)
// against the one-thread forms they replaced, kept here: every run, label,
// box and pixel count the same for any number of bands, on masks whose
// shapes cross the bands' edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Components.h"
#include "PageInk.h"
#include "vkbitmap.h"

namespace {

using vkimgcor::Component;
using vkimgcor::InkMask;
using InkRun = vkimgcor::Run;

// The former run finder: a byte at a time, eight clear bytes skipped.
template <typename F>
void RunsByByte(const uint8_t* row, int32_t width, F f) {
  int32_t x = 0;
  while (x < width) {
    if (!row[x]) { ++x; continue; }
    const int32_t x0 = x;
    while (x < width && row[x]) ++x;
    f(x0, x);
  }
}

int32_t SerialRoot(std::vector<int32_t>& parent, int32_t i) {
  while (parent[size_t(i)] != i) {
    parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    i = parent[size_t(i)];
  }
  return i;
}

// The former labelling: one union-find over all runs, row after row.
void SerialLabels(std::vector<InkRun>& runs, std::vector<Component>& components) {
  components.clear();
  std::vector<int32_t> parent(runs.size());
  std::iota(parent.begin(), parent.end(), 0);
  size_t prevBegin = 0, prevEnd = 0;
  for (size_t begin = 0, end = 0; begin < runs.size(); begin = end) {
    const int32_t y = runs[begin].y;
    for (end = begin; end < runs.size() && runs[end].y == y; ++end) {
    }
    if (prevEnd == prevBegin || runs[prevBegin].y != y - 1) prevBegin = prevEnd = begin;
    size_t p = prevBegin;
    for (size_t c = begin; c < end; ++c) {
      while (p < prevEnd && runs[p].x1 < runs[c].x0) ++p;
      for (size_t q = p; q < prevEnd && runs[q].x0 <= runs[c].x1; ++q) {
        const int32_t a = SerialRoot(parent, int32_t(q)), b = SerialRoot(parent, int32_t(c));
        if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
      }
    }
    prevBegin = begin;
    prevEnd = end;
  }
  std::vector<int32_t> label(runs.size(), -1);
  for (size_t i = 0; i < runs.size(); ++i) {
    const int32_t root = SerialRoot(parent, int32_t(i));
    if (label[size_t(root)] < 0) {
      label[size_t(root)] = int32_t(components.size());
      components.push_back(Component{});
    }
    InkRun& run = runs[i];
    run.label = label[size_t(root)];
    Component& c = components[size_t(run.label)];
    c.box.Add(vkimgcor::Rect{run.x0, run.y, run.x1, run.y + 1});
    c.pixels += run.x1 - run.x0;
  }
}

std::vector<InkRun> SerialRuns(const InkMask& m) {
  std::vector<InkRun> runs;
  for (int32_t y = 0; y < m.height; ++y)
    RunsByByte(m.Row(y), m.width, [&](int32_t x0, int32_t x1) { runs.push_back(InkRun{y, x0, x1, 0}); });
  return runs;
}

void ExpectSameComponents(const std::vector<InkRun>& got, const std::vector<Component>& gotComps,
                          const std::vector<InkRun>& want, const std::vector<Component>& wantComps) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_TRUE(got[i].y == want[i].y && got[i].x0 == want[i].x0 && got[i].x1 == want[i].x1 &&
                got[i].label == want[i].label)
        << "run " << i << " at " << want[i].x0 << "," << want[i].y << ": label " << got[i].label << " not "
        << want[i].label;
  ASSERT_EQ(gotComps.size(), wantComps.size());
  for (size_t i = 0; i < wantComps.size(); ++i) {
    const Component &a = gotComps[i], &b = wantComps[i];
    ASSERT_TRUE(a.box.l == b.box.l && a.box.t == b.box.t && a.box.r == b.box.r && a.box.b == b.box.b &&
                a.pixels == b.pixels)
        << "component " << i;
  }
}

InkMask Blank(int32_t w, int32_t h) {
  InkMask m;
  m.width = w;
  m.height = h;
  m.px.assign(size_t(w) * size_t(h), 0);
  return m;
}

void Fill(InkMask& m, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v = 1) {
  for (int32_t y = std::max(0, y0); y < std::min(m.height, y1); ++y)
    for (int32_t x = std::max(0, x0); x < std::min(m.width, x1); ++x) m.Row(y)[x] = v;
}

// Shapes on the edges between the rows of `bands` bands: U shapes whose
// bar is a band's last row (the arms meet only below), arches whose bar is
// a band's first row, diagonal steps that touch only at corners across an
// edge, and steps one pixel short of touching.
InkMask EdgeShapes(int32_t w, int32_t h, size_t bands) {
  InkMask m = Blank(w, h);
  for (size_t b = 1; b < bands; ++b) {
    const int32_t edge = vkimgcor::BandRow(h, bands, b);  // first row of band b
    const int32_t x = int32_t(b * 37 % size_t(std::max(1, w - 40)));
    Fill(m, x, edge - 12, x + 2, edge);           // U: arms above the edge ...
    Fill(m, x + 8, edge - 12, x + 10, edge);
    Fill(m, x, edge - 1, x + 10, edge);           // ... joined on the band's last row
    Fill(m, x + 14, edge, x + 24, edge + 1);      // arch: bar on the next band's first row
    Fill(m, x + 14, edge, x + 16, edge + 12);
    Fill(m, x + 22, edge, x + 24, edge + 12);
    Fill(m, x + 27, edge - 1, x + 28, edge);      // corner touch across the edge
    Fill(m, x + 28, edge, x + 29, edge + 1);
    Fill(m, x + 31, edge - 1, x + 32, edge);      // a column apart: no touch
    Fill(m, x + 33, edge, x + 34, edge + 1);
    // A right arm that joins the left arm's piece only two bands down.
    Fill(m, x + 36, edge - 5, x + 37, edge + 30);
    Fill(m, x + 39, edge - 3, x + 40, edge + 30);
    Fill(m, x + 36, edge + 29, x + 40, edge + 30);
  }
  return m;
}

// Random specks and blocks; bytes above 1 count as ink.
InkMask Specks(int32_t w, int32_t h, int percent, uint32_t seed) {
  std::mt19937 rng(seed);
  InkMask m = Blank(w, h);
  for (uint8_t& v : m.px)
    if (int(rng() % 100) < percent) v = uint8_t(1 + rng() % 255);
  for (int i = 0; i < 6; ++i) {
    const int32_t x = int32_t(rng() % uint32_t(w)), y = int32_t(rng() % uint32_t(h));
    Fill(m, x, y, x + 1 + int32_t(rng() % 40), y + 1 + int32_t(rng() % 40), 1);
  }
  return m;
}

// Lines of glyph-like rings and strokes, with rules across and down.
InkMask TextLike(int32_t w, int32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  InkMask m = Blank(w, h);
  for (int32_t y = 6; y + 24 < h; y += 31)
    for (int32_t x = 5; x + 20 < w;) {
      const int32_t gw = 6 + int32_t(rng() % 12), gh = 10 + int32_t(rng() % 12), t = 1 + int32_t(rng() % 3);
      const int32_t top = y + 22 - gh;
      Fill(m, x, top, x + gw, top + t);
      Fill(m, x, y + 22 - t, x + gw, y + 22);
      Fill(m, x, top, x + t, y + 22);
      if (rng() % 3) Fill(m, x + gw - t, top, x + gw, y + 22);
      if (rng() % 5 == 0) Fill(m, x + gw / 2, y + 25, x + gw / 2 + 2, y + 27);  // a dot below
      x += gw + 2 + int32_t(rng() % 4) + (rng() % 6 == 0 ? 12 : 0);
    }
  Fill(m, 3, h / 2, w - 3, h / 2 + 2);
  Fill(m, w / 3, 2, w / 3 + 2, h - 2);
  return m;
}

struct MaskCase {
  std::string name;
  InkMask mask;
};

std::vector<MaskCase> Masks() {
  std::vector<MaskCase> out;
  // Widths on either side of 8, 32 and 64 pixels, and single pixels each way.
  for (const int32_t w : {1, 2, 7, 8, 9, 31, 32, 33, 63, 64, 65, 127, 128, 129, 333})
    for (const int32_t h : {1, 3, 70}) out.push_back({"specks " + std::to_string(w) + "x" + std::to_string(h), Specks(w, h, 35, uint32_t(w * 131 + h))});
  out.push_back({"sparse specks", Specks(1001, 700, 2, 5)});
  out.push_back({"dense specks", Specks(517, 300, 80, 6)});
  out.push_back({"text", TextLike(1203, 900, 7)});
  out.push_back({"text, last column inked", TextLike(640, 333, 8)});
  Fill(out.back().mask, 639, 0, 640, 333);
  InkMask black = Blank(777, 301);
  Fill(black, 0, 0, 777, 301);
  out.push_back({"black", std::move(black)});
  InkMask rows = Blank(300, 200);  // full rows between empty ones
  for (int32_t y = 0; y < 200; y += 3) Fill(rows, 0, y, 300, y + 1);
  out.push_back({"striped", std::move(rows)});
  for (const size_t bands : {2, 3, 5, 16}) out.push_back({"edges of " + std::to_string(bands), EdgeShapes(700, 640, bands)});
  return out;
}

TEST(ComponentBands, RunsAreThoseFoundByteByByte) {
  std::mt19937 rng(3);
  for (int32_t width = 1; width <= 300; width += width < 140 ? 1 : 37) {
    for (int round = 0; round < 6; ++round) {
      std::vector<uint8_t> row(static_cast<size_t>(width));
      const int percent = round * 20;
      for (uint8_t& v : row) v = int(rng() % 100) < percent ? uint8_t(1 + rng() % 255) : 0;
      if (round == 5) row.assign(row.size(), 0xFF);
      std::vector<std::pair<int32_t, int32_t>> got, want;
      vkimgcor::ForEachInkRun(row.data(), width, [&](int32_t a, int32_t b) { got.emplace_back(a, b); });
      RunsByByte(row.data(), width, [&](int32_t a, int32_t b) { want.emplace_back(a, b); });
      ASSERT_EQ(got, want) << "width " << width << " round " << round;
      ASSERT_EQ(vkimgcor::CountRowInkRuns(row.data(), width), int64_t(want.size())) << "width " << width;
    }
  }
}

TEST(ComponentBands, ComponentsAreTheSerialOnesForAnyBands) {
  for (const MaskCase& c : Masks()) {
    SCOPED_TRACE(c.name);
    std::vector<InkRun> want = SerialRuns(c.mask);
    std::vector<Component> wantComps;
    SerialLabels(want, wantComps);
    for (const size_t bands : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(5), size_t(16), size_t(c.mask.height)}) {
      SCOPED_TRACE(bands);
      std::vector<InkRun> got{InkRun{9, 9, 9, 9}};  // what was there goes
      std::vector<Component> gotComps(3);
      vkimgcor::FindComponents(c.mask, got, gotComps, bands);
      ExpectSameComponents(got, gotComps, want, wantComps);
      EXPECT_EQ(vkimgcor::CountInkRuns(c.mask, bands), int64_t(want.size()));
      // Labelling found runs cuts its own bands, at row starts.
      std::vector<InkRun> relabelled = want;
      for (InkRun& r : relabelled) r.label = -7;
      std::vector<Component> relabelledComps;
      vkimgcor::LabelRuns(relabelled, relabelledComps, bands);
      ExpectSameComponents(relabelled, relabelledComps, want, wantComps);
    }
  }
}

TEST(ComponentBands, EdgeShapesJoinAsDrawn) {
  // On the mask drawn for three bands, cut into three: each U, arch and
  // corner touch is one component, the near miss two.
  const InkMask m = EdgeShapes(700, 640, 3);
  std::vector<InkRun> runs;
  std::vector<Component> comps;
  vkimgcor::FindComponents(m, runs, comps, 3);
  ASSERT_EQ(comps.size(), 2u * 6u);
  const int32_t edge = vkimgcor::BandRow(640, 3, 1);
  EXPECT_EQ(comps[0].box.t, edge - 12);  // the first U, its left arm first
  EXPECT_EQ(comps[0].box.b, edge);
  EXPECT_EQ(comps[0].pixels, 2 * 12 + 2 * 12 + 10 - 2 * 2);
}

TEST(ComponentBands, RunsWithGapsBetweenRowsLabelAlike) {
  // Rows far apart and runs of one row only: cuts may fall between any rows.
  std::mt19937 rng(9);
  for (int round = 0; round < 20; ++round) {
    std::vector<InkRun> want;
    int32_t y = int32_t(rng() % 5);
    for (int row = 0; row < 200; ++row, y += 1 + int32_t(rng() % 3 == 0 ? rng() % 4 : 0)) {
      for (int32_t x = int32_t(rng() % 7); x < 400; x += 2 + int32_t(rng() % 30)) {
        const int32_t x1 = x + 1 + int32_t(rng() % 20);
        want.push_back(InkRun{y, x, x1, 0});
        x = x1;
      }
    }
    std::vector<Component> wantComps;
    SerialLabels(want, wantComps);
    for (const size_t bands : {size_t(2), size_t(7), size_t(64), size_t(500)}) {
      std::vector<InkRun> got = want;
      std::vector<Component> gotComps;
      vkimgcor::LabelRuns(got, gotComps, bands);
      ExpectSameComponents(got, gotComps, want, wantComps);
    }
  }
  std::vector<InkRun> none;
  std::vector<Component> comps(2);
  vkimgcor::LabelRuns(none, comps, 4);
  EXPECT_TRUE(comps.empty());
}

// Pages at 1 and 8 bits (palette reversed at 8): the mask built by bands
// is the one made row by row into a cleared mask, and the threshold the
// same for any bands.
TEST(ComponentBands, InkMaskAndThresholdAreTheSameForAnyBands) {
  std::mt19937 rng(21);
  for (const int bpp : {1, 8}) {
    for (const int32_t w : {1, 9, 63, 1001}) {
      for (const int32_t h : {1, 5, 64, 65, 67, 301}) {
        std::vector<VK_RGBQUAD> palette(256);
        for (int i = 0; i < 256; ++i) {
          const uint8_t grey = uint8_t(bpp == 8 ? 255 - i : i * 255);
          palette[size_t(i)] = VK_RGBQUAD{grey, grey, grey, 0};
        }
        BITMAPHANDLE b{};
        ASSERT_EQ(V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, bpp, VK_ORDER_BGR,
                                 palette.data(), 1, nullptr, 0),
                  1);
        for (int64_t i = 0; i < int64_t(b.BytesPerLine) * h; ++i) b.Data[i] = uint8_t(rng() % 3 ? 0x3F + rng() % 7 : rng());
        const int level = vkimgcor::InkThreshold(b, 1);
        InkMask want = Blank(w, h);
        vkimgcor::InkRowMaker maker(b, level);
        for (int32_t y = 0; y < h; ++y) maker.Row(y, want.Row(y));
        for (const size_t bands : {size_t(0), size_t(1), size_t(2), size_t(7), size_t(h)}) {
          EXPECT_EQ(vkimgcor::InkThreshold(b, bands), level) << bpp << " bits " << w << "x" << h << " bands " << bands;
          InkMask got;
          got.px.assign(7, 3);  // what was there goes
          vkimgcor::BuildInkMask(b, level, got, bands);
          ASSERT_EQ(got.width, w);
          ASSERT_EQ(got.height, h);
          ASSERT_TRUE(got.px == want.px) << bpp << " bits " << w << "x" << h << " bands " << bands;
        }
        V_FreeBitmap(&b);
      }
    }
  }
}

TEST(ComponentBands, PassBandsStayWithinTheRows) {
  EXPECT_EQ(vkimgcor::PassBands(int64_t(1) << 30, 1), 1u);
  EXPECT_EQ(vkimgcor::PassBands(100, 0), 1u);
  EXPECT_EQ(vkimgcor::PassBands(100, 50, 9), 9u);
  EXPECT_EQ(vkimgcor::PassBands(100, 5, 9), 5u);
  EXPECT_EQ(vkimgcor::PassBands(int64_t(1) << 30, 4000, 1), 1u);
  EXPECT_GE(vkimgcor::PassBands(int64_t(1) << 30, 4000), 1u);
  EXPECT_LE(vkimgcor::PassBands(int64_t(1) << 30, 4000), 16u);
  // Band rows cover every row once, in order.
  for (const size_t bands : {1u, 3u, 7u}) {
    EXPECT_EQ(vkimgcor::BandRow(10, bands, 0), 0);
    EXPECT_EQ(vkimgcor::BandRow(10, bands, bands), 10);
    for (size_t b = 0; b < bands; ++b) EXPECT_LT(vkimgcor::BandRow(10, bands, b), vkimgcor::BandRow(10, bands, b + 1));
  }
}

}  // namespace
