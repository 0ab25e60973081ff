// The background and border lines of one XLS cell from its XF.
#include "DrawObjects.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "XlsViwer.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace xls_viwer_fill_detail {

// An index outside the table falls back to entry 0: with xfCount 20, both 25 and -1 give entry 0.
// Null therefore means only that there is no usable table, and the painters treat that as nothing
// to draw.
const XlsXf* CellXf(const XlsWorkbook* workbook, int32_t index) {
  const XlsGlobals* g = workbook ? workbook->globals : nullptr;
  if (!g || !g->xfs || g->xfCount <= 0) return nullptr;
  return &g->xfs[index >= 0 && index < g->xfCount ? index : 0];
}

// One line of the cell's frame or a diagonal. The edge is borrowed from the XF table, and a
// segment is drawn only when on is set and the edge's kind is not 5.
struct BorderSegment {
  const XlsXfEdge* edge;
  double ax, ay, bx, by;
  bool on;
};

// Direct mode: each border with its own pen; the first failure is returned.
int DrawEdge(vkdrw::Engine* engine, const XlsXfEdge& edge, double x1, double y1, double x2, double y2) {
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, edge.colour, edge.kind, &pen, nullptr, 1.0);
  const int status = DrawObjs_Line(engine, pen, x1, y1, x2, y2);
  if (pen) DrawObjs_DisposeObject(engine, pen);
  return status;
}

}  // namespace xls_viwer_fill_detail

namespace xvf = xls_viwer_fill_detail;

int XlsView_FillCell(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsCell* cell,
                     const XlsCell* previous) {
  if (!workbook || !engine || !cell) return VK_ERR_INVALID_PARAMETER;
  return XlsView_FillCellIn(workbook, engine, cell, XlsCellBoxOf(XlsView_CurrentSheet(workbook), *cell), previous);
}

// Picks either a solid brush with a pen or a hatch brush without one, then paints a single
// rectangle. The previous cell matters only when it is the direct left or upper neighbour; null
// skips that adjustment.
int XlsView_FillCellIn(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsCell* cell,
                       const XlsCellBox& box, const XlsCell* previous) {
  if (!workbook || !engine || !cell) return VK_ERR_INVALID_PARAMETER;
  const XlsXf* xf = xvf::CellXf(workbook, cell->xfIndex);
  if (!xf) return VK_SUCCESS;
  const XlsSheet* sheet = XlsView_CurrentSheet(workbook);
  const uint32_t background = sheet ? static_cast<uint32_t>(sheet->backgroundColour) : 0xFFFFFFFFu;
  double x = box.x, y = box.y;
  // Keep one unit clear of the neighbour's right or bottom border.
  if (previous) {
    const XlsXf* p = xvf::CellXf(workbook, previous->xfIndex);
    // Edge 1 is the neighbour's right side and edge 3 its bottom; kind 5 is the one the border
    // painter skips, so such a neighbour causes no shift.
    if (p && previous->row == cell->row && previous->column + 1 == cell->column && p->edges[1].kind != 5) x += 1;
    if (p && previous->column == cell->column && previous->row + 1 == cell->row && p->edges[3].kind != 5) y += 1;
  }
  uint32_t brushColour = 0, penColour = 0;
  int32_t brushType = 0;
  // Stays -1 for solid fills; a value of 0 or more selects the pattern brush below.
  int32_t hatch = -1;
  switch (xf->fillKind) {
    case 1:
      // Tested before the early return below, so a merged cell under gridlines is painted even if
      // its own colour equals the sheet's background.
      if (workbook->gridLines && XlsCellMergedRange(sheet, *cell) >= 0) {
        // A merged area hides the gridlines inside and keeps its outline.
        brushColour = background;
        penColour = workbook->gridColour;
      } else if (xf->patternBackground == background || workbook->bofYear != 1997) {
        return VK_SUCCESS;
      } else {
        brushColour = penColour = xf->patternBackground;
      }
      break;
    case 2: hatch = static_cast<int32_t>(xf->hatch); break;
    default:
      brushColour = penColour = xf->patternColour;
      brushType = xf->fillKind;
      break;
  }
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  if (hatch >= 0) {
    DrawObjs_MakePatternBrush(engine, xf->patternColour, xf->patternBackground, kDrawFillHatch, hatch, &brush);
  } else {
    DrawObjs_MakeBrush(engine, brushColour, brushType, 0, &brush);
    DrawObjs_MakePen(engine, penColour, 0, &pen, nullptr, 1.0);
  }
  engine->SetSmoothingMode(1);
  // The status is held until the smoothing mode is set to 2 and the tools are disposed, so a
  // failed draw cleans up too. For a hatch fill the pen is still null here.
  const int status = DrawObjs_Rectangle(engine, pen, brush, x, y, box.width, box.height);
  engine->SetSmoothingMode(2);
  if (pen) DrawObjs_DisposeObject(engine, pen);
  if (brush) DrawObjs_DisposeObject(engine, brush);
  return status;
}

int XlsView_DrawCellBorders(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsCell* cell) {
  if (!workbook || !engine || !cell) return VK_ERR_INVALID_PARAMETER;
  return XlsView_DrawCellBordersIn(workbook, engine, cell, XlsCellBoxOf(XlsView_CurrentSheet(workbook), *cell));
}

int XlsView_DrawCellBordersIn(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsCell* cell,
                              const XlsCellBox& box) {
  if (!workbook || !engine || !cell) return VK_ERR_INVALID_PARAMETER;
  const XlsXf* xf = xvf::CellXf(workbook, cell->xfIndex);
  if (!xf) return VK_SUCCESS;
  const XlsXf* far = xf;  // right and bottom: the merged range's last-column cell
  const XlsSheet* sheet = XlsView_CurrentSheet(workbook);
  const int32_t m = XlsCellMergedRange(sheet, *cell);
  // The replacement cannot be null: xf was found, so the table has entries and a bad lastColumnXf
  // falls back to entry 0.
  if (sheet && sheet->merged && m >= 0 && m < sheet->mergedCount)
    far = xvf::CellXf(workbook, sheet->merged[m].lastColumnXf);
  const double x1 = box.x, y1 = box.y, x2 = box.x + box.width, y2 = box.y + box.height;
  // Callers get VK_ERR_FILE_READ for a culled cell, before any pen is made.
  if (XlsView_Culled(workbook, x1, y1, x2, y2)) return VK_ERR_FILE_READ;
  const XlsXfEdge& left = xf->edges[0];
  const XlsXfEdge& right = far->edges[1];
  const XlsXfEdge& top = xf->edges[2];
  const XlsXfEdge& bottom = far->edges[3];
  const XlsXfEdge& diagonal = xf->edges[4];
  // Batched: one closed path around the cell; direct: each side on its own.
  const bool batched = workbook->batchedBorders != 0;
  // Batched segments start where the last one ended: a 30 by 10 box at (10, 20) runs (10,20),
  // (40,20), (40,30), (10,30) and back. Direct mode goes left, right, top, bottom. Both diagonals
  // share one edge, hence one colour and kind, and come last.
  const xvf::BorderSegment order[6] = {
      batched ? xvf::BorderSegment{&top, x1, y1, x2, y1, true} : xvf::BorderSegment{&left, x1, y1, x1, y2, true},
      {&right, x2, y1, x2, y2, true},
      batched ? xvf::BorderSegment{&bottom, x2, y2, x1, y2, true} : xvf::BorderSegment{&top, x1, y1, x2, y1, true},
      batched ? xvf::BorderSegment{&left, x1, y2, x1, y1, true} : xvf::BorderSegment{&bottom, x1, y2, x2, y2, true},
      {&diagonal, x1, y1, x2, y2, xf->diagonalDown != 0},
      {&diagonal, x1, y2, x2, y1, xf->diagonalUp != 0},
  };
  if (batched) {
    XlsBorderBatch batch;
    int status = VK_SUCCESS;
    for (const xvf::BorderSegment& e : order) {
      if (!e.on || e.edge->kind == 5) continue;
      status = XlsBorderBatch_SetPen(&batch, engine, e.edge->colour, e.edge->kind, 1.0);
      if (status == VK_SUCCESS) status = XlsBorderBatch_AddLine(&batch, engine, e.ax, e.ay, e.bx, e.by);
      // Leaves the loop instead of returning, so that the batch is still finished.
      if (status != VK_SUCCESS) break;
    }
    const int finished = XlsBorderBatch_Finish(&batch, engine);
    // An error from the loop takes precedence over the result of finishing.
    return status != VK_SUCCESS ? status : finished;
  }
  for (const xvf::BorderSegment& e : order) {
    if (!e.on || e.edge->kind == 5) continue;
    const int status = xvf::DrawEdge(engine, *e.edge, e.ax, e.ay, e.bx, e.by);
    // Can return at once, since DrawEdge has already disposed its pen.
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}
