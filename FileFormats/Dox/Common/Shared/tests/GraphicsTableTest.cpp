// Tables, rows and cells: ownership and open states, geometry copies, the
// border lines a closing cell draws and the margin shift of what is drawn
// through a cell.
#include "GraphicsTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawingCanvas.h"
#include "RecordingEngine.h"
#include "vkkrn_memory.h"

namespace {

using Lines = std::vector<std::string>;

GraphicsCellBorder Border(int32_t width = 1, uint32_t color = 0, int32_t dash = 0) {
  GraphicsCellBorder b{};
  b.present = 1;
  b.dashStyle = dash;
  b.width = width;
  b.color = color;
  return b;
}

GraphicsCellProperties Box(double x, double y, double w, double h) {
  GraphicsCellProperties p{};
  p.x = x;
  p.y = y;
  p.width = w;
  p.height = h;
  return p;
}

struct Fixture {
  DrawingCanvas canvas{120, 80, false};
  RecordingEngine engine{canvas.engine};
  int64_t objectsBefore = V_ResourceCount(VK_RESOURCE_OBJECT);

  // A table of one open row with `cells` open cells, geometry as given.
  GraphicsTable* OneRow(int32_t cells, int32_t rightToLeft = 0) {
    GraphicsTable* t = GraphicsTable_Create(VK_SRC, &engine);
    GraphicsTableGeometry g{};
    g.rightToLeft = rightToLeft;
    t->SetGeometry(&g);
    EXPECT_EQ(t->Open(), 1);
    EXPECT_EQ(t->AddRows(1), 1);
    GraphicsRow* row = t->GetRow(0);
    EXPECT_EQ(row->Open(), 1);
    EXPECT_EQ(row->AddCells(cells), 1);
    for (int32_t i = 0; i < cells; ++i) EXPECT_EQ(row->GetCell(i)->Open(), 1);
    return t;
  }
};

TEST(GraphicsTable, OpenStatesAndIndexes) {
  Fixture f;
  GraphicsTable* t = GraphicsTable_Create(VK_SRC, &f.engine);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->AddRows(3), 0);  // closed: whatever the count
  EXPECT_EQ(t->AddRows(0), 0);
  EXPECT_EQ(t->GetRow(0), nullptr);  // no row array
  EXPECT_EQ(t->Close(), 0);
  EXPECT_EQ(t->Open(), 1);
  EXPECT_EQ(t->Open(), 0);
  EXPECT_EQ(t->AddRows(0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(t->AddRows(-2), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(t->AddRows(2), 1);
  EXPECT_EQ(t->AddRows(1), 1);
  EXPECT_EQ(t->RowCount(), 3);
  EXPECT_EQ(t->GetRow(-1), nullptr);
  EXPECT_EQ(t->GetRow(3), nullptr);
  ASSERT_NE(t->GetRow(2), nullptr);
  GraphicsRow* row = t->GetRow(2);
  EXPECT_EQ(row->AddCells(2), 0);  // the row is not open
  EXPECT_EQ(row->ClearCells(), 0);
  EXPECT_EQ(row->Open(), 1);
  EXPECT_EQ(row->AddCells(0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(row->AddCells(2), 1);
  EXPECT_EQ(row->GetCell(2), nullptr);
  GraphicsCell* cell = row->GetCell(1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Close(), 0);
  const vkdrw::PointD at{1, 1};
  EXPECT_EQ(cell->DrawStringAt("x", 1, nullptr, &at, nullptr, nullptr), 0);  // closed cell
  EXPECT_EQ(cell->CreateNestedTable(), 0);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), f.objectsBefore + 1 + 3 + 2);
  EXPECT_EQ(t->Close(), 1);
  EXPECT_EQ(t->RowCount(), 0);
  EXPECT_EQ(t->Close(), 0);
  GraphicsTable_Free(VK_SRC, t);
  GraphicsTable_Free(VK_SRC, nullptr);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), f.objectsBefore);
  EXPECT_TRUE(f.engine.With("line").empty());  // no cell was open
}

TEST(GraphicsTable, GeometryReachesOnlyRowsAndCellsMadeAfterIt) {
  Fixture f;
  GraphicsTable* t = GraphicsTable_Create(VK_SRC, &f.engine);
  GraphicsTableGeometry rtl{};
  rtl.rightToLeft = 1;
  rtl.width = 300;
  t->SetGeometry(&rtl);
  t->Open();
  t->AddRows(1);
  GraphicsTableGeometry ltr{};
  t->SetGeometry(&ltr);
  GraphicsTableGeometry back{};
  t->GetGeometry(&back);
  t->GetGeometry(nullptr);
  EXPECT_EQ(back.rightToLeft, 0);
  t->AddRows(1);
  // Row 0 kept the right-to-left copy, row 1 has the new geometry.
  for (int32_t r = 0; r < 2; ++r) {
    GraphicsRow* row = t->GetRow(r);
    row->Open();
    row->AddCells(1);
    GraphicsCell* cell = row->GetCell(0);
    cell->Open();
    GraphicsCellProperties p = Box(0, 0, 10, 10);
    p.leftMargin = 5;
    p.topMargin = 2;
    cell->SetProperties(&p);
    GraphicsCellProperties read{};
    cell->GetProperties(&read);
    EXPECT_EQ(read.leftMargin, 5);
    const vkdrw::PointD at{10, 20};
    EXPECT_EQ(cell->DrawStringAt("a", 1, nullptr, &at, nullptr, nullptr),
              VK_ERR_INVALID_PARAMETER);  // the engine refuses a null font
  }
  EXPECT_EQ(f.engine.With("text"), (Lines{"text 'a' at 5,22", "text 'a' at 15,22"}));
  t->Close();
  GraphicsTable_Free(VK_SRC, t);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), f.objectsBefore);
}

TEST(GraphicsTable, ClosingACellDrawsItsBordersInOrder) {
  struct Case {
    const char* name;
    int32_t rightToLeft;
    std::vector<int32_t> present;
    Lines lines;
  };
  const Case cases[] = {
      {"all eight, left to right", 0, {0, 1, 2, 3, 4, 5, 6, 7},
       {"line 10,20 50,20", "line 10,40 50,40", "line 10,20 10,40", "line 50,20 50,40",
        "line 10,30 50,30", "line 30,20 30,40", "line 10,20 50,40", "line 50,20 10,40"}},
      {"right to left mirrors only the side lines", 1, {0, 1, 2, 3, 4, 5, 6, 7},
       {"line 10,20 50,20", "line 10,40 50,40", "line 50,20 50,40", "line 10,20 10,40",
        "line 10,30 50,30", "line 30,20 30,40", "line 10,20 50,40", "line 50,20 10,40"}},
      {"left border of a right-to-left cell", 1, {2}, {"line 50,20 50,40"}},
      {"diagonal up", 0, {7}, {"line 50,20 10,40"}},
      {"none present", 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    GraphicsTable* t = f.OneRow(1, c.rightToLeft);
    GraphicsCell* cell = t->GetRow(0)->GetCell(0);
    GraphicsCellProperties p = Box(10, 20, 40, 20);
    for (int32_t i : c.present) p.borders[i] = Border();
    cell->SetProperties(&p);
    EXPECT_EQ(cell->Close(), 1);
    EXPECT_EQ(f.engine.With("line"), c.lines);
    EXPECT_EQ(cell->Close(), 0);
    t->Close();
    GraphicsTable_Free(VK_SRC, t);
    EXPECT_EQ(f.engine.With("line"), c.lines);  // closed cells draw nothing more
    EXPECT_EQ(f.engine.made, f.engine.disposed);
  }
}

TEST(GraphicsTable, BorderPenAndPixels) {
  Fixture f;
  GraphicsTable* t = f.OneRow(2);
  GraphicsCellProperties p = Box(10, 10, 60, 40);
  p.borders[kCellBorderTop] = Border(3, 0x000000FF);
  p.borders[kCellBorderLeft] = Border(1, 0x00FF0000, 1);
  t->GetRow(0)->GetCell(0)->SetProperties(&p);
  GraphicsCellProperties hidden = p;
  hidden.suppressBorders = 1;
  t->GetRow(0)->GetCell(1)->SetProperties(&hidden);
  EXPECT_EQ(t->GetRow(0)->GetCell(1)->Close(), 1);
  EXPECT_TRUE(f.engine.With("pen").empty());
  EXPECT_EQ(t->GetRow(0)->GetCell(0)->Close(), 1);
  // {alpha, red, green, blue}: opaque red 3 wide, then opaque blue dashed.
  EXPECT_EQ(f.engine.With("pen"), (Lines{"pen ffff0000 dash 0 width 3", "pen ff0000ff dash 1 width 1"}));
  // Three pixels wide about y = 10, opaque.
  EXPECT_EQ(f.canvas.Rgb(40, 9), 0xFF0000u);
  EXPECT_EQ(f.canvas.Rgb(40, 10), 0xFF0000u);
  EXPECT_EQ(f.canvas.Rgb(40, 7), 0xFFFFFFu);
  EXPECT_EQ(f.canvas.Rgb(40, 12), 0xFFFFFFu);
  EXPECT_EQ(f.canvas.Rgb(65, 30), 0xFFFFFFu);  // no right border
  t->Close();
  GraphicsTable_Free(VK_SRC, t);
  EXPECT_EQ(f.engine.made, f.engine.disposed);
}

TEST(GraphicsTable, AFailingLineStopsTheCellsBorders) {
  Fixture f;
  GraphicsTable* t = f.OneRow(1);
  GraphicsCellProperties p = Box(0, 0, 10, 10);
  p.borders[kCellBorderTop] = Border();
  p.borders[kCellBorderBottom] = Border();
  GraphicsCell* cell = t->GetRow(0)->GetCell(0);
  cell->SetProperties(&p);
  f.engine.lineStatus = VK_ERR_NOT_AVAILABLE;
  EXPECT_EQ(cell->Close(), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(f.engine.With("line").size(), 1u);
  EXPECT_EQ(cell->Close(), 0);  // the flag is cleared all the same
  // A pen the engine refuses is the line's status.
  GraphicsCellBorder bad = Border(-1);
  f.engine.lineStatus = 1;
  EXPECT_LT(DrawObjs_LineWithColor(&f.engine, 0, 0, 5, 5, bad), 0);
  EXPECT_EQ(DrawObjs_LineWithColor(nullptr, 0, 0, 5, 5, Border()), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(GraphicsCell_DrawBorders(nullptr, {}, {}, p), VK_ERR_INVALID_PARAMETER);
  t->Close();
  GraphicsTable_Free(VK_SRC, t);
  EXPECT_EQ(f.engine.made, f.engine.disposed);
}

TEST(GraphicsTable, ClosingTheTableClosesOpenCells) {
  Fixture f;
  GraphicsTable* t = f.OneRow(2);
  for (int32_t i = 0; i < 2; ++i) {
    GraphicsCellProperties p = Box(10.0 * i, 0, 10, 10);
    p.borders[kCellBorderTop] = Border();
    t->GetRow(0)->GetCell(i)->SetProperties(&p);
  }
  EXPECT_EQ(t->Close(), 1);
  EXPECT_EQ(f.engine.With("line"), (Lines{"line 0,0 10,0", "line 10,0 20,0"}));
  EXPECT_EQ(t->Close(), 0);
  EXPECT_EQ(t->GetRow(0), nullptr);
  // Freeing an open table with open cells draws their borders too.
  GraphicsTable* u = f.OneRow(1);
  GraphicsCellProperties p = Box(0, 5, 10, 10);
  p.borders[kCellBorderBottom] = Border();
  u->GetRow(0)->GetCell(0)->SetProperties(&p);
  GraphicsTable_Free(VK_SRC, u);
  EXPECT_EQ(f.engine.With("line").back(), "line 0,15 10,15");
  GraphicsTable_Free(VK_SRC, t);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), f.objectsBefore);
}

TEST(GraphicsTable, DrawingThroughACellShiftsByTheMargins) {
  Fixture f;
  GraphicsTable* t = f.OneRow(1);
  GraphicsCell* cell = t->GetRow(0)->GetCell(0);
  GraphicsCellProperties p = Box(0, 0, 100, 50);
  p.leftMargin = 5;
  p.topMargin = 2;
  p.rightMargin = p.bottomMargin = 7;  // not read
  cell->SetProperties(&p);
  vkdrw::Font* font = nullptr;
  ASSERT_EQ(f.engine.CreateFont(&font, nullptr, "Liberation Sans", 0, 9), 1);
  vkdrw::SolidBrush* brush = nullptr;
  const vkdrw::Color black{255, 0, 0, 0};
  ASSERT_EQ(f.engine.CreateSolidBrush(&brush, &black), 1);
  const vkdrw::RectD rect{10, 20, 30, 15};
  const vkdrw::RectD rectBefore = rect;
  EXPECT_EQ(cell->DrawStringInRect("ab", 2, font, &rect, nullptr, brush), 1);
  EXPECT_EQ(std::memcmp(&rect, &rectBefore, sizeof rect), 0);  // the caller's copy is kept
  const vkdrw::PointD at{10, 20};
  EXPECT_EQ(cell->DrawStringAt("cd", 2, font, &at, nullptr, brush), 1);
  EXPECT_EQ(cell->DrawStringEx(L"ef", L"link", 2, font, &rect, nullptr, brush), 1);
  // A 2x2 picture from its top-left pixel.
  std::vector<uint8_t> pixels(8 * 2, 0);
  BITMAPHANDLE bm = Bgr24Handle(pixels, 2, 2);
  const vkdrw::RectD dest{30, 30, 4, 4}, source{0, 0, 1, 1};
  EXPECT_EQ(cell->DrawImage(&bm, &dest, &source), 1);
  EXPECT_EQ(f.engine.With("text"),
            (Lines{"text 'ab' in 15,22 30x15", "text 'cd' at 15,22", "textExW 2 in 15,22 30x15"}));
  EXPECT_EQ(f.engine.With("image"), (Lines{"image 35,32 4x4 from 0,0 1x1 opacity 1"}));
  EXPECT_EQ(f.canvas.Rgb(36, 33), 0x000000u);
  // A cell without an engine refuses to draw and to close.
  GraphicsCell orphan({}, {}, nullptr);
  EXPECT_EQ(orphan.Open(), 1);
  EXPECT_EQ(orphan.DrawStringAt("x", 1, font, &at, nullptr, brush), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(orphan.DrawImage(&bm, &dest, &source), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(orphan.Close(), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(orphan.Close(), 0);
  f.engine.DisposeObject(font);
  f.engine.DisposeObject(brush);
  t->Close();
  GraphicsTable_Free(VK_SRC, t);
}

TEST(GraphicsTable, NestedTablesAreOwnedByTheirCell) {
  Fixture f;
  GraphicsTable* t = f.OneRow(1);
  GraphicsCell* cell = t->GetRow(0)->GetCell(0);
  EXPECT_EQ(cell->GetNestedTable(), nullptr);
  EXPECT_EQ(cell->CreateNestedTable(), 1);
  GraphicsTable* inner = cell->GetNestedTable();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->RowCount(), 0);
  EXPECT_EQ(inner->AddRows(1), 0);  // made closed
  inner->Open();
  inner->AddRows(2);
  inner->GetRow(1)->Open();
  inner->GetRow(1)->AddCells(1);
  inner->GetRow(1)->GetCell(0)->Open();
  GraphicsCellProperties p = Box(1, 2, 3, 4);
  p.borders[kCellBorderRight] = Border();
  inner->GetRow(1)->GetCell(0)->SetProperties(&p);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), f.objectsBefore + 3 + 4);
  // Another call replaces the first table instead of losing it.
  EXPECT_EQ(cell->CreateNestedTable(), 1);
  EXPECT_EQ(f.engine.With("line"), (Lines{"line 4,2 4,6"}));
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), f.objectsBefore + 3 + 1);
  t->Close();
  GraphicsTable_Free(VK_SRC, t);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), f.objectsBefore);
}

TEST(GraphicsTable, OutOfMemoryEmptiesTheContainer) {
  Fixture f;
  GraphicsTable* t = GraphicsTable_Create(VK_SRC, &f.engine);
  t->Open();
  ASSERT_EQ(t->AddRows(2), 1);
  t->GetRow(0)->Open();
  ASSERT_EQ(t->GetRow(0)->AddCells(2), 1);
  const int64_t limit = V_GetMemoryLimit();
  // Room for the grown array but not for many new rows.
  for (int32_t rows : {100000, 40}) {
    SCOPED_TRACE(rows);
    V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 400);
    const int32_t status = t->AddRows(rows);
    V_SetMemoryLimit(limit);
    EXPECT_EQ(status, VK_ERR_NO_MEMORY);
    EXPECT_EQ(t->RowCount(), 0);
    EXPECT_EQ(t->GetRow(0), nullptr);
    EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), f.objectsBefore + 1);
    ASSERT_EQ(t->AddRows(1), 1);  // usable again
  }
  GraphicsRow* row = t->GetRow(0);
  row->Open();
  row->AddCells(1);
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 64);
  const int32_t status = row->AddCells(1000);
  V_SetMemoryLimit(limit);
  EXPECT_EQ(status, VK_ERR_NO_MEMORY);
  EXPECT_EQ(row->CellCount(), 0);
  EXPECT_EQ(row->GetCell(0), nullptr);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), f.objectsBefore + 2);
  t->Close();
  GraphicsTable_Free(VK_SRC, t);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), f.objectsBefore);
}

// Solid rules of 0.5, 0.75, 1.5 and 3 pt, each at a whole and a fractional
// point, drawn at 96 and 200 dpi: each covers the black pixel columns
// pdftoppm gives the same strokes of a PDF (it rounds both edges to the
// grid, at least one pixel) and leaves every other column white.
TEST(GraphicsTableRules, SnappedRulesCoverThePixelsPdftoppmGives) {
  struct Case {
    int32_t dpi;
    double x, width;    // points
    int32_t from, to;  // black columns, pdftoppm -r dpi
  };
  const Case cases[] = {
      {96, 100, 0.5, 133, 133},    {96, 300.3, 0.5, 400, 400},    {96, 150, 0.75, 200, 200},
      {96, 350.3, 0.75, 467, 467}, {96, 200, 1.5, 266, 267},      {96, 400.3, 1.5, 533, 534},
      {96, 250, 3, 331, 334},      {96, 450.3, 3, 598, 601},      {200, 100, 0.5, 277, 277},
      {200, 300.3, 0.5, 833, 834}, {200, 150, 0.75, 416, 417},    {200, 350.3, 0.75, 972, 973},
      {200, 200, 1.5, 553, 557},   {200, 400.3, 1.5, 1110, 1113}, {200, 250, 3, 690, 698},
      {200, 450.3, 3, 1247, 1254},
  };
  for (const Case& c : cases) {
    DrawingCanvas canvas{1300, 30, true};
    VK_MATRIX m{};
    V_Matrix_Identity(&m);
    m.m11 = m.m22 = c.dpi / 72.0;
    ASSERT_EQ(canvas.engine->SetTransform(&m), 1);
    double x1 = c.x, y1 = 2, x2 = c.x, y2 = 20, width = c.width;
    ASSERT_TRUE(DrawObjs_SnapRule(canvas.engine, &x1, &y1, &x2, &y2, &width)) << c.dpi << " " << c.x;
    const vkdrw::Color black{255, 0, 0, 0};
    vkdrw::Pen* pen = nullptr;
    ASSERT_EQ(canvas.engine->CreatePen(&pen, &black, vkdrw::DashSolid, width), 1);
    ASSERT_EQ(canvas.engine->DrawLine(pen, x1, y1, x2, y2), 1);
    canvas.engine->DisposeObject(pen);
    std::string wrong;
    for (int x = c.from - 3; x <= c.to + 3; ++x) {
      const uint32_t want = x >= c.from && x <= c.to ? 0x000000u : 0xFFFFFFu;
      if (canvas.Rgb(x, 15) != want) wrong += " " + std::to_string(x);
    }
    EXPECT_EQ(wrong, "") << c.dpi << " dpi, " << c.width << " pt at " << c.x;
  }
}

// Slanted lines, turned transforms and zero widths are left as they are.
TEST(GraphicsTableRules, OnlyAxisRulesOfARasterEngineAreMoved) {
  DrawingCanvas canvas{40, 40, true};
  double x1 = 1.3, y1 = 2, x2 = 5.3, y2 = 9, width = 0.5;
  EXPECT_FALSE(DrawObjs_SnapRule(canvas.engine, &x1, &y1, &x2, &y2, &width));
  EXPECT_DOUBLE_EQ(x1, 1.3);
  x2 = x1;
  width = 0;
  EXPECT_FALSE(DrawObjs_SnapRule(canvas.engine, &x1, &y1, &x2, &y2, &width));
  width = 0.5;
  VK_MATRIX m{};
  V_Matrix_Identity(&m);
  m.m11 = m.m22 = 0;
  m.m12 = 1;
  m.m21 = -1;
  ASSERT_EQ(canvas.engine->SetTransform(&m), 1);
  EXPECT_FALSE(DrawObjs_SnapRule(canvas.engine, &x1, &y1, &x2, &y2, &width));
  EXPECT_DOUBLE_EQ(width, 0.5);
  EXPECT_FALSE(DrawObjs_SnapRule(nullptr, &x1, &y1, &x2, &y2, &width));
  // A horizontal rule in pixels: y 4.3 +- 0.7 becomes row 4 alone (edges
  // 3.6 and 5.0 round to 4 and 5), its ends rounded to 1 and 9.
  ASSERT_EQ(canvas.engine->ResetTransform(), 1);
  x1 = 1.4, y1 = 4.3, x2 = 8.6, y2 = 4.3, width = 1.4;
  ASSERT_TRUE(DrawObjs_SnapRule(canvas.engine, &x1, &y1, &x2, &y2, &width));
  EXPECT_DOUBLE_EQ(y1, 4.5);
  EXPECT_DOUBLE_EQ(y2, 4.5);
  EXPECT_DOUBLE_EQ(width, 1);
  EXPECT_DOUBLE_EQ(x1, 1);
  EXPECT_DOUBLE_EQ(x2, 9);
}

}  // namespace
