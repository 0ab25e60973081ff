// Where a sheet's drawing objects sit and which painter draws each: the
// client anchor in sheet pixels, and the dispatch by object type that the
// page painter's drawing pass calls per shape.
#include <cmath>
#include <new>

#include "ChartModel.h"
#include "Common/XlsViwerObjects.h"
#include "Common/XlsViwerShapeText.h"
#include "DrawObjects.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace xls_viwer_shapes_detail {

// Anchor cells past the sheet's last column or row are default-sized.
double ColumnX(const XlsSheetGeometry& g, int32_t c) {
  if (c < g.columnCount) return g.columns[c].x;
  // Columns past the geometry continue from its right edge: with 10 columns, 640 pixels in total
  // and a default of 64, column 12 starts at 640 + 2 * 64 = 768.
  return g.totalWidth + (c - g.columnCount) * g.defaultColumnPixels;
}
double ColumnWidth(const XlsSheetGeometry& g, int32_t c) {
  return c < g.columnCount ? g.columns[c].width : g.defaultColumnPixels;
}
double RowY(const XlsSheetGeometry& g, int32_t r) {
  if (r < g.rowCount) return g.rows[r].y;
  // Same continuation as for columns, downwards from the total height.
  return g.totalHeight + (r - g.rowCount) * g.defaultRowPixels;
}
double RowHeight(const XlsSheetGeometry& g, int32_t r) { return r < g.rowCount ? g.rows[r].height : g.defaultRowPixels; }

}  // namespace xls_viwer_shapes_detail

// Turns the client anchor into a rectangle in sheet pixels. Returns 1 when the rectangle is set,
// and 0 with an all-zero rectangle when the shape has no anchor or the sheet no valid geometry, so
// callers must tell 0 from an error.
int XlsView_ShapeRect(const XlsSheet* sheet, const XlsShape* shape, XlsObjectRect* rect) {
  namespace d = xls_viwer_shapes_detail;
  if (!sheet || !shape || !rect) return VK_ERR_INVALID_PARAMETER;
  *rect = XlsObjectRect{0, 0, 0, 0};
  const XlsSheetGeometry* g = sheet->geometry;
  if (!shape->hasClientAnchor || !g || !g->valid) return 0;
  const uint16_t* a = shape->clientAnchor;  // flags, column, dx, row, dy, column, dx, row, dy
  // Offsets are 1/1024 of the column's width and 1/256 of the row's height.
  const double left = d::ColumnX(*g, a[1]) + d::ColumnWidth(*g, a[1]) * std::fmin(a[2], 1024) / 1024;
  // An offset beyond the cell is held at the cell's far edge: 300 counts as 256, the full row
  // height.
  const double top = d::RowY(*g, a[3]) + d::RowHeight(*g, a[3]) * std::fmin(a[4], 256) / 256;
  // For a column at 128 that is 64 wide, an offset of 512 gives 128 + 64 * 512 / 1024 = 160.
  const double right = d::ColumnX(*g, a[5]) + d::ColumnWidth(*g, a[5]) * std::fmin(a[6], 1024) / 1024;
  const double bottom = d::RowY(*g, a[7]) + d::RowHeight(*g, a[7]) * std::fmin(a[8], 256) / 256;
  *rect = XlsObjectRect{left, top, std::fmax(right - left, 0), std::fmax(bottom - top, 0)};
  return 1;
}

// Lays the text out and draws it clipped to the rectangle. The lines live only for this call, so
// the layout is done again at each draw.
int XlsView_DrawTextBox(const XlsWorkbook* workbook, double scale, vkdrw::Engine* engine, const XlsTextBox* text,
                        const XlsObjectRect* rect, const DrawFontDesc* fontOverride) {
  if (!workbook || !engine || !text || !rect) return VK_ERR_INVALID_PARAMETER;
  // Written as negated comparisons so that a NaN size is turned away together with zero and
  // negative ones.
  if (!text->text || !(rect->width > 0) || !(rect->height > 0)) return VK_SUCCESS;
  try {
    XlsShapeTextLines lines;
    int status = XlsView_WrapShapeText(workbook, scale, text, rect, &lines, fontOverride);
    // Leaves before the engine state is saved, so there is nothing to restore.
    if (status != VK_SUCCESS) return status;
    const uint64_t state = engine->SaveState();
    const vkdrw::RectD clip{rect->x, rect->y, rect->width, rect->height};
    engine->SetClipRect(&clip, 1);
    if (text->rotation == 0) {
      // One call draws all unrotated lines; the line number plays no part then.
      status = XlsView_DrawShapeText(workbook, scale, engine, rect, text, &lines, 1);
    } else {
      for (size_t i = 0; i < lines.lines.size(); ++i) {
        const int drawn = XlsView_DrawShapeText(workbook, scale, engine, rect, text, &lines, int32_t(i + 1));
        // The remaining lines are still drawn after a failure, and the last failure is what the
        // caller gets.
        if (drawn != VK_SUCCESS) status = drawn;
      }
    }
    // Undoes the clip, which would otherwise cut off the objects drawn next.
    engine->RestoreState(state);
    return status;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

int XlsView_DrawShapeObject(const XlsWorkbook* workbook, const XlsSheet* sheet, vkdrw::Engine* engine,
                            LoadFromMemoryFunction load, const XlsShape* shape, const XlsObjectRect* rect) {
  if (!workbook || !sheet || !engine || !shape || !rect) return VK_ERR_INVALID_PARAMETER;
  // The print scale counts only in layout mode 2 and when it is positive; otherwise text and
  // charts are drawn at 1.
  const double scale = workbook->layoutMode == 2 && sheet->printScale > 0 ? sheet->printScale : 1.0;
  // A chart goes before the object type, so the switch is not reached for a shape that carries
  // one.
  if (shape->chart) return XlsView_DrawChart(workbook, engine, shape->chart, rect, scale);
  switch (shape->objectType) {
    case 7: {
      // The face is painted first and the caption over it; a failed face leaves the caption out.
      const int status = XlsView_DrawButton(engine, rect);
      if (status != VK_SUCCESS || !shape->textBox) return status;
      return XlsView_DrawTextBox(workbook, scale, engine, shape->textBox, rect);
    }
    case 8: {
      XlsPictureShape picture;
      XlsView_PictureShapeOf(shape, rect, &picture);
      return XlsView_DrawPicture(workbook, load, engine, &picture);
    }
    case 11:
    case 12: {
      // Without control data there is no state to show, so the shape is skipped and counts as
      // drawn.
      if (!shape->control) return VK_SUCCESS;
      const XlsCheckData check{static_cast<int16_t>(shape->objectType), static_cast<int16_t>(shape->control->state),
                               static_cast<uint32_t>(shape->control->look3d ? 1 : 0)};
      double label[2];
      const int status = XlsView_DrawCheckControl(workbook, load, engine, nullptr, nullptr, &check, rect, label);
      // The label point is read only after the control was drawn with success, since that call is
      // what fills it.
      if (status != VK_SUCCESS || !shape->textBox) return status;
      // The label runs from the point the control's picture leaves.
      const XlsObjectRect labelRect{label[0], rect->y, rect->x + rect->width - label[0], rect->height};
      // With the box at x 10, 100 wide, and the label starting at 28, the text gets 82 pixels. A
      // label point at or past the right edge leaves no width, and the text box call then draws
      // nothing.
      return XlsView_DrawTextBox(workbook, scale, engine, shape->textBox, &labelRect);
    }
    case 20: {
      if (!shape->control) return VK_SUCCESS;
      const XlsListData list{shape->control->look3d, shape->control->listType};
      return XlsView_DrawComboBox(sheet, engine, &list, rect);
    }
    default:
      // Other object types show just their text here, if they have one.
      return shape->textBox ? XlsView_DrawTextBox(workbook, scale, engine, shape->textBox, rect) : VK_SUCCESS;
  }
}
