// One page of a loaded workbook: its bitmap (or the host's engine), the page
// transform, background, background picture, gridlines, tables, cells and
// the sheet's objects, then the rows to the host.
#include "Common/XlsViwerPage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "Common/CellFrmt.h"
#include "Common/XlsViwer.h"
#include "Common/XlsViwerShapeStyle.h"
#include "DrawObjects.h"
#include "DrawPicture.h"
#include "FilterContract.h"
#include "SheetHeaderFooter.h"
#include "SheetPaper.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace xls_view_page_detail {

// Halves move away from zero on both sides, because a negative value is mirrored before the floor:
// 2.5 gives 3 and -2.5 gives -3.
double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Owner of one bitmap handle. The destructor frees it only when the allocated flag is set, so a
// handle that is zeroed or merely initialised passes through untouched. The early returns below
// rely on this for their cleanup.
struct PageBitmap {
  BITMAPHANDLE bitmap{};
  ~PageBitmap() {
    if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  }
};

// The kernel refuses nothing this size would need; a page of a whole sheet
// can be far larger than any bitmap.
constexpr double kMaxPageBytes = 480000000.0 * 3.3;
// XlsView_PaintPage compares its byte estimate with kMaxPageBytes for engine kinds 1 and 2, and
// with this larger bound for the other kinds.
constexpr double kMaxPageBytesOther = 480000000.0 * 4.46;

// Decodes the sheet's picture through the host's memory loader and repeats it in columns and rows
// from the origin of the current transform. No picture, or a record without a loader, counts as
// success; having neither record is a parameter error.
int DrawBackgroundPicture(const XlsWorkbook* wb, const XlsSheet* sheet, vkdrw::Engine* engine, double width,
                          double height) {
  if (!sheet->backgroundPicture || sheet->backgroundPictureSize <= 0) return VK_SUCCESS;
  LoadFromMemoryFunction load = nullptr;
  if (wb->infoRecord)
    load = wb->infoRecord->LoadFromMemory;
  else if (wb->loadRecord)
    load = wb->loadRecord->LoadFromMemory;
  else
    return VK_ERR_INVALID_PARAMETER;
  if (!load) return VK_SUCCESS;
  PageBitmap picture;
  const int status = load(sheet->backgroundPicture, &picture.bitmap, VK_BITMAPHANDLE_SIZE, 24, 1,
                          static_cast<uint64_t>(sheet->backgroundPictureSize), nullptr, nullptr);
  // The host's own status goes back to the caller, which then skips the rest of the band.
  if (status != VK_SUCCESS) return status;
  const int32_t w = picture.bitmap.Width, h = picture.bitmap.Height;
  if (w <= 0 || h <= 0) return VK_SUCCESS;
  // Rounds the tile count up so that a partly covered strip still gets a tile: a width of 1000
  // with a 300 pixel picture gives (1000 + 299) / 300 = 4 columns. The 64-bit type keeps the sum
  // and the product below from overflowing.
  const int64_t columnsWanted = (static_cast<int64_t>(RoundHalfAway(width)) + w - 1) / w;
  const int64_t rowsWanted = (static_cast<int64_t>(RoundHalfAway(height)) + h - 1) / h;
  // Too many tiles means no background rather than an error: a 1 by 1 picture over 1000 by 1000
  // pixels would need 1,000,000 draws and is skipped.
  if (columnsWanted < 1 || rowsWanted < 1 || columnsWanted * rowsWanted > 65536) return VK_SUCCESS;
  int64_t columns = columnsWanted;
  uint32_t colours = 0;
  // A tile of a single colour looks the same when stretched, so it is widened to span the whole
  // row and drawn once per row. If a test or the resize fails, the loop keeps its original column
  // count.
  if (columns > 1 && columns * w <= 0x7FFF && V_GetBitmapColorCount(&picture.bitmap, &colours, 0) > 0 && colours == 1 &&
      V_SizeBitmap(&picture.bitmap, static_cast<int32_t>(columns * w), h, 4) > 0)
    columns = 1;
  // Read after the possible resize, since the tile step has to match the bitmap's present width.
  const double tw = picture.bitmap.Width, th = picture.bitmap.Height;
  for (int64_t c = 0; c < columns; ++c)
    for (int64_t r = 0; r < rowsWanted; ++r) {
      const vkdrw::RectD dest{static_cast<double>(c) * tw, static_cast<double>(r) * th, tw, th};
      const int drawn = DrawObjs_DrawImage(engine, &picture.bitmap, &dest, nullptr);
      if (drawn != VK_SUCCESS) return drawn;
    }
  return VK_SUCCESS;
}

// Row tops (horizontal lines) or column lefts (vertical), then the far edge,
// then default steps until the limit.
void AddGridLines(vkdrw::GraphicsPath* path, const XlsSheetGeometry& g, bool rows, double length, double limit) {
  const int32_t count = rows ? g.rowCount : g.columnCount;
  // With no measured rows or columns both values stay at the leading size, so the line after the
  // loop falls there and the default steps start from it.
  double position = rows ? g.leadingHeight : g.leadingWidth, end = position;
  // A new figure per line keeps the end of one line from being joined to the start of the next.
  auto line = [&](double at) {
    path->StartFigure();
    if (rows)
      path->AddLine(0, at, length, at);
    else
      path->AddLine(at, 0, at, length);
  };
  for (int32_t i = 0; i < count; ++i) {
    position = rows ? g.rows[i].y : g.columns[i].x;
    end = position + (rows ? g.rows[i].height : g.columns[i].width);
    line(position);
  }
  // Closes the last measured row or column: one that starts at 20 and is 15 high gets its far line
  // at 35.
  line(end);
  // The negated test below also stops a zero, negative or NaN step; with a zero step the last loop
  // would never reach its limit.
  const double step = rows ? g.defaultRowPixels : g.defaultColumnPixels;
  // A step far below a pixel would draw millions of lines into one pixel.
  if (!(step >= 0.5)) return;
  // The limit itself gets no line: from an end of 60 with a step of 20 and a limit of 120, lines
  // fall at 80 and 100.
  for (double at = end + step; at < limit; at += step) line(at);
}

// Collects all lines in one path and strokes it once. Geometry that claims rows or columns but has
// no array for them draws nothing and still succeeds.
int DrawGridLines(const XlsWorkbook* wb, const XlsSheet* sheet, vkdrw::Engine* engine) {
  const XlsSheetGeometry& g = *sheet->geometry;
  if ((g.rowCount > 0 && !g.rows) || (g.columnCount > 0 && !g.columns)) return VK_SUCCESS;
  const double dpi = wb->resolution > 0 ? wb->resolution : 96;
  // The grid covers at least 8.5 by 11 inches, which is 816 by 1056 pixels at 96 dpi, even when
  // the sheet's content is smaller.
  const double width = std::max(sheet->width, 8.5 * dpi), height = std::max(sheet->height, 11 * dpi);
  vkdrw::Pen* pen = nullptr;
  // The shared maker answers 0 whatever happened: the pen itself tells.
  DrawObjs_MakePen(engine, wb->gridColour, 0, &pen, nullptr, 1.0);
  if (!pen) return VK_ERR_NO_MEMORY;
  int status = VK_SUCCESS;
  vkdrw::GraphicsPath* path = nullptr;
  if (engine->CreatePath(&path) != VK_SUCCESS || !path) {
    DrawObjs_DisposeIfSet(engine, pen);
    return VK_ERR_NO_MEMORY;
  }
  // An exception must not leave before the path and the pen are disposed of, so it becomes a
  // status here.
  try {
    // The two calls swap the extents: the first is how long a line is, the second how far the
    // lines are repeated across the sheet.
    AddGridLines(path, g, true, width, height);
    AddGridLines(path, g, false, height, width);
    status = engine->DrawPath(pen, nullptr, path);
  } catch (...) {
    status = VK_ERR_EXCEPTION;
  }
  DrawObjs_DisposeIfSet(engine, path);
  DrawObjs_DisposeIfSet(engine, pen);
  return status;
}

// The part of the sheet in band (its shifts: the band's top-left on the
// sheet), drawn with that corner at (dx, dy) of the page, clipped to it when
// the page shows more than one band.
int PaintBand(XlsWorkbook* wb, const XlsSheet* sheet, vkdrw::Engine* engine, const VK_MATRIX& base,
              const XlsPageRect& band, double dx, double dy, bool clip, bool withPicture) {
  VK_MATRIX transform = base;
  // Moves the band's sheet corner to (dx, dy) in unscaled sheet pixels, ahead of the base
  // transform: for a band at sheet x 500 with dx 40 the shift is -460, so 500 lands on 40.
  V_Matrix_TranslatePrepend(&transform, dx - band.xShift, dy - band.yShift);
  engine->SetTransform(&transform);
  // The clip rectangle is given in sheet coordinates, so the transform has to be set first. The
  // returned value is kept because DrawObjs_ResetClip needs it at the end.
  const int32_t clipped =
      clip ? DrawObjs_SetClipRect(engine, band.xShift, band.yShift, band.xShift + band.width, band.yShift + band.height)
           : 0;
  // Left, top, right and bottom of the band on the sheet. The table, cell and object passes are
  // handed just the workbook and the engine, so this shared state must be written before they run,
  // and again for the next band.
  wb->viewRegion[0] = band.xShift;
  wb->viewRegion[1] = band.yShift;
  wb->viewRegion[2] = band.xShift + band.width;
  wb->viewRegion[3] = band.yShift + band.height;
  wb->paintMode = wb->layoutMode;
  wb->fitMode = wb->layoutMode != 2 ? wb->fitFlag : 0;
  int status = withPicture ? DrawBackgroundPicture(wb, sheet, engine, band.width, band.height) : VK_SUCCESS;
  if (status == VK_SUCCESS) status = XlsCallStatusCallback(wb);
  // Kind 2 is a chart sheet: it skips gridlines, tables, cells and objects, and without a chart it
  // draws nothing and succeeds.
  if (status == VK_SUCCESS && sheet->kind == 2) {
    if (sheet->chart) status = XlsView_DrawChartSheet(wb, engine);
  } else if (status == VK_SUCCESS) {
    // The order is the stacking order: gridlines lie under table styles, those under cells, and
    // sheet objects on top. The first failure skips the remaining passes.
    if (wb->gridLines && sheet->geometry) status = DrawGridLines(wb, sheet, engine);
    if (status == VK_SUCCESS) status = XlsCallStatusCallback(wb);
    if (status == VK_SUCCESS) status = XlsView_DrawTableStyles(wb, engine);
    if (status == VK_SUCCESS) status = XlsView_PaintCells(wb, engine);
    if (status == VK_SUCCESS) status = XlsView_DrawSheetObjects(wb, engine);
  }
  // Reached after a failure too, so the next band or the header starts without this band's
  // transform and clip.
  engine->ResetTransform();
  if (clip) DrawObjs_ResetClip(engine, clipped);
  return status;
}

// The header and footer of the page being painted, in the paper's margins.
int DrawHeaderFooter(XlsWorkbook* wb, const XlsSheet* sheet, vkdrw::Engine* engine) {
  const double resolution = wb->resolution > 0 ? wb->resolution : 96;
  const SheetPaper paper = SheetPaper_Make(sheet->paperSize, sheet->landscape != 0, sheet->margins[0],
                                           sheet->margins[1], sheet->margins[2], sheet->margins[3]);
  SheetHeaderPage page;
  page.codes = sheet->headerFooter;
  page.differentFirst = sheet->differentFirst;
  page.differentOddEven = sheet->differentOddEven;
  page.firstPageNumber = sheet->firstPageNumber;
  // Falls back to page 0 by the same rule as XlsView_SelectedPage, so the number printed belongs
  // to the page that is painted.
  page.pageIndex = wb->sheetPage >= 0 && wb->sheetPage < sheet->pageCount ? wb->sheetPage : 0;
  page.pageCount = sheet->pageCount;
  page.sheetName = sheet->sheetName.c_str();
  page.fileName = wb->loadRecord ? wb->loadRecord->FileName : nullptr;
  page.pageWidth = sheet->paperFrame[2];
  page.pageHeight = sheet->paperFrame[3];
  // The paper frame is already in pixels, while the right, header and footer margins are in inches
  // and are multiplied by the resolution.
  page.left = sheet->paperFrame[0];
  page.right = paper.right * resolution;
  page.header = sheet->headerMargin * resolution;
  page.footer = sheet->footerMargin * resolution;
  // A point is 1/72 inch, so 96 dpi gives about 1.33 pixels per point.
  page.pixelsPerPoint = resolution / 72.0;
  XlsXfFont(wb, nullptr, &page.base);
  return SheetHeader_DrawPage(engine, page);
}

}  // namespace xls_view_page_detail

// An index out of range selects the first page, so null means there is no sheet or it has no
// pages. The result points into the sheet's own array and must not be freed.
const XlsPageRect* XlsView_SelectedPage(const XlsWorkbook* workbook) {
  const XlsSheet* sheet = XlsView_CurrentSheet(workbook);
  if (!sheet || !sheet->pages || sheet->pageCount <= 0) return nullptr;
  int32_t index = workbook->sheetPage;
  if (index < 0 || index >= sheet->pageCount) index = 0;
  return &sheet->pages[index];
}

void XlsView_PageScale(int32_t layoutMode, int32_t fitFlag, double sx, double sy, double* outX, double* outY) {
  double x = 1, y = 1;
  // The ratios come from a division by the sheet's size, so an empty sheet can give infinity or
  // NaN; these keep the scale at 1.
  if (layoutMode != 2 && std::isfinite(sx) && std::isfinite(sy) && sx > 0 && sy > 0) {
    switch (fitFlag) {
      case 0:
        break;
      // Shrinks but never enlarges, with one scale for both axes: 0.5 and 0.8 give 0.5, while 1.5
      // and 1.2 leave 1.
      case 1: {
        const double m = std::min(sx, sy);
        if (m < 1) x = y = m;
        break;
      }
      // Like flag 1 but may enlarge as well: 1.5 and 1.2 give 1.2.
      case 2:
        x = y = std::min(sx, sy);
        break;
      case 3:
        x = y = sx;
        break;
      // Other flags fill both directions separately, so the proportions may change.
      default:
        x = sx;
        y = sy;
        break;
    }
  }
  *outX = x;
  *outY = y;
}

int XlsView_OutputSize(const XlsWorkbook* workbook, const RenderSettings& settings, int32_t* width, int32_t* height) {
  *width = *height = 0;
  if (!(workbook->renderFlags & (kXlsFlagPaginate | kXlsFlagSheetPaper)) && settings.PageSizeMode != 0) {
    const double w = static_cast<double>(settings.XResolution) * settings.PageWidth;
    const double h = static_cast<double>(settings.YResolution) * settings.PageHeight;
    // Written as a negated range so that NaN is refused too; converting such a value to int32_t
    // would be undefined.
    if (!(w >= 0 && w < 2147483647.0 && h >= 0 && h < 2147483647.0)) return VK_ERR_INVALID_PARAMETER;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return VK_SUCCESS;
  }
  const XlsPageRect* page = XlsView_SelectedPage(workbook);
  if (!page) return VK_ERR_FORMAT;
  const XlsSheet* sheet = XlsView_CurrentSheet(workbook);
  if (workbook->layoutMode == 2 && sheet && sheet->paperFrame[2] > 0 && sheet->paperFrame[3] > 0) {
    *width = sheet->paperFrame[2];
    *height = sheet->paperFrame[3];
    return VK_SUCCESS;
  }
  const double w = xls_view_page_detail::RoundHalfAway(page->width);
  const double h = xls_view_page_detail::RoundHalfAway(page->height);
  if (!(w >= 0 && w < 2147483647.0 && h >= 0 && h < 2147483647.0)) return VK_ERR_PAGE_TOO_LARGE;
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return VK_SUCCESS;
}

// Works in a fixed order: judge the size, make the bitmap, fill the background, get an engine,
// paint the bands, end the engine, then hand over the bitmap or send its rows. With a host engine
// the drawing goes straight there, and neither keep nor the row transfer applies.
int XlsView_PaintPage(XlsWorkbook* wb, int32_t outputWidth, int32_t outputHeight, BITMAPHANDLE* keep) {
  namespace d = xls_view_page_detail;
  if (!wb) return VK_ERR_INVALID_PARAMETER;
  int status = XlsCallStatusCallback(wb);
  if (status != VK_SUCCESS) return status;
  const XlsSheet* sheet = XlsView_CurrentSheet(wb);
  const XlsPageRect* page = XlsView_SelectedPage(wb);
  if (!sheet || !page) return VK_ERR_FORMAT;
  const FilterLoadRecord* load = wb->loadRecord;
  vkdrw::Engine* hostEngine = load ? static_cast<vkdrw::Engine*>(load->Engine) : nullptr;
  const int32_t kind = V_Drw_GetDefaultEngine();
  wb->batchedBorders = kind != 1 && kind != 2 ? 1 : 0;

  // The size is judged before anything is allocated.
  int32_t width = outputWidth, height = outputHeight;
  double scaleX = 1, scaleY = 1;
  // Reduction happens only when both sides exceed the host's maximum, and then on each axis
  // separately: 4000 by 2000 against 1000 by 1000 gives scales of 0.25 and 0.5.
  if (!hostEngine && load && load->PageWidth > 0 && load->PageHeight > 0 && width > load->PageWidth &&
      height > load->PageHeight) {
    scaleX = static_cast<double>(load->PageWidth) / width;
    scaleY = static_cast<double>(load->PageHeight) / height;
    width = load->PageWidth;
    height = load->PageHeight;
  }
  if (width <= 0 || height <= 0) return VK_ERR_PAGE_TOO_LARGE;
  // Estimated in floating point because the product can pass the integer range. The row size is
  // not truncated to whole units, so it runs slightly high: 303.875 bytes for a width of 100.
  const double bytes = static_cast<double>(height) * ((static_cast<double>(width) * 24 + 31) / 32 * 4);
  if (!hostEngine && sheet->kind == 0 && wb->layoutMode != 2 &&
      bytes >= (kind == 1 || kind == 2 ? d::kMaxPageBytes : d::kMaxPageBytesOther))
    return VK_ERR_PAGE_TOO_LARGE;

  d::PageBitmap page24;
  if (hostEngine) {
    status = V_InitBitmap(&page24.bitmap, VK_BITMAPHANDLE_SIZE, width, height, 24);
  } else {
    status = V_CreateBitmap(&page24.bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, width, height, 24, 1, nullptr,
                            1, nullptr, 0);
    if (status != VK_SUCCESS) {
      // The memory manager is told how much was wanted. An answer of 1 becomes the no-memory
      // status; another answer is returned as it is.
      const int answer = V_ManageMemory(VK_MEM_REPORT_FAILURE, static_cast<intptr_t>(bytes), 0);
      return answer == 1 ? VK_ERR_NO_MEMORY : answer;
    }
  }
  if (status != VK_SUCCESS) return status;
  if (load && load->FileInfo) {
    page24.bitmap.XResolution = load->FileInfo->XResolution;
    page24.bitmap.YResolution = load->FileInfo->YResolution;
  }
  // A negative colour means none is set and becomes opaque white.
  const uint32_t background =
      sheet->backgroundColour < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(sheet->backgroundColour);
  if (page24.bitmap.Flags & VK_BMF_ALLOCATED) {
    // The kernel's fill colour is 0x00BBGGRR like ours.
    status = V_FillBitmap(&page24.bitmap, background & 0xFFFFFFu);
    if (status != VK_SUCCESS) return status;
  }

  vkdrw::Engine* engine = hostEngine;
  bool ownEngine = false;
  if (!engine) {
    status = V_Drw_FromBitmap(kind, &engine, &page24.bitmap);
    if (status != VK_SUCCESS || !engine) {
      if (engine) V_Drw_Destroy(engine);
      return status != VK_SUCCESS ? status : VK_ERR_NO_MEMORY;
    }
    ownEngine = true;
    // The reduction is put on the engine itself, so the base matrix read from it later already
    // contains it and the band code needs no knowledge of it.
    if (scaleX != 1 || scaleY != 1) {
      VK_MATRIX m;
      V_Matrix_Identity(&m);
      V_Matrix_Scale(&m, scaleX, scaleY);
      if (engine->ApplyTransform(&m) == VK_SUCCESS && engine->SetPageMode(1) == VK_SUCCESS) engine->SetRenderingHint(2);
    }
  }
  DrawObjs_SetHighQuality(engine);
  status = XlsCallStatusCallback(wb);

  // The plug-in's own bitmap was filled above, but a host engine needs a rectangle. It is left out
  // when the colour's top byte is zero or its lower 24 bits are white.
  if (status == VK_SUCCESS && hostEngine && (background >> 24) != 0 && (background & 0xFFFFFFu) != 0xFFFFFFu) {
    vkdrw::Brush* brush = nullptr;
    DrawObjs_MakeBrush(engine, background, 0, 0, &brush);
    status = !brush
                 ? VK_ERR_NO_MEMORY
                 : DrawObjs_Rectangle(engine, nullptr, brush, -page->xShift, -page->yShift, page->width, page->height);
    DrawObjs_DisposeIfSet(engine, brush);
  }

  if (status == VK_SUCCESS) {
    double sx = 1, sy = 1;
    const double dpi = wb->resolution > 0 ? wb->resolution : 96;
    // Both ratios are paper size over sheet size in pixels: 8.5 inches at 96 dpi is 816, so a
    // sheet 1632 wide gives 0.5.
    XlsView_PageScale(wb->layoutMode, wb->fitFlag, wb->pageWidth * dpi / sheet->width,
                      wb->pageHeight * dpi / sheet->height, &sx, &sy);
    VK_MATRIX base;
    V_Matrix_Identity(&base);
    engine->GetTransform(&base);
    // Kept from before the margins and the scale are applied, because the header and footer are
    // placed from the paper's edge.
    const VK_MATRIX paper = base;
    // A page of the whole paper puts its cells inside the sheet's margins.
    const bool framed = wb->layoutMode == 2 && sheet->paperFrame[2] > 0;
    // Prepended before the scale, so a sheet point is scaled first and then moved; the margins
    // themselves stay unscaled.
    if (framed) V_Matrix_TranslatePrepend(&base, sheet->paperFrame[0], sheet->paperFrame[1]);
    V_Matrix_ScalePrepend(&base, sx, sy);
    // A printed page past its sheet's print titles shows them above and left
    // of its own cells, as each band of the sheet moved into place.
    const XlsPageRect& titles = sheet->titleBand;
    const double titleW = wb->layoutMode == 2 ? XlsPageTitleWidth(titles, -page->xShift) : 0;
    const double titleH = wb->layoutMode == 2 ? XlsPageTitleHeight(titles, -page->yShift) : 0;
    const bool clip = titleW > 0 || titleH > 0;
    // Page shifts are negated sheet positions: a page that starts at sheet x 500 has an xShift of
    // -500. The titles take their space out of the page, so the cells get what remains.
    const double x = -page->xShift, y = -page->yShift, w = page->width - titleW, h = page->height - titleH;
    // Up to four bands make the page: the cells, the titles above sharing their x, the titles at
    // the left sharing their y, and the corner where both meet. Only this first one asks for the
    // background picture.
    status = d::PaintBand(wb, sheet, engine, base, {w, h, x, y}, titleW, titleH, clip, true);
    if (status == VK_SUCCESS && titleH > 0)
      status = d::PaintBand(wb, sheet, engine, base, {w, titleH, x, titles.yShift}, titleW, 0, true, false);
    if (status == VK_SUCCESS && titleW > 0)
      status = d::PaintBand(wb, sheet, engine, base, {titleW, h, titles.xShift, y}, 0, titleH, true, false);
    if (status == VK_SUCCESS && titleW > 0 && titleH > 0)
      status = d::PaintBand(wb, sheet, engine, base, {titleW, titleH, titles.xShift, titles.yShift}, 0, 0, true,
                            false);
    if (status == VK_SUCCESS && framed) {
      engine->SetTransform(&paper);
      status = d::DrawHeaderFooter(wb, sheet, engine);
      engine->ResetTransform();
    }
  }
  DrawObjs_EndDrawingHook(engine);
  // The engine draws into page24, so it has to go before the bitmap is handed over, sent or freed.
  if (ownEngine) V_Drw_Destroy(engine);
  if (status == VK_SUCCESS && !hostEngine && keep) {
    *keep = page24.bitmap;
    // Ownership has passed to the caller; clearing the handle removes its allocated flag, so the
    // destructor does not free the same pixels.
    std::memset(&page24.bitmap, 0, sizeof page24.bitmap);
    return status;
  }
  if (status == VK_SUCCESS && !hostEngine && load) {
    status = XlsCallStatusCallback(wb);
    if (status == VK_SUCCESS) {
      // The page is only freed after its rows: the host may keep it.
      page24.bitmap.Flags |= VK_BMF_ROWS_HANDOVER;
      status = Filter_SendBitmapRows(&page24.bitmap, load, 0);
    }
    if (status == VK_SUCCESS) status = XlsCallStatusCallback(wb);
  }
  return status;
}
