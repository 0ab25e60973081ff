// Zoning of drawn pages: the drawing says where text, tables, pictures and
// check boxes are, and the areas found must agree.
#include <gtest/gtest.h>

#include <algorithm>

#include "PageInk.h"
#include "TestPages.h"

namespace {

constexpr uint32_t kAll = VK_AZ_TEXT | VK_AZ_GRAPHICS | VK_AZ_TABLE;

std::string Describe(const Zoning& z) {
  std::string s;
  for (int32_t i = 0; i < z.count; ++i) {
    const VKZONEAREA& a = z.areas[i];
    s += "#" + std::to_string(a.OrderNumber) + " kind " + std::to_string(a.Kind) + " [" +
         std::to_string(a.Rect.left) + "," + std::to_string(a.Rect.top) + "," + std::to_string(a.Rect.right) + "," +
         std::to_string(a.Rect.bottom) + "]\n";
  }
  return s;
}

TEST(AutoZone, TwoColumnsReadLeftColumnFirst) {
  Page p(1275, 1650);
  p.Text("Annual Review", 150, 100, 975, 60, 20);
  p.Text(Prose(120, 1), 150, 220, 450, 600);
  p.Text(Prose(110, 2), 150, 820, 450, 500);
  p.Text(Prose(130, 3), 675, 220, 450, 700);
  p.Text(Prose(90, 4), 675, 950, 450, 400);
  const int64_t before = V_GetMemoryBlockCount();
  {
    Zoning z(&p.b, kAll | VK_AZ_CHECKBOX);
    ASSERT_EQ(z.status, VK_SUCCESS);
    ASSERT_GE(z.count, 3) << Describe(z);
    EXPECT_EQ(z.Kind(VK_AREA_TEXT).size(), size_t(z.count)) << Describe(z);
    EXPECT_EQ(z.boxCount, 0);
    const int mid = 637;
    int lastLeft = -1, firstRight = 1 << 30, left = 0, right = 0;
    for (int32_t i = 0; i < z.count; ++i) {
      const VKZONEAREA& a = z.areas[i];
      EXPECT_EQ(a.OrderNumber, i);
      EXPECT_EQ(a.uStructSize, sizeof(VKZONEAREA));
      ASSERT_NE(a.TextData, nullptr);
      EXPECT_GE(a.TextData->LineCount, 1);
      for (int32_t k = 0; k < a.TextData->LineCount; ++k) EXPECT_TRUE(Inside(a.TextData->Lines[k], a.Rect));
      if (a.Rect.bottom <= 200) continue;  // the title spans both columns
      // No block crosses the gutter.
      EXPECT_TRUE(a.Rect.right < mid || a.Rect.left > mid) << Describe(z);
      if (a.Rect.right < mid) { lastLeft = std::max(lastLeft, a.OrderNumber); ++left; }
      else { firstRight = std::min(firstRight, a.OrderNumber); ++right; }
    }
    EXPECT_GE(left, 1);
    EXPECT_GE(right, 1);
    EXPECT_LT(lastLeft, firstRight) << Describe(z);
    // The title comes first.
    EXPECT_LT(z.areas[0].Rect.bottom, 220);
    EXPECT_EQ(z.minFilter, 1);
  }
  EXPECT_EQ(V_GetMemoryBlockCount(), before);
}

TEST(AutoZone, RegionLimitsZoningAndTextDataCanBeTakenOver) {
  Page p(1275, 900);
  p.Text(Prose(80, 12), 150, 100, 450, 600);
  p.Text(Prose(80, 13), 675, 100, 450, 600);
  const VK_RECT left{0, 0, 637, 900};
  ASSERT_EQ(V_SetBitmapRgnRect(&p.b, &left, VK_RGNM_SET), VK_SUCCESS);
  const int64_t before = V_GetMemoryBlockCount();
  {
    Zoning z(&p.b, kAll);
    ASSERT_EQ(z.status, VK_SUCCESS);
    ASSERT_GE(z.count, 1);
    for (int32_t i = 0; i < z.count; ++i) EXPECT_LT(z.areas[i].Rect.right, 637) << Describe(z);
    // The output page is blank outside the region too.
    EXPECT_EQ(V_GetPixelColor(&z.output, 300, 700) & 0xFFFFFF, 0xFFFFFFu);
    // A caller that takes a text area's lines frees them itself, with one
    // kernel free; the area list is released without them.
    VKZONETEXT* taken = z.areas[0].TextData;
    z.areas[0].TextData = nullptr;
    ASSERT_NE(taken, nullptr);
    EXPECT_GE(taken->LineCount, 5);
    V_GlobalFree(taken);
  }
  EXPECT_EQ(V_GetMemoryBlockCount(), before);
  V_FreeBitmapRgn(&p.b);
  Zoning whole(&p.b, kAll);
  EXPECT_GE(whole.count, 2);
}

TEST(AutoZone, RulesAndSpecksAreNotText) {
  // A news page: a rule under the title, a rule between the columns, and
  // scanner dust everywhere.
  Page p(1275, 1300);
  p.Text("City Council Approves Budget", 150, 80, 975, 60, 22);
  p.Line(150, 160, 1125, 160, 2);
  p.Line(637, 180, 637, 1200, 1.5);
  p.Text(Prose(150, 14), 150, 190, 460, 1000);
  p.Text(Prose(150, 15), 665, 190, 460, 1000);
  unsigned v = 99;
  for (int i = 0; i < 300; ++i) {
    v = v * 1103515245u + 12345u;
    const int x = int((v >> 8) % 1270), y = int((v >> 4) % 1295);
    p.Fill(x, y, 2, 2);
  }
  Zoning z(&p.b, kAll | VK_AZ_CHECKBOX);
  ASSERT_EQ(z.status, VK_SUCCESS);
  EXPECT_TRUE(z.Kind(VK_AREA_TABLE).empty()) << Describe(z);
  EXPECT_TRUE(z.Kind(VK_AREA_GRAPHIC).empty()) << Describe(z);
  EXPECT_EQ(z.boxCount, 0);
  EXPECT_EQ(z.lineCount, 2);
  int left = -1, right = 1 << 30;
  for (int32_t i = 0; i < z.count; ++i) {
    const VKZONEAREA& a = z.areas[i];
    // Every block is a real one: a line of text at least.
    EXPECT_GE(a.Rect.bottom - a.Rect.top, 10) << Describe(z);
    EXPECT_GE(a.Rect.right - a.Rect.left, 40) << Describe(z);
    if (a.Rect.top < 180) continue;
    EXPECT_TRUE(a.Rect.right <= 637 || a.Rect.left > 637) << Describe(z);
    if (a.Rect.right <= 637) left = std::max(left, a.OrderNumber);
    else right = std::min(right, a.OrderNumber);
  }
  EXPECT_LT(left, right);
  EXPECT_GE(left, 0) << Describe(z);
  EXPECT_LT(right, z.count) << Describe(z);
}

TEST(AutoZone, LargeBoldHeadingsAreText) {
  Page p(1275, 1000);
  for (int i = 0; i < 3; ++i) {
    const double points = 28 + i * 14;
    vkdrw::StringFormat* f = nullptr;
    p.e->CreateStringFormat(&f, 0, 0, 0);
    p.objects.push_back(f);
    const vkdrw::RectD r{150, 60 + i * 200.0, 1000, 180};
    const std::string text = "HEADLINE MW";
    p.e->DrawStringInRect(text.c_str(), int32_t(text.size()), p.Font(points, 1), p.Brush(0), &r, f);
  }
  p.Text(Prose(60, 16), 150, 700, 975, 250);
  Zoning z(&p.b, kAll);
  EXPECT_TRUE(z.Kind(VK_AREA_GRAPHIC).empty()) << Describe(z);
  EXPECT_GE(z.Kind(VK_AREA_TEXT).size(), 2u) << Describe(z);
}

TEST(AutoZone, ParagraphsSplitAtWideGaps) {
  Page p(1275, 900);
  p.Text(Prose(60, 5), 150, 100, 900, 300);
  p.Text(Prose(60, 6), 150, 400, 900, 300);
  Zoning z(&p.b, VK_AZ_TEXT);
  ASSERT_EQ(z.status, VK_SUCCESS);
  ASSERT_EQ(z.count, 2) << Describe(z);
  EXPECT_LT(z.areas[0].Rect.bottom, 400);
  EXPECT_GE(z.areas[1].Rect.top, 400);
  EXPECT_GE(z.areas[0].TextData->LineCount, 2);
}

// A ruled table of 3 rows and 4 columns under a paragraph.
struct TablePage {
  Page p{1275, 1100};
  static constexpr int kLeft = 150, kTop = 400, kCellW = 240, kCellH = 80;
  explicit TablePage(bool spanFirstRow = false) {
    p.Text(Prose(50, 7), 150, 100, 960, 200);
    for (int r = 0; r <= 3; ++r) p.Line(kLeft, kTop + r * kCellH, kLeft + 4 * kCellW, kTop + r * kCellH);
    for (int c = 0; c <= 4; ++c) {
      // With a span, the line between the last two columns skips row 0.
      const int top = spanFirstRow && c == 3 ? kTop + kCellH : kTop;
      p.Line(kLeft + c * kCellW, top, kLeft + c * kCellW, kTop + 3 * kCellH);
    }
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) {
        if (spanFirstRow && r == 0 && c == 3) continue;
        p.Text(Prose(2, r * 4 + c), kLeft + c * kCellW + 15, kTop + r * kCellH + 20, kCellW - 30, 50);
      }
  }
};

TEST(AutoZone, RuledTableGivesItsCells) {
  TablePage t;
  Zoning z(&t.p.b, kAll);
  ASSERT_EQ(z.status, VK_SUCCESS);
  const auto tables = z.Kind(VK_AREA_TABLE);
  ASSERT_EQ(tables.size(), 1u) << Describe(z);
  const VKZONEAREA& a = *tables[0];
  const VK_RECT drawn{TablePage::kLeft, TablePage::kTop, TablePage::kLeft + 4 * TablePage::kCellW,
                      TablePage::kTop + 3 * TablePage::kCellH};
  EXPECT_TRUE(Inside(a.Rect, drawn, 4) && Inside(drawn, a.Rect, 4));
  ASSERT_NE(a.Table, nullptr);
  EXPECT_EQ(a.Table->Rows, 3);
  EXPECT_EQ(a.Table->Columns, 4);
  ASSERT_EQ(a.Table->CellCount, 12);
  EXPECT_EQ(a.Table->Orientation, nullptr);
  for (int i = 0; i < 12; ++i) {
    const int r = i / 4, c = i % 4;
    const VK_RECT cell{TablePage::kLeft + c * TablePage::kCellW, TablePage::kTop + r * TablePage::kCellH,
                       TablePage::kLeft + (c + 1) * TablePage::kCellW, TablePage::kTop + (r + 1) * TablePage::kCellH};
    const VK_RECT& got = a.Table->CellRects[i];
    EXPECT_TRUE(Inside(got, cell) && Inside(cell, got, 4)) << "cell " << i;
    EXPECT_EQ(a.Table->CellKinds[i], VK_CELL_TEXT);
    EXPECT_EQ(a.Table->LineCounts[i], 1) << "cell " << i;
    if (a.Table->LineCounts[i] > 0) {
      EXPECT_TRUE(Inside(a.Table->LineRects[i][0], got));
    }
    EXPECT_TRUE(Inside(a.Table->ExtraRects[i], got));
    EXPECT_GT(a.Table->ExtraRects[i].right, a.Table->ExtraRects[i].left);
  }
  // The paragraph above is text and is read first.
  const auto text = z.Kind(VK_AREA_TEXT);
  ASSERT_EQ(text.size(), 1u) << Describe(z);
  EXPECT_LT(text[0]->OrderNumber, a.OrderNumber);
  EXPECT_EQ(text[0]->Table, nullptr);
  // Ruling lines: 4 across, 5 down; the output page has them erased but
  // keeps the cell text.
  EXPECT_EQ(z.lineCount, 9);
  ASSERT_EQ(z.output.BitsPerPixel, 1);
  EXPECT_EQ(z.output.Width, t.p.b.Width);
  auto black = [&](const BITMAPHANDLE& b, int x, int y) { return (V_GetPixelColor(&b, y, x) & 0xFFFFFF) == 0; };
  EXPECT_TRUE(black(t.p.b, TablePage::kLeft + 100, TablePage::kTop));
  EXPECT_FALSE(black(z.output, TablePage::kLeft + 100, TablePage::kTop));
  int kept = 0;
  for (int y = a.Table->ExtraRects[0].top; y < a.Table->ExtraRects[0].bottom; ++y)
    for (int x = a.Table->ExtraRects[0].left; x < a.Table->ExtraRects[0].right; ++x) kept += black(z.output, x, y);
  EXPECT_GT(kept, 20);
}

// The output page loses only the table's rules: free rules beside the
// table, crossing each other, keep every pixel, as does all other ink.
TEST(AutoZone, OutputKeepsAllInkButTheTablesRules) {
  TablePage t;
  t.p.Line(150, 800, 1110, 800, 2);
  t.p.Line(630, 700, 630, 1000, 2);
  Zoning z(&t.p.b, kAll);
  ASSERT_EQ(z.status, VK_SUCCESS);
  const auto tables = z.Kind(VK_AREA_TABLE);
  ASSERT_EQ(tables.size(), 1u) << Describe(z);
  EXPECT_EQ(z.lineCount, 11);
  ASSERT_EQ(z.output.BitsPerPixel, 1);
  vkimgcor::InkMask ink;
  vkimgcor::BuildInkMask(t.p.b, vkimgcor::InkThreshold(t.p.b), ink);
  auto black = [&](int x, int y) { return (V_GetPixelColor(&z.output, y, x) & 0xFFFFFF) == 0; };
  const VK_RECT& table = tables[0]->Rect;
  int64_t outside = 0, rulePixels = 0, ruleKept = 0;
  for (int y = 0; y < t.p.b.Height; ++y)
    for (int x = 0; x < t.p.b.Width; ++x) {
      const bool near = x >= table.left - 4 && x < table.right + 4 && y >= table.top - 4 && y < table.bottom + 4;
      if (!near) {
        ASSERT_EQ(black(x, y), ink.At(x, y) != 0) << "x " << x << " y " << y;
        outside += ink.At(x, y) != 0;
      } else if (y >= TablePage::kTop - 1 && y <= TablePage::kTop + 1 && x > table.left + 4 && x < table.right - 4) {
        rulePixels += ink.At(x, y) != 0;
        ruleKept += black(x, y);
      }
    }
  EXPECT_GT(outside, 4000);  // the paragraph and both free rules
  EXPECT_GT(rulePixels, 900);
  EXPECT_EQ(ruleKept, 0);
}

TEST(AutoZone, TableResultIsReleasedWhole) {
  TablePage t;
  const int64_t blocks = V_GetMemoryBlockCount();
  {
    Zoning z(&t.p.b, kAll | VK_AZ_VERTICAL_ZONES | VK_AZ_CHECKBOX);
    ASSERT_EQ(z.Kind(VK_AREA_TABLE).size(), 1u);
    EXPECT_GT(V_GetMemoryBlockCount(), blocks + 12);
  }
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
}

// A 2 x 2 table whose first cell holds a line of text, a 2 x 2 table and
// another line; the inner table's left rule stands `gap` inside the outer one
// (near enough to meet them, or apart).
// Each piece of text must lie in exactly one cell of all the tables found,
// and no cell may reach into another, so that no pixel is read twice. A
// word set just right of the inner table's rule tries the margin kept
// around the outer cell's text.
TEST(AutoZone, NestedTableTextLiesInOneCell) {
  for (const int gap : {6, 9, 30}) {
    Page p{1275, 1100};
    const int left = 150, top = 300, w = 480, h = 300;
    for (int i = 0; i <= 2; ++i) {
      p.Line(left, top + i * h, left + 2 * w, top + i * h);
      p.Line(left + i * w, top, left + i * w, top + 2 * h);
    }
    const int il = left + gap, it = top + 80, iw = (w - gap - 120) / 2, ih = 70;
    for (int i = 0; i <= 2; ++i) {
      p.Line(il, it + i * ih, il + 2 * iw, it + i * ih);
      p.Line(il + i * iw, it, il + i * iw, it + 2 * ih);
    }
    std::vector<VK_RECT> texts;
    auto text = [&](int seed, int x, int y, int tw) {
      p.Text(Prose(2, seed), x, y, tw, 40);
      texts.push_back(VK_RECT{x, y, x + 60, y + 20});
    };
    text(1, left + 40, top + 20, w - 80);
    for (int c = 0; c < 4; ++c) text(2 + c, il + (c % 2) * iw + 20, it + (c / 2) * ih + 15, iw - 40);
    text(6, left + 40, it + 2 * ih + 20, w - 80);
    p.Text("Net", il + 2 * iw + 2, it + 20, 60, 40);
    for (int c = 1; c < 4; ++c) text(6 + c, left + (c % 2) * w + 40, top + (c / 2) * h + 40, w - 80);
    Zoning z(&p.b, kAll);
    ASSERT_EQ(z.status, VK_SUCCESS);
    const auto tables = z.Kind(VK_AREA_TABLE);
    ASSERT_FALSE(tables.empty()) << Describe(z);
    for (size_t k = 0; k < texts.size(); ++k) {
      const int cx = (texts[k].left + texts[k].right) / 2, cy = (texts[k].top + texts[k].bottom) / 2;
      int holding = 0;
      for (const VKZONEAREA* a : tables)
        for (int32_t c = 0; c < a->Table->CellCount; ++c) {
          const VK_RECT& r = a->Table->CellRects[c];
          holding += cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom;
        }
      EXPECT_EQ(holding, 1) << "gap " << gap << ", text " << k << "\n" << Describe(z);
    }
    // No two cells overlap, and no cell of another table reaches into an
    // inner table's box.
    std::vector<std::pair<size_t, VK_RECT>> cells;  // table, cell
    for (size_t t = 0; t < tables.size(); ++t)
      for (int32_t c = 0; c < tables[t]->Table->CellCount; ++c) cells.push_back({t, tables[t]->Table->CellRects[c]});
    const size_t cellCount = cells.size();
    for (size_t t = 0; t < tables.size(); ++t)
      if (tables[t]->Rect.left > left + 1) cells.push_back({t, tables[t]->Rect});
    for (size_t i = 0; i < cellCount; ++i)
      for (size_t j = i + 1; j < cells.size(); ++j) {
        if (j >= cellCount && cells[j].first == cells[i].first) continue;
        const VK_RECT &a = cells[i].second, &b = cells[j].second;
        EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
            << "gap " << gap << ", cells " << i << " and " << j << "\n" << Describe(z);
      }
  }
}

TEST(AutoZone, OpenTableWithoutOuterRules) {
  // Rules between rows and columns only, reaching to the table's edges.
  Page p(1275, 800);
  const int left = 150, top = 100, w = 240, h = 80;
  for (int r = 1; r < 3; ++r) p.Line(left, top + r * h, left + 4 * w, top + r * h);
  for (int c = 1; c < 4; ++c) p.Line(left + c * w, top, left + c * w, top + 3 * h);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) p.Text(Prose(2, 60 + r * 4 + c), left + c * w + 15, top + r * h + 20, w - 30, 50);
  Zoning z(&p.b, kAll);
  const auto tables = z.Kind(VK_AREA_TABLE);
  ASSERT_EQ(tables.size(), 1u) << Describe(z);
  const VKZONETABLE& t = *tables[0]->Table;
  EXPECT_EQ(t.Rows, 3);
  EXPECT_EQ(t.Columns, 4);
  ASSERT_EQ(t.CellCount, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t.LineCounts[i], 1) << i;
  EXPECT_NEAR(t.CellRects[0].left, left, 4);
  EXPECT_NEAR(t.CellRects[11].bottom, top + 3 * h, 4);
  EXPECT_TRUE(z.Kind(VK_AREA_TEXT).empty()) << Describe(z);
}

TEST(AutoZone, SpanningCellIsOneCell) {
  TablePage t(true);
  Zoning z(&t.p.b, kAll);
  const auto tables = z.Kind(VK_AREA_TABLE);
  ASSERT_EQ(tables.size(), 1u) << Describe(z);
  ASSERT_EQ(tables[0]->Table->CellCount, 11);
  const VK_RECT& span = tables[0]->Table->CellRects[2];
  EXPECT_NEAR(span.left, TablePage::kLeft + 2 * TablePage::kCellW, 4);
  EXPECT_NEAR(span.right, TablePage::kLeft + 4 * TablePage::kCellW, 4);
}

TEST(AutoZone, FlagsChooseWhatIsReported) {
  TablePage t;
  t.p.Fill(700, 120, 300, 10);  // a thick bar is not a rule
  {
    // Without the table flag the cell text is read as text.
    Zoning z(&t.p.b, VK_AZ_TEXT);
    ASSERT_EQ(z.status, VK_SUCCESS);
    EXPECT_TRUE(z.Kind(VK_AREA_TABLE).empty());
    EXPECT_GE(z.Kind(VK_AREA_TEXT).size(), 2u) << Describe(z);
  }
  {
    // Tables not plausible on this page.
    Zoning z(&t.p.b, kAll | VK_AZ_NO_TABLES);
    EXPECT_TRUE(z.Kind(VK_AREA_TABLE).empty());
  }
  {
    Zoning z(&t.p.b, VK_AZ_TABLE);
    EXPECT_EQ(z.Kind(VK_AREA_TABLE).size(), 1u);
    EXPECT_TRUE(z.Kind(VK_AREA_TEXT).empty());
  }
  {
    // A text extractor follows: text is left to it, tables stay.
    Zoning z(&t.p.b, VK_AZ_TEXT | VK_AZ_TABLE | VK_AZ_TEXT_EXTRACTOR);
    EXPECT_EQ(z.Kind(VK_AREA_TABLE).size(), 1u);
    EXPECT_TRUE(z.Kind(VK_AREA_TEXT).empty()) << Describe(z);
  }
  {
    Zoning z(&t.p.b, kAll | VK_AZ_VERTICAL_ZONES);
    const auto tables = z.Kind(VK_AREA_TABLE);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_NE(tables[0]->Table->Orientation, nullptr);
    for (int i = 0; i < tables[0]->Table->CellCount; ++i) EXPECT_EQ(tables[0]->Table->Orientation[i], 1);
  }
}

TEST(AutoZone, VerticalTextCellIsMarked) {
  // Two cells: a line of text, and letters stacked one under another.
  Page p(1000, 900);
  p.Box(150, 100, 600, 600);
  p.Line(450, 100, 450, 700);
  p.Text(Prose(3, 50), 170, 380, 260, 60);
  for (int i = 0; i < 6; ++i) p.Text(std::string(1, char('A' + i)), 585, 140 + i * 85, 60, 60, 20);
  Zoning z(&p.b, kAll | VK_AZ_VERTICAL_ZONES);
  const auto tables = z.Kind(VK_AREA_TABLE);
  ASSERT_EQ(tables.size(), 1u) << Describe(z);
  const VKZONETABLE& t = *tables[0]->Table;
  ASSERT_EQ(t.CellCount, 2);
  ASSERT_NE(t.Orientation, nullptr);
  EXPECT_EQ(t.Orientation[0], 1);
  EXPECT_EQ(t.Orientation[1], 0);
  EXPECT_EQ(t.LineCounts[1], 6);
}

TEST(AutoZone, FramedBoxIsOneCellTableOnlyWhenAsked) {
  Page p(1275, 700);
  p.Box(150, 100, 900, 300);
  p.Text(Prose(40, 9), 200, 150, 800, 200);
  {
    Zoning z(&p.b, kAll);
    EXPECT_TRUE(z.Kind(VK_AREA_TABLE).empty()) << Describe(z);
    const auto text = z.Kind(VK_AREA_TEXT);
    ASSERT_EQ(text.size(), 1u) << Describe(z);
    EXPECT_TRUE(Inside(text[0]->Rect, VK_RECT{150, 100, 1050, 400}));
  }
  {
    Zoning z(&p.b, kAll | VK_AZ_ONE_CELL_TABLE);
    const auto tables = z.Kind(VK_AREA_TABLE);
    ASSERT_EQ(tables.size(), 1u) << Describe(z);
    EXPECT_EQ(tables[0]->Table->CellCount, 1);
    EXPECT_GE(tables[0]->Table->LineCounts[0], 2);
  }
}

// A form: a column of framed boxes, each row labelled on its left. The
// labels read with their rows as the table's first column, each label's
// cell holding its whole line; text running across the rows is no label.
TEST(AutoZone, FormLabelsJoinTheirBoxesRowByRow) {
  static const char* kLabels[] = {"Company name", "Contact person", "Postcode and town", "Account number"};
  constexpr int kBoxL = 400, kBoxR = 840, kTop = 200, kRowH = 44;
  for (const bool paragraph : {false, true}) {
    SCOPED_TRACE(paragraph ? "a paragraph beside the boxes" : "labels");
    Page p(1275, 700);
    for (int r = 0; r <= 4; ++r) p.Line(kBoxL, kTop + r * kRowH, kBoxR, kTop + r * kRowH, 2);
    p.Line(kBoxL, kTop, kBoxL, kTop + 4 * kRowH, 2);
    p.Line(kBoxR, kTop, kBoxR, kTop + 4 * kRowH, 2);
    for (int r = 0; r < 4; ++r) p.Text(Prose(2, r), kBoxL + 10, kTop + r * kRowH + 8, kBoxR - kBoxL - 20, 34);
    if (paragraph)
      p.Text(Prose(40, 3), 150, kTop - 10, 230, 4 * kRowH + 20);
    else
      for (int r = 0; r < 4; ++r) p.Text(kLabels[r], 150, kTop + r * kRowH + 8, 240, 34);
    Zoning z(&p.b, kAll);
    ASSERT_EQ(z.status, VK_SUCCESS);
    const auto tables = z.Kind(VK_AREA_TABLE);
    ASSERT_EQ(tables.size(), 1u) << Describe(z);
    const VKZONETABLE& t = *tables[0]->Table;
    if (paragraph) {
      EXPECT_EQ(t.Columns, 1);
      EXPECT_GE(tables[0]->Rect.left, kBoxL - 4);
      EXPECT_EQ(z.Kind(VK_AREA_TEXT).size(), 1u) << Describe(z);
      continue;
    }
    EXPECT_EQ(t.Columns, 2);
    ASSERT_EQ(t.CellCount, 8);
    EXPECT_TRUE(z.Kind(VK_AREA_TEXT).empty()) << Describe(z);
    for (int r = 0; r < 4; ++r) {
      const VK_RECT& label = t.CellRects[2 * r];
      const VK_RECT& box = t.CellRects[2 * r + 1];
      EXPECT_LE(label.left, 150) << "row " << r;
      EXPECT_LE(label.right, box.left) << "row " << r;
      EXPECT_NEAR(box.left, kBoxL, 4) << "row " << r;
      EXPECT_EQ(t.LineCounts[2 * r], 1) << "row " << r;
      // The label's ink from its first letter on.
      EXPECT_LE(t.ExtraRects[2 * r].left, 154) << "row " << r;
    }
  }
}

// A photograph stand-in: shaded discs over a dark gradient, and a dotted
// screen beside it.
void DrawPhoto(Page& p, int x, int y, int w, int h) {
  for (int i = 0; i < 12; ++i) {
    const uint32_t g = uint32_t(30 + i * 15);
    p.Fill(x, y + i * h / 12.0, w, h / 12.0 + 1, g | g << 8 | g << 16);
  }
  p.e->DrawEllipse(nullptr, p.Brush(0xE0E0E0), x + w / 4.0, y + h / 4.0, w / 3.0, h / 3.0);
}

TEST(AutoZone, PhotoBecomesOneGraphicArea) {
  Page p(1275, 1400);
  p.Text(Prose(80, 10), 150, 100, 975, 300);
  DrawPhoto(p, 300, 450, 600, 400);
  // A dotted (halftone-like) picture: many small dots close together.
  for (int yy = 0; yy < 200; yy += 4)
    for (int xx = 0; xx < 300; xx += 4)
      if ((xx * 7 + yy * 3) % 11 < 8) p.Fill(400 + xx, 950 + yy, 3, 3);
  p.Text(Prose(40, 11), 150, 1200, 975, 150);
  Zoning z(&p.b, kAll);
  ASSERT_EQ(z.status, VK_SUCCESS);
  const auto graphics = z.Kind(VK_AREA_GRAPHIC);
  ASSERT_EQ(graphics.size(), 2u) << Describe(z);
  const VK_RECT photo{300, 450, 900, 850}, dots{400, 950, 700, 1150};
  // The light lower bands of the photo binarise to white; the dark upper
  // half is all picture.
  EXPECT_TRUE(Inside(graphics[0]->Rect, photo, 3)) << Describe(z);
  EXPECT_TRUE(Inside(VK_RECT{300, 450, 900, 650}, graphics[0]->Rect, 3)) << Describe(z);
  EXPECT_TRUE(Inside(graphics[1]->Rect, dots, 3) && Inside(dots, graphics[1]->Rect, 8)) << Describe(z);
  for (const VKZONEAREA* t : z.Kind(VK_AREA_TEXT)) {
    EXPECT_FALSE(Overlap(t->Rect, photo)) << Describe(z);
    EXPECT_FALSE(Overlap(t->Rect, dots)) << Describe(z);
  }
  EXPECT_EQ(z.Kind(VK_AREA_TEXT).size(), 2u) << Describe(z);
  // Reading order: text, picture, dots, text.
  EXPECT_LT(graphics[0]->OrderNumber, graphics[1]->OrderNumber);
  // Without the graphics flag the pictures are left out, not read as text.
  Zoning t(&p.b, VK_AZ_TEXT);
  EXPECT_TRUE(t.Kind(VK_AREA_GRAPHIC).empty());
  for (const VKZONEAREA* a : t.Kind(VK_AREA_TEXT)) EXPECT_FALSE(Overlap(a->Rect, photo)) << Describe(t);
}

// Four boxes: empty, empty, crossed, filled; labels beside them.
struct BoxPage {
  Page p{1275, 600};
  static constexpr int kSide = 24;
  VK_RECT boxes[4];
  BoxPage() {
    for (int i = 0; i < 4; ++i) {
      const int x = 150, y = 100 + i * 100;
      p.Box(x, y, kSide, kSide, 2);
      boxes[i] = VK_RECT{x - 1, y - 1, x + kSide + 1, y + kSide + 1};
      p.Text(Prose(4, 20 + i), x + 50, y - 4, 600, 40);
    }
    p.Line(150 + 4, 300 + 4, 150 + kSide - 4, 300 + kSide - 4, 3);
    p.Line(150 + kSide - 4, 300 + 4, 150 + 4, 300 + kSide - 4, 3);
    p.Fill(150, 400, kSide, kSide);
  }
};

TEST(AutoZone, CheckBoxesFoundEmptyOrMarked) {
  BoxPage bp;
  for (uint32_t extra : {0u, uint32_t(VK_AZ_LOW_CHECKBOX_SENSITIVITY)}) {
    Zoning z(&bp.p.b, VK_AZ_TEXT | VK_AZ_CHECKBOX | extra);
    ASSERT_EQ(z.status, VK_SUCCESS);
    ASSERT_EQ(z.boxCount, 4) << Describe(z);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(Inside(z.boxes[i], bp.boxes[i], 1) && Inside(bp.boxes[i], z.boxes[i], 3)) << i;
    }
    // The labels are text; no text area holds a box.
    EXPECT_GE(z.Kind(VK_AREA_TEXT).size(), 1u);
    for (const VKZONEAREA* t : z.Kind(VK_AREA_TEXT))
      for (const VK_RECT& b : bp.boxes) EXPECT_FALSE(Overlap(t->Rect, b)) << Describe(z);
  }
  Zoning none(&bp.p.b, VK_AZ_TEXT);
  EXPECT_EQ(none.boxCount, 0);
  EXPECT_EQ(none.boxes, nullptr);
}

TEST(AutoZone, EmptyPageAndOtherDepths) {
  Page blank(800, 600);
  Zoning z(&blank.b, kAll | VK_AZ_CHECKBOX);
  EXPECT_EQ(z.status, VK_SUCCESS);
  EXPECT_EQ(z.count, 0);
  EXPECT_EQ(z.areas, nullptr);
  EXPECT_EQ(z.lineCount, 0);

  // The same table page at 1 bit (white, black palette) and 8 bits.
  TablePage t;
  for (int bpp : {1, 2, 4, 8, 32}) {
    BITMAPHANDLE c{};
    uint32_t flags = bpp == 1 ? VK_CRF_USERPALETTE : bpp < 8 ? VK_CRF_OPTIMIZEDPALETTE : 0;
    const VK_RGBQUAD bw[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    ASSERT_EQ(V_ColorResBitmap(&t.p.b, &c, VK_BITMAPHANDLE_SIZE, bpp, flags, bpp == 1 ? bw : nullptr, nullptr, 0),
              VK_SUCCESS);
    c.XResolution = c.YResolution = 150;
    {
      Zoning zz(&c, kAll);
      ASSERT_EQ(zz.status, VK_SUCCESS);
      const auto tables = zz.Kind(VK_AREA_TABLE);
      ASSERT_EQ(tables.size(), 1u) << bpp << "\n" << Describe(zz);
      EXPECT_EQ(tables[0]->Table->CellCount, 12);
    }
    V_FreeBitmap(&c);
  }
}

TEST(AutoZone, HeavyStrokesForbidTheMinimumFilter) {
  Page p(1275, 500, 150, 8);
  p.Text(Prose(40, 30), 150, 100, 975, 300);
  {
    Zoning z(&p.b, VK_AZ_TEXT);
    EXPECT_EQ(z.minFilter, 1);
  }
  ASSERT_EQ(V_MinFilterBitmap(&p.b, 4), VK_SUCCESS);
  Zoning z(&p.b, VK_AZ_TEXT);
  EXPECT_EQ(z.minFilter, 0);
}

TEST(AutoZone, RandomPagesKeepTheRecordsSound) {
  // Whatever the page holds, the records stay inside it and consistent.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Page p(700, 500, 100 + 25 * int(seed));
    unsigned v = seed * 7919u;
    auto next = [&](unsigned m) {
      v = v * 1103515245u + 12345u;
      return int((v >> 8) % m);
    };
    for (int i = 0; i < 25; ++i) {
      const int x = next(700), y = next(500), w = 1 + next(300), h = 1 + next(200);
      switch (next(5)) {
        case 0: p.Text(Prose(1 + next(30), int(seed) * 100 + i), x, y, w + 40, h + 20, 6 + next(20)); break;
        case 1: p.Line(x, y, x + w, y, 1 + next(4)); break;
        case 2: p.Line(x, y, x, y + h, 1 + next(4)); break;
        case 3: p.Box(x, y, w, h, 1 + next(3)); break;
        default: p.Fill(x, y, w / 3 + 1, h / 3 + 1, uint32_t(next(256)) * 0x010101u); break;
      }
    }
    Zoning z(&p.b, kAll | VK_AZ_CHECKBOX | VK_AZ_VERTICAL_ZONES | VK_AZ_ONE_CELL_TABLE);
    ASSERT_EQ(z.status, VK_SUCCESS) << seed;
    const VK_RECT page{0, 0, 700, 500};
    for (int32_t i = 0; i < z.count; ++i) {
      const VKZONEAREA& a = z.areas[i];
      EXPECT_EQ(a.OrderNumber, i);
      EXPECT_TRUE(Inside(a.Rect, page)) << seed << "\n" << Describe(z);
      EXPECT_LT(a.Rect.left, a.Rect.right);
      EXPECT_LT(a.Rect.top, a.Rect.bottom);
      EXPECT_EQ(a.Table != nullptr, a.Kind == VK_AREA_TABLE);
      EXPECT_EQ(a.TextData != nullptr, a.Kind == VK_AREA_TEXT);
      if (a.TextData) {
        for (int32_t k = 0; k < a.TextData->LineCount; ++k) EXPECT_TRUE(Inside(a.TextData->Lines[k], a.Rect));
      }
      if (a.Table) {
        EXPECT_GE(a.Table->CellCount, 1);
        EXPECT_LE(a.Table->CellCount, a.Table->Rows * a.Table->Columns);
        for (int32_t c = 0; c < a.Table->CellCount; ++c) {
          EXPECT_TRUE(Inside(a.Table->CellRects[c], a.Rect)) << seed;
          for (int32_t k = 0; k < a.Table->LineCounts[c]; ++k)
            EXPECT_TRUE(Inside(a.Table->LineRects[c][k], a.Table->CellRects[c]));
        }
      }
    }
    for (int32_t i = 0; i < z.boxCount; ++i) EXPECT_TRUE(Inside(z.boxes[i], page));
    for (int32_t i = 0; i < z.lineCount; ++i) EXPECT_TRUE(Inside(z.lines[i], page));
  }
}

TEST(AutoZone, ArgumentsAndFailuresLeaveNothingBehind) {
  Page p(600, 400);
  p.Text(Prose(20, 40), 50, 50, 500, 300);
  pVKZONEAREA areas = reinterpret_cast<pVKZONEAREA>(1);
  int32_t count = 5;
  EXPECT_EQ(V_IntAutoZoneBitmap(&p.b, kAll, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            VK_ERR_INVALID_PARAMETER);
  VK_RECT* boxes = nullptr;
  EXPECT_EQ(V_IntAutoZoneBitmap(&p.b, kAll, &areas, &count, &boxes, nullptr, nullptr, nullptr, nullptr, nullptr),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(areas, nullptr);
  EXPECT_EQ(count, 0);
  // Output bitmap and input may not be one handle.
  EXPECT_EQ(V_IntAutoZoneBitmap(&p.b, kAll, &areas, &count, nullptr, nullptr, &p.b, nullptr, nullptr, nullptr),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_FreeZoneData(nullptr, -1), VK_ERR_INVALID_PARAMETER);

  // Out of kernel memory while handing out the result: -1, outputs clear,
  // no block left.
  const int64_t blocks = V_GetMemoryBlockCount();
  V_SetMemoryLimit(V_GetMemoryInUse() + 64);
  BITMAPHANDLE out{};
  out.Width = 7;
  const int status =
      V_IntAutoZoneBitmap(&p.b, kAll, &areas, &count, nullptr, nullptr, &out, nullptr, nullptr, nullptr);
  V_SetMemoryLimit(0);
  EXPECT_EQ(status, VK_ERR_NO_MEMORY);
  EXPECT_EQ(areas, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(out.Data, nullptr);
  EXPECT_EQ(out.Width, 0);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
}

}  // namespace
