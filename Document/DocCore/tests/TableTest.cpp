// Tables: cell lookup, merging, splitting, sizes, borders and shading.
#include <string>

#include "DocCoreTestSupport.h"

namespace {

class Table : public DocCoreTest {
 protected:
  void SetUp() override {
    DocCoreTest::SetUp();
    ASSERT_EQ(V_DCE_CreateDocument(doc.out()), 1);
    ASSERT_EQ(V_DCE_CreateTable(doc, 3, 3, table.out()), 1);
  }
  void TearDown() override {
    V_DC_DeleteHandle(*table.out());
    V_DC_DeleteHandle(*doc.out());
    DocCoreTest::TearDown();
  }
  Handle Cell(int row, int column) {
    Handle cell;
    EXPECT_EQ(V_DCE_GetTableCell(doc, table, row, column, cell.out()), 1);
    return cell;
  }
  std::string State(int row, int column) {
    Handle cell;
    if (V_DCE_GetTableCell(doc, table, row, column, cell.out()) != 1) return "?";
    uint32_t rs = 0, cs = 0, st = 0;
    V_DC_GetUINT32(cell, "rowSpan", &rs);
    V_DC_GetUINT32(cell, "colSpan", &cs);
    V_DC_GetUINT32(cell, "status", &st);
    std::string s = std::to_string(rs) + "x" + std::to_string(cs) + "/" + std::to_string(st);
    int32_t link[2];
    if (V_DC_GetPOINT(cell, "linkPoint", link) == 1)
      s += "@" + std::to_string(link[0]) + "," + std::to_string(link[1]);
    return s;
  }
  size_t ContentCount(DocCoreHandle cell) {
    Handle content, it;
    V_DC_GetELEMENT(cell, "content", content.out());
    V_DC_IterateElementChildren(content, it.out());
    size_t n = 0;
    for (; V_DC_MoreElementChildren(it) == 1; V_DC_NextElementChild(it)) ++n;
    return n;
  }
  void PutParagraph(int row, int column) {
    Handle cell = Cell(row, column), paragraph;
    ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
    ASSERT_EQ(V_DCE_AppendToContent(doc, cell, paragraph), 1);
  }
  double BorderSize(int row, int column, const char* side) {
    Handle cell = Cell(row, column);
    double size = -1;
    V_DC_GetDOUBLE(cell, (std::string("_border-") + side + "-size").c_str(), &size);
    return size;
  }
  Handle doc, table;
};

TEST_F(Table, CreatedGridAndCellDefaults) {
  uint32_t rows = 0, columns = 0;
  EXPECT_EQ(V_DC_GetUINT32(table, "rows", &rows), 1);
  EXPECT_EQ(V_DC_GetUINT32(table, "columns", &columns), 1);
  EXPECT_EQ(rows * columns, 9u);
  EXPECT_EQ(GetString(table, "id"), "2");
  Handle cell = Cell(2, 1);
  int32_t point[2];
  ASSERT_EQ(V_DC_GetPOINT(cell, "point", point), 1);
  EXPECT_EQ(point[0], 1);
  EXPECT_EQ(point[1], 2);
  double margin = 0;
  EXPECT_EQ(V_DC_GetDOUBLE(cell, "_marginLeft", &margin), 1);
  EXPECT_EQ(margin, 0.07);
  DocCoreColor c{};
  EXPECT_EQ(V_DC_GetCOLOR(cell, "_border-right-color", &c), 1);
  EXPECT_EQ(c.alpha, 255);
  Handle none;
  EXPECT_EQ(V_DCE_GetTableCell(doc, table, 3, 0, none.out()), -1860);
  EXPECT_EQ(V_DCE_GetTableCell(doc, table, -1, 0, none.out()), -1860);
  Handle paragraph;
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  EXPECT_EQ(V_DCE_GetTableCell(doc, paragraph, 0, 0, none.out()), 0) << "not a table";
  Handle empty;
  ASSERT_EQ(V_DCE_CreateTable(doc, 0, 4, empty.out()), 1);
  EXPECT_EQ(V_DCE_SetTableColWidth(doc, empty, 0, 1.0), 1);
  EXPECT_EQ(V_DCE_CreateTable(doc, -1, 2, empty.out()), -13);
}

// The cells of a table start from one set of values; a change to one cell
// must reach no other, nor a table made later.
TEST_F(Table, CellsStartAlikeAndChangeAlone) {
  Handle first = Cell(0, 0);
  ASSERT_EQ(V_DC_SetDOUBLE(first, "_width", 2.5), 1);
  ASSERT_EQ(V_DC_SetUINT32(first, "rowSpan", 3), 1);
  const DocCoreColor red{255, 255, 0, 0};
  ASSERT_EQ(V_DC_SetCOLOR(first, "_border-top-color", &red), 1);
  Handle later;
  ASSERT_EQ(V_DCE_CreateTable(doc, 1, 2, later.out()), 1);
  Handle laterCell;
  ASSERT_EQ(V_DCE_GetTableCell(doc, later, 0, 1, laterCell.out()), 1);
  Handle c01 = Cell(0, 1), c22 = Cell(2, 2);
  for (DocCoreHandle other : {static_cast<DocCoreHandle>(c01), static_cast<DocCoreHandle>(c22),
                              static_cast<DocCoreHandle>(laterCell)}) {
    double width = -1, margin = -1;
    uint32_t rowSpan = 0;
    DocCoreColor top{};
    EXPECT_EQ(V_DC_GetDOUBLE(other, "_width", &width), 1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(V_DC_GetDOUBLE(other, "_marginTop", &margin), 1);
    EXPECT_EQ(margin, 0.07);
    EXPECT_EQ(V_DC_GetUINT32(other, "rowSpan", &rowSpan), 1);
    EXPECT_EQ(rowSpan, 1u);
    EXPECT_EQ(V_DC_GetCOLOR(other, "_border-top-color", &top), 1);
    EXPECT_EQ(top.red, 0);
    EXPECT_EQ(top.alpha, 255);
  }
  double width = 0;
  EXPECT_EQ(V_DC_GetDOUBLE(first, "_width", &width), 1);
  EXPECT_EQ(width, 2.5);
  int32_t a[2], b[2];
  Handle c12 = Cell(1, 2), c21 = Cell(2, 1);
  ASSERT_EQ(V_DC_GetPOINT(c12, "point", a), 1);
  ASSERT_EQ(V_DC_GetPOINT(c21, "point", b), 1);
  EXPECT_EQ(a[0] * 10 + a[1], 21);
  EXPECT_EQ(b[0] * 10 + b[1], 12);
}

TEST_F(Table, MergeTestsAndMerge) {
  const DocCoreCellRegion one{0, 0, 1, 1}, wide{0, 0, 4, 1}, negative{0, -1, 1, 1}, block{0, 0, 2, 2};
  EXPECT_EQ(V_DCE_CanMergeTableCells(doc, table, &one), 0);
  EXPECT_EQ(V_DCE_CanMergeTableCells(doc, table, &wide), -13);
  EXPECT_EQ(V_DCE_CanMergeTableCells(doc, table, &negative), -13);
  EXPECT_EQ(V_DCE_CanMergeTableCells(doc, table, nullptr), -13);
  EXPECT_EQ(V_DCE_MergeTableCells(doc, table, nullptr), -13);
  PutParagraph(0, 1);
  PutParagraph(1, 1);
  PutParagraph(1, 1);
  ASSERT_EQ(V_DCE_MergeTableCells(doc, table, &block), 1);
  EXPECT_EQ(State(0, 0), "2x2/0");
  EXPECT_EQ(State(0, 1), "1x1/1@0,0");
  EXPECT_EQ(State(1, 0), "1x1/1@0,0");
  EXPECT_EQ(State(1, 1), "1x1/1@0,0");
  EXPECT_EQ(State(2, 2), "1x1/0");
  EXPECT_EQ(ContentCount(Cell(0, 0)), 3u);
  EXPECT_EQ(ContentCount(Cell(1, 1)), 0u);

  const DocCoreCellRegion cutsThrough{1, 1, 3, 3}, contains{0, 0, 3, 3};
  EXPECT_EQ(V_DCE_CanMergeTableCells(doc, table, &cutsThrough), 0);
  EXPECT_EQ(V_DCE_CanMergeTableCells(doc, table, &contains), 1);
}

TEST_F(Table, UnmergeSplitsTheWholeArea) {
  const DocCoreCellRegion block{0, 0, 2, 2}, corner{1, 1, 2, 2}, free{2, 2, 3, 3};
  EXPECT_EQ(V_DCE_CanUnmergeTableCells(doc, table, nullptr), -814);
  EXPECT_EQ(V_DCE_UnmergeTableCells(doc, table, nullptr), -814);
  EXPECT_EQ(V_DCE_CanUnmergeTableCells(doc, table, &free), 0);
  PutParagraph(1, 1);
  ASSERT_EQ(V_DCE_MergeTableCells(doc, table, &block), 1);
  EXPECT_EQ(V_DCE_CanUnmergeTableCells(doc, table, &corner), 1);
  ASSERT_EQ(V_DCE_UnmergeTableCells(doc, table, &corner), 1);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(State(r, c), "1x1/0") << r << "," << c;
  EXPECT_EQ(ContentCount(Cell(0, 0)), 1u) << "content stays in the former leading cell";
  EXPECT_EQ(V_DCE_UnmergeTableCells(doc, table, &free), 0);
}

TEST_F(Table, OutsideBorderReachesFacingNeighbours) {
  const DocCoreCellRegion middle{1, 1, 2, 2};
  ASSERT_EQ(V_DCE_SetTableBorderWidth(doc, table, &middle, 5, 3.0), 1);
  EXPECT_EQ(BorderSize(1, 1, "top"), 3.0);
  EXPECT_EQ(BorderSize(1, 1, "bottom"), 3.0);
  EXPECT_EQ(BorderSize(1, 1, "left"), 3.0);
  EXPECT_EQ(BorderSize(1, 1, "right"), 3.0);
  EXPECT_EQ(BorderSize(1, 0, "right"), 3.0);
  EXPECT_EQ(BorderSize(0, 1, "bottom"), 3.0);
  EXPECT_EQ(BorderSize(1, 2, "left"), 3.0);
  EXPECT_EQ(BorderSize(2, 1, "top"), 3.0);
  EXPECT_EQ(BorderSize(1, 0, "left"), 1.0);
  for (const char* side : {"top", "bottom", "left", "right"}) {
    EXPECT_EQ(BorderSize(0, 0, side), 1.0) << side;
    EXPECT_EQ(BorderSize(2, 2, side), 1.0) << side;
  }
  for (int side : {1, 12}) {
    EXPECT_EQ(V_DCE_SetTableBorderWidth(doc, table, &middle, side, 9.0), 1);
    EXPECT_EQ(BorderSize(1, 1, "top"), 3.0);
  }
}

TEST_F(Table, InsideBordersStyleColourAndShading) {
  const DocCoreCellRegion all{0, 0, 3, 3}, row0{0, 0, 3, 1};
  ASSERT_EQ(V_DCE_SetTableBorderStyle(doc, table, &all, 3, 4), 1);  // inside horizontal
  Handle top = Cell(0, 1), middle = Cell(1, 1);
  uint32_t style = 0;
  V_DC_GetUINT32(top, "_border-top-style", &style);
  EXPECT_EQ(style, 0u) << "the outer edge is not inside";
  V_DC_GetUINT32(top, "_border-bottom-style", &style);
  EXPECT_EQ(style, 4u);
  V_DC_GetUINT32(middle, "_border-left-style", &style);
  EXPECT_EQ(style, 0u) << "vertical edges untouched";
  const DocCoreColor red{255, 255, 0, 0};
  ASSERT_EQ(V_DCE_SetTableBorderColor(doc, table, &row0, 7, &red), 1);  // top
  DocCoreColor got{};
  V_DC_GetCOLOR(top, "_border-top-color", &got);
  EXPECT_EQ(got.red, 255);
  EXPECT_EQ(V_DCE_SetTableBorderColor(doc, table, &row0, 7, nullptr), -13);
  ASSERT_EQ(V_DCE_SetTableCellColor(doc, table, &row0, &red), 1);
  V_DC_GetCOLOR(top, "_backgroundColor", &got);
  EXPECT_EQ(got.alpha, 255);
  V_DC_GetCOLOR(middle, "_backgroundColor", &got);
  EXPECT_EQ(got.alpha, 0) << "only the region is shaded";
  Handle paragraph;
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  EXPECT_EQ(V_DCE_SetTableCellColor(doc, paragraph, &row0, &red), -1860) << "no rows: the read's status";
}

TEST_F(Table, ColumnWidthsAndRowHeights) {
  EXPECT_EQ(V_DCE_SetTableColWidth(doc, table, 1, 2.5), 1);
  EXPECT_EQ(V_DCE_SetTableRowHeight(doc, table, 2, 0.75), 1);
  double v = 0;
  for (int r = 0; r < 3; ++r) {
    V_DC_GetDOUBLE(Cell(r, 1), "_width", &v);
    EXPECT_EQ(v, 2.5);
  }
  V_DC_GetDOUBLE(Cell(2, 0), "_height", &v);
  EXPECT_EQ(v, 0.75);
  V_DC_GetDOUBLE(Cell(1, 0), "_height", &v);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(V_DCE_SetTableColWidth(doc, table, 3, 1.0), -13);
  EXPECT_EQ(V_DCE_SetTableColWidth(doc, table, 0, -1.0), -13);
  EXPECT_EQ(V_DCE_SetTableRowHeight(doc, table, -1, 1.0), -13);
  Handle paragraph;
  ASSERT_EQ(V_DCE_CreateParagraph(doc, paragraph.out()), 1);
  EXPECT_EQ(V_DCE_SetTableColWidth(doc, paragraph, 0, 1.0), 0);
}

}  // namespace
