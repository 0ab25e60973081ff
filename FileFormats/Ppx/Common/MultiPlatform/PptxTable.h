// Slide tables: the grid and rows, horizontal and vertical merges, table
// styles (the package's or the six built-in ones) with their look flags and
// style parts, cell fills, borders drawn by GraphicsCells, and cell text.
#ifndef VK_PPX_PPTXTABLE_H
#define VK_PPX_PPTXTABLE_H

#include <cstdint>

#include <pugixml.hpp>

#include "PendingPptxDrawers.h"
#include "PptxFill.h"
#include "PptxShape.h"

struct PptxView;
struct GraphicsCellProperties;
class GraphicsRow;
class GraphicsCell;
namespace vkdrw {
class Engine;
}

// Look bits of tblPr.
enum : int32_t {
  kTableLookFirstRow = 1,
  kTableLookBandRow = 2,
  kTableLookLastRow = 4,
  kTableLookFirstCol = 8,
  kTableLookBandCol = 16,
  kTableLookLastCol = 32,
};

// Style-part bits.
enum : int32_t {
  kTablePartWhole = 1,
  kTablePartBand1H = 2,
  kTablePartBand1V = 4,
  kTablePartBand2H = 8,
  kTablePartBand2V = 16,
  kTablePartFirstCol = 64,
  kTablePartFirstRow = 128,
  kTablePartLastCol = 256,
  kTablePartLastRow = 512,
  kTablePartNeCell = 1024,
  kTablePartNwCell = 2048,
  kTablePartSeCell = 4096,
  kTablePartSwCell = 8192,
};

// Cell position bits.
enum : int32_t {
  kTableCellFirstCol = 64,
  kTableCellFirstRow = 128,
  kTableCellLastCol = 256,
  kTableCellLastRow = 512,
};

struct TableCellRecord {
  PptxLine topBorder, leftBorder, bottomBorder, rightBorder;  // dash style 5: none
  PptxFill fill;
  uint32_t textColor;  // for runs without a fill of their own
  int32_t bold;
  double marL, marR, marT, marB;  // EMU
  TextBodyLayout text;
  int32_t textAnchor;  // 0 top, 1 centre, 2 bottom
  double left, top, right, bottom;  // pixels
  int32_t hMerged;
  double textHeight;  // pixels the laid-out text needs
};

// Vertical merges: 0 none, 1 starts in this row, 2 continues, 3 ends here.
struct VMergeSlot {
  int32_t state;
  int32_t remaining;
  double rowHeight;
  TableCellRecord cell;
};
constexpr int32_t kPptxMergeSlots = 64;

int PptxView_DrawTable(PptxView* view, vkdrw::Engine* engine, pugi::xml_node table, pugi::xml_node frame);
int32_t PptxView_TableLookFlags(pugi::xml_node tblPr);
int32_t PptxView_TableStyleParts(pugi::xml_node tc, int32_t row, int32_t column, int32_t rows, int32_t columns,
                                 int32_t look);
pugi::xml_node PptxView_FindTableStyle(pugi::xml_node list, const char* id);
// The a:tblStyleLst of the built-in styles, parsed once per process.
pugi::xml_node PptxView_BuiltInTableStyles();
// The table's style: the package's, else a built-in one; empty without tableStyleId.
pugi::xml_node PptxView_TableStyleOf(PptxView* view, pugi::xml_node table);
int PptxView_ReadTableCell(PptxView* view, vkdrw::Engine* engine, TableCellRecord* record, pugi::xml_node table,
                           pugi::xml_node tc, int32_t parts, VMergeSlot* slot, int32_t position);
void PptxView_ReadCellStyle(PptxView* view, pugi::xml_node style, pugi::xml_node tc, int32_t parts,
                            TableCellRecord* record, int32_t position);
void PptxView_ApplyTableStylePart(PptxView* view, pugi::xml_node part, TableCellRecord* record);
int PptxView_DrawTableCell(PptxView* view, vkdrw::Engine* engine, GraphicsRow* row, TableCellRecord* record,
                           VMergeSlot* slot, int32_t column, double rowHeight);
int PptxView_FillTableCell(PptxView* view, vkdrw::Engine* engine, const TableCellRecord* record, double left,
                           double top, double right, double bottom);
void PptxView_CellBordersToGraphicsCell(const TableCellRecord* record, GraphicsCellProperties* block,
                                        const VMergeSlot* slot);
// Row height scale: rows up to half an inch grow by 1 + 0.02 x (150 / dpi - 1).
double PptxView_TableRowScale(double heightPixels, int32_t dpi);
// What a cell's laid-out text needs: line heights by their spacing, with
// the space after paragraph ends and before every later paragraph.
double PptxView_CellTextHeight(const TextBodyLayout* layout);
// Text colour of a text-style element's schemeClr; opaque black without one.
uint32_t PptxView_SchemeColorOf(PptxView* view, pugi::xml_node element);

#endif
