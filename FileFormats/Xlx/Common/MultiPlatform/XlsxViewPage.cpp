// One page of a worksheet: size refusal, engine, page transform and print
// clip, background colour and picture, gridlines, then the cell pass, the
// pictures of embedded objects and the drawing part, in that order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ApiUtils.h"
#include "DrawObjects.h"
#include "DrawPicture.h"
#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxView.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace xlsx_view_page_detail {

// Ties move outward on both sides of zero: 2.5 gives 3 and -2.5 gives -3, where a bare floor(v +
// 0.5) would give -2.
double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Frees a picture this call made.
struct OwnedBitmap {
  // Value-initialised, so the allocated flag starts clear and the destructor does nothing when no
  // picture was loaded. Pass its address rather than a copy: a copy would carry the same flag and
  // free the same pixels again.
  BITMAPHANDLE bitmap{};
  ~OwnedBitmap() {
    if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  }
  // A failed decode is found here, not by a status: XlsxView_LoadImagePart reports success even
  // when it had nothing to load.
  bool Loaded() const { return (bitmap.Flags & VK_BMF_ALLOCATED) != 0 && bitmap.Width > 0 && bitmap.Height > 0; }
};

// The result points into sheet->pages and stays owned by the sheet. An index outside the list
// falls back to the first page, while a sheet without pages gives null and leaves the caller to
// supply a rectangle.
const XlsxPageRect* PageOf(const XlsxWorkbook* workbook, const XlsxSheet* sheet) {
  if (!sheet->pages || sheet->pageCount <= 0) return nullptr;
  int32_t index = workbook->pageInSheet;
  if (index < 0 || index >= sheet->pageCount) index = 0;
  return &sheet->pages[index];
}

// Tiles of a picture as one block as large as the page needs, so a tiny
// picture costs one draw instead of one per tile. 0 when the picture's
// depth cannot be copied by bytes (the caller then draws tiles).
int MakeTiledBlock(const BITMAPHANDLE& tile, int32_t tilesX, int32_t tilesY, BITMAPHANDLE* block) {
  // Whole pixels must start on byte boundaries for the memcpy below, which is why other depths are
  // refused.
  const int32_t bpp = tile.BitsPerPixel;
  if (bpp != 24 && bpp != 32) return 0;
  // Widened to 64 bits before multiplying, because the tile counts may reach 1 << 20 each. The
  // limits that follow then keep both sides within 32767 and the area within 64 Mi pixels, so the
  // later casts to int32_t lose nothing.
  const int64_t width = static_cast<int64_t>(tilesX) * tile.Width, height = static_cast<int64_t>(tilesY) * tile.Height;
  if (width < 1 || height < 1 || width > 0x7FFF || height > 0x7FFF || width * height > (64ll << 20)) return 0;
  // The block takes the tile's own colour order, so pixel bytes can be copied unchanged. A return
  // of 0 after this point leaves the block allocated, and the caller's OwnedBitmap frees it.
  if (V_CreateBitmap(block, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, static_cast<int32_t>(width),
                     static_cast<int32_t>(height), bpp, tile.Order, nullptr, 1, nullptr, 0) != VK_SUCCESS)
    return 0;
  const size_t pixel = static_cast<size_t>(bpp / 8);
  std::vector<uint8_t> source(static_cast<size_t>(tile.BytesPerLine) + 4), row(static_cast<size_t>(block->BytesPerLine) + 4);
  for (int32_t y = 0; y < tile.Height; ++y) {
    // Each source row is read once, repeated across one block-wide row, and then written to every
    // block row that shows it.
    if (V_GetBitmapRow(&tile, source.data(), y, static_cast<uint32_t>(tile.Width * pixel)) <= 0) return 0;
    for (int64_t x = 0; x < width; x += tile.Width)
      std::memcpy(row.data() + x * pixel, source.data(),
                  static_cast<size_t>(std::min<int64_t>(tile.Width, width - x)) * pixel);
    // For a tile 16 rows high, source row 3 goes to block rows 3, 19, 35 and so on.
    for (int64_t ty = y; ty < height; ty += tile.Height)
      V_PutBitmapRow(block, row.data(), static_cast<int32_t>(ty), static_cast<uint32_t>(width * pixel));
  }
  return 1;
}

// Missing records, an empty id, an unknown id and an empty path all come back as null, so callers
// need one test. The returned string belongs to the record.
const char* RelationshipPath(XlsxRelationship* records, int32_t count, const char* id) {
  if (!records || count <= 0 || !id || !*id) return nullptr;
  auto* found = static_cast<XlsxRelationship*>(NamedArray_Find(records, count, id));
  return found && found->path && *found->path ? found->path : nullptr;
}

int DrawBackgroundPicture(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, const XlsxPageRect& page) {
  const char* path = RelationshipPath(sheet->relationships, sheet->relationshipCount, sheet->backgroundPictureId);
  // A background that is absent or cannot be decoded counts as success, so the rest of the page is
  // still painted.
  if (!path) return VK_SUCCESS;
  OwnedBitmap picture;
  XlsxView_LoadImagePart(workbook, path, &picture.bitmap);
  if (!picture.Loaded()) return VK_SUCCESS;
  const int32_t w = picture.bitmap.Width, h = picture.bitmap.Height;
  // Tiles stay aligned to the sheet's top-left corner, and those of the
  // page's own part of the sheet are drawn: a later page of page mode 2
  // gets its background too.
  const int64_t firstX = page.x > 0 ? page.x / w : 0, firstY = page.y > 0 ? page.y / h : 0;
  // The end is rounded up so that a partly covered tile is included. With w = 100, page.x = 250
  // and page.width = 300, firstX is 2 and lastX is 649 / 100 = 6: four tiles covering 200 to 600
  // around the page's 250 to 550.
  const int64_t lastX = (static_cast<int64_t>(page.x) + page.width + w - 1) / w;
  const int64_t lastY = (static_cast<int64_t>(page.y) + page.height + h - 1) / h;
  int32_t tilesX = static_cast<int32_t>(std::min<int64_t>(lastX - firstX, 1 << 20));
  const int32_t tilesY = static_cast<int32_t>(std::min<int64_t>(lastY - firstY, 1 << 20));
  if (tilesX < 1 || tilesY < 1) return VK_SUCCESS;
  // Positions are those of the whole sheet plus the margin, not of the page. PaintBand's transform
  // moves them into place, and in printed pages its clip cuts what the first and last tiles show
  // beyond the band.
  const double left = workbook->marginLeftPx + static_cast<double>(firstX) * w;
  const double top = workbook->marginTopPx + static_cast<double>(firstY) * h;
  OwnedBitmap block;
  if (MakeTiledBlock(picture.bitmap, tilesX, tilesY, &block.bitmap)) {
    const vkdrw::RectD dest{left, top, static_cast<double>(block.bitmap.Width), static_cast<double>(block.bitmap.Height)};
    const int status = DrawObjs_DrawImage(engine, &block.bitmap, &dest, nullptr);
    return status == VK_SUCCESS ? VK_SUCCESS : status;
  }
  uint32_t colours = 0;
  // In a picture of one colour, stretching looks the same as repeating, so each row of tiles is
  // replaced by one wide picture. tilesX drops to 1 only when the resize worked; otherwise the
  // loop still draws the single tiles.
  if (V_GetBitmapColorCount(&picture.bitmap, &colours, 0) > 0 && colours == 1 && tilesX > 1) {
    if (V_SizeBitmap(&picture.bitmap, tilesX * w, h, 4) > 0) tilesX = 1;
  }
  // Depths that cannot be tiled by bytes: tiles are drawn, within a bound.
  if (static_cast<int64_t>(tilesX) * tilesY > 65536) return VK_SUCCESS;
  // Read after the possible resize, since the width may now be that of a whole row of tiles. The
  // height was kept, so h still holds.
  const double tw = picture.bitmap.Width;
  for (int32_t i = 0; i < tilesX; ++i)
    for (int32_t j = 0; j < tilesY; ++j) {
      const vkdrw::RectD dest{i * tw + left, j * static_cast<double>(h) + top, tw, static_cast<double>(h)};
      const int status = DrawObjs_DrawImage(engine, &picture.bitmap, &dest, nullptr);
      if (status != VK_SUCCESS) return status;
    }
  return VK_SUCCESS;
}

// One path per direction: the defined lines, then default-sized ones up to
// the limit. Lines closer than half a pixel add nothing and end the run.
void AddGridLines(vkdrw::GraphicsPath* path, bool horizontal, const XlsxSheetGeometry& g, double margin, double from,
                  double to, double start, double length, double limit) {
  // For horizontal lines, from and to bound the y position while start and length run along x; for
  // vertical ones the axes swap. The margin is added to each position, so from and to must include
  // it as well.
  const int32_t count = horizontal ? g.rowCount : g.columnCount;
  double position = 0;
  // Cleared when a defined line lies past the visible end. Default-sized lines would lie further
  // on still, so they are then skipped.
  bool passedAll = true;
  for (int32_t k = 1; k <= count; ++k) {
    position = (horizontal ? g.RowY(k) : g.ColumnX(k)) + margin;
    if (position < from) continue;
    // Stopping here relies on positions growing with k.
    if (position > to) {
      passedAll = false;
      break;
    }
    path->StartFigure();
    if (horizontal) path->AddLine(start, position, start + length, position);
    else path->AddLine(position, start, position, start + length);
  }
  if (!passedAll) return;
  // The run starts at the far edge of the last defined row or column, or at the margin when the
  // sheet defines none.
  position = (count > 0 ? (horizontal ? g.RowY(count) + g.RowHeight(count) : g.ColumnX(count) + g.ColumnWidth(count))
                        : 0) + margin;
  const double step = horizontal ? g.defaultRowHeight : g.defaultColumnWidth;
  for (;;) {
    if (position >= from && position <= to) {
      path->StartFigure();
      if (horizontal) path->AddLine(start, position, start + length, position);
      else path->AddLine(position, start, position, start + length);
    }
    // Tested after drawing, so the line that reaches or first passes the limit is included: with
    // no margin, a step of 20 and a limit of 50, lines fall at 0, 20, 40 and 60, if to allows. The
    // negated comparison also ends the loop for a NaN step, and a zero step would otherwise never
    // finish.
    if (!(step >= 0.5) || !(limit > position - margin) || position > to) break;
    position += step;
  }
}

int DrawGridLines(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, const XlsxPageRect& page) {
  const XlsxSheetGeometry& g = sheet->geometry;
  const double resX = workbook->resolutionX, resY = workbook->resolutionY;
  // The grid covers at least 8.5 by 11 inches, however little the sheet uses: 816 by 1056 pixels
  // at 96 per inch.
  const double limitY = std::max(sheet->usedHeight, 11 * resY), limitX = std::max(sheet->usedWidth, 8.5 * resX);
  double lenX = limitX, lenY = limitY;
  // Printed pages take the line length from the band being painted, with the same minimum;
  // PaintBand's clip cuts any excess.
  if (workbook->pageMode == kXlsxPrintPages) {
    lenY = std::max(static_cast<double>(page.height), 11 * resY);
    lenX = std::max(static_cast<double>(page.width), 8.5 * resX);
  }
  // Left, top, right and bottom of the current band with margins included. PaintBand must have
  // filled them for this band first, or lines are chosen for another part of the sheet.
  const int32_t* v = workbook->pageContent;
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, workbook->gridLineColor, 0, &pen, nullptr, 1.0);
  vkdrw::GraphicsPath* path = nullptr;
  if (engine->CreatePath(&path) != VK_SUCCESS || !path) {
    DrawObjs_DisposeIfSet(engine, pen);
    return VK_ERR_NO_MEMORY;
  }
  int status = VK_SUCCESS;
  // Exceptions are turned into a status here, although PaintBand catches them too, so that the
  // path and the pen are released on every way out.
  try {
    AddGridLines(path, true, g, workbook->marginTopPx, v[1], v[3], v[0] + workbook->marginLeftPx, lenX, limitY);
    AddGridLines(path, false, g, workbook->marginLeftPx, v[0], v[2], v[1] + workbook->marginTopPx, lenY, limitX);
    status = engine->DrawPath(pen, nullptr, path);
  } catch (...) {
    status = VK_ERR_READER_EXCEPTION;
  }
  DrawObjs_DisposeIfSet(engine, path);
  DrawObjs_DisposeIfSet(engine, pen);
  return status;
}

int DrawEmbeddedObjects(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine) {
  if (!sheet->cells) return VK_SUCCESS;
  const XlsxSheetGeometry& g = sheet->geometry;
  // The sheet's scale also applies to offsets inside a cell, so that they keep step with scaled
  // rows and columns.
  const double scale = g.scaled ? g.scale : 1.0;
  for (const XlsxOleAnchor& anchor : sheet->cells->oleObjects) {
    const char* path = RelationshipPath(sheet->relationships, sheet->relationshipCount, anchor.relationshipId);
    // An object without a usable picture is passed over and the remaining ones are still drawn.
    if (!path) continue;
    OwnedBitmap picture;
    XlsxView_LoadImagePart(workbook, path, &picture.bitmap);
    if (!picture.Loaded()) continue;
    double cx = 0, cy = 0;
    g.CellOrigin(anchor.fromRow, anchor.fromColumn, &cx, &cy);
    // Offsets are in EMU, 914400 to the inch. At 96 pixels per inch and scale 1, an offset of
    // 95250 gives 10 pixels.
    auto px = [scale](int32_t offset, uint32_t resolution) {
      return static_cast<int32_t>(offset * static_cast<double>(resolution) * scale / 914400.0 + 0.5);
    };
    const int32_t fromX = px(anchor.fromColumnOffset, workbook->resolutionX);
    const int32_t fromY = px(anchor.fromRowOffset, workbook->resolutionY);
    const int32_t toX = px(anchor.toColumnOffset, workbook->resolutionX);
    const int32_t toY = px(anchor.toRowOffset, workbook->resolutionY);
    const double x = cx + fromX + workbook->marginLeftPx, y = cy + fromY + workbook->marginTopPx;
    // The span ends before toColumn; the part inside that column is added and the part skipped in
    // the first one is taken off. A span of 192 with fromX = 10 and toX = 30 gives 192 - (10 - 30)
    // = 212.
    const double width = RoundHalfAway(g.ColumnSpanWidth(anchor.fromColumn, anchor.toColumn - 1) - (fromX - toX));
    const double height = RoundHalfAway(g.RowSpanHeight(anchor.fromRow, anchor.toRow - 1) - (fromY - toY));
    // An anchor without area has nothing to show; it is no page error.
    if (!(width >= 1) || !(height >= 1) || width > 0x7FFF || height > 0x7FFF) continue;
    if (width != picture.bitmap.Width || height != picture.bitmap.Height) {
      // The picture is brought to its exact target size first, so the engine draws it one to one.
      // A result below 1 is a failure and ends the pass.
      const int sized = V_SizeBitmap(&picture.bitmap, static_cast<int32_t>(width), static_cast<int32_t>(height), 4);
      if (sized < 1) return sized;
    }
    const vkdrw::RectD dest{x, y, width, height};
    const int status = DrawObjs_DrawImage(engine, &picture.bitmap, &dest, nullptr);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// The part of the sheet in band, drawn with its top-left corner moved by
// (dx, dy) on the page and clipped to it in printed pages.
int PaintBand(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, const VK_MATRIX& base,
              const XlsxPageRect& band, int32_t dx, int32_t dy) {
  // Works on a copy because the caller passes the same base for each band of the page.
  VK_MATRIX transform = base;
  // Prepended, so the shift is in sheet pixels and is scaled along with the content. A band at x =
  // 800 that belongs at dx = 60 is moved by -740.
  V_Matrix_TranslatePrepend(&transform, dx - band.x, dy - band.y);
  engine->SetTransform(&transform);
  // Stays 0 when no clip is set, which tells the reset at the end that there is none to undo.
  workbook->pageClipResult = 0;
  if (workbook->pageMode == kXlsxPrintPages) {
    // Given in sheet coordinates, like everything drawn below, and therefore set after the
    // transform that moves the band.
    workbook->pageClip[0] = workbook->marginLeftPx + band.x;
    workbook->pageClip[1] = workbook->marginTopPx + band.y;
    workbook->pageClip[2] = workbook->pageClip[0] + band.width;
    workbook->pageClip[3] = workbook->pageClip[1] + band.height;
    workbook->pageClipResult = DrawObjs_SetClipRect(engine, workbook->pageClip[0], workbook->pageClip[1],
                                                    workbook->pageClip[2], workbook->pageClip[3]);
  }
  int status = VK_SUCCESS;
  const uint32_t background = sheet->backgroundColor;
  // White and colours with a zero top byte are not painted: 0xFFFFFFFF and 0x0000FF00 are skipped,
  // while 0xFF00FF00 is drawn.
  if ((background & 0xFFFFFFu) != 0xFFFFFFu && (background >> 24) != 0) {
    vkdrw::Brush* brush = nullptr;
    DrawObjs_MakeBrush(engine, background, 0, 0, &brush);
    status = DrawObjs_Rectangle(engine, nullptr, brush, RoundHalfAway(workbook->marginLeftPx) + band.x,
                                RoundHalfAway(workbook->marginTopPx) + band.y, band.width, band.height);
    DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
  }
  // The band's bounds in whole pixels. DrawGridLines and XlsxView_IsRectVisible read them, so they
  // must be set before any of the steps below.
  workbook->pageContent[0] = static_cast<int32_t>(workbook->marginLeftPx + 0.5) + band.x;
  workbook->pageContent[1] = static_cast<int32_t>(workbook->marginTopPx + 0.5) + band.y;
  workbook->pageContent[2] = workbook->pageContent[0] + band.width;
  workbook->pageContent[3] = workbook->pageContent[1] + band.height;

  try {
    // Each step runs only while the status is still success, and later steps paint over earlier
    // ones. The callbacks let the host stop the page before the background and again before the
    // cells.
    if (status == VK_SUCCESS) status = XlsxCallStatusCallback(workbook->statusCallback);
    if (status == VK_SUCCESS) status = DrawBackgroundPicture(workbook, sheet, engine, band);
    if (status == VK_SUCCESS && workbook->showGridLines) status = DrawGridLines(workbook, sheet, engine, band);
    if (status == VK_SUCCESS) status = XlsxView_PaintTables(workbook, sheet, engine);
    if (status == VK_SUCCESS) status = XlsxCallStatusCallback(workbook->statusCallback);
    if (status == VK_SUCCESS) status = XlsxView_PaintCells(workbook, sheet, engine);
    if (status == VK_SUCCESS) status = DrawEmbeddedObjects(workbook, sheet, engine);
    if (status == VK_SUCCESS) status = XlsxView_DrawDrawings(workbook, sheet, engine);
  } catch (...) {
    status = VK_ERR_READER_EXCEPTION;
  }
  // Reached on failure and after an exception too, so the next band or the header does not inherit
  // this band's transform or clip.
  engine->ResetTransform();
  DrawObjs_ResetClip(engine, workbook->pageClipResult);
  return status;
}

}  // namespace xlsx_view_page_detail

// Printed pages, and any size that is not positive, keep a scale of 1. For a page of 800 by 1000
// and content of 1000 by 2000 the ratios are 0.8 and 0.5: shrink and uniform use 0.5 for both
// axes, fit width uses 0.8 for both.
void XlsxView_PageScale(int32_t pageMode, int32_t fitMode, double pageWidth, double pageHeight, double contentWidth,
                        double contentHeight, double* sx, double* sy) {
  double x = 1, y = 1;
  if (pageMode != kXlsxPrintPages && contentWidth > 0 && contentHeight > 0 && pageWidth > 0 && pageHeight > 0) {
    const double fx = pageWidth / contentWidth, fy = pageHeight / contentHeight;
    switch (fitMode) {
      case kXlsxFitNone:
        break;
      case kXlsxShrinkToFit: {
        // Differs from the uniform fit only for content smaller than the page: 400 by 500 on 800
        // by 1000 stays at 1 here and grows to 2 there.
        const double s = std::min(fx, fy);
        if (s < 1) x = y = s;
        break;
      }
      case kXlsxFitUniform:
        x = y = std::min(fx, fy);
        break;
      case kXlsxFitWidth:
        x = y = fx;
        break;
      // Each axis gets its own ratio, so proportions may change. A mode not listed above also ends
      // up here.
      default:
        x = fx;
        y = fy;
        break;
    }
  }
  if (sx) *sx = x;
  if (sy) *sy = y;
}

int XlsxView_IsRectVisible(const XlsxWorkbook* workbook, const double topLeft[2], const double bottomRight[2]) {
  if (!workbook || !topLeft || !bottomRight) return 0;
  // Bounds of the band now being painted, so the answer holds only during that PaintBand call.
  const double x0 = workbook->pageContent[0], y0 = workbook->pageContent[1];
  const double x1 = workbook->pageContent[2], y1 = workbook->pageContent[3];
  const double left = topLeft[0], top = topLeft[1], right = bottomRight[0], bottom = bottomRight[1];
  // A printed page's cut lies between cells, rounded to a whole pixel: a
  // cell that only touches it, or reaches past it by less than that
  // rounding, is the neighbour page's (a recording engine, which keeps no
  // clip, would hold it twice).
  const bool printed = workbook->pageMode == kXlsxPrintPages;
  const double slack = printed ? 0.5 : 0;
  // With a printed band ending at x1 = 500, a cell starting at 499.7 is left to the neighbour,
  // while one starting at 499.3 is visible.
  if (x0 + slack < right && left < x1 - slack && top < y1 - slack && bottom > y0 + slack) return 1;
  // For a printed rectangle with area the test above is final. The corner tests below count
  // touching edges as visible, which suits rectangles of no width or height and pages that are not
  // printed.
  if (printed && right > left && bottom > top) return 0;
  if (left >= x0 && left <= x1 && top >= y0 && top <= y1) return 1;
  if (right >= x0 && right <= x1 && bottom >= y0 && bottom <= y1) return 1;
  return 0;
}

// Returns 0 for pages fitted by scaling and for a null workbook.
int XlsxView_TestsVisibility(const XlsxWorkbook* workbook) {
  return workbook && (workbook->pageMode == kXlsxPrintPages || workbook->pageSizeMode == kXlsxFitNone) ? 1 : 0;
}

// With engineOutput set, drawing goes to the engine in the load record and bitmap may be null;
// otherwise an engine is made on bitmap and destroyed at the end.
int XlsxView_PaintPage(XlsxWorkbook* workbook, XlsxSheet* sheet, BITMAPHANDLE* bitmap, int32_t engineOutput) {
  namespace d = xlsx_view_page_detail;
  if (!workbook || !sheet) return VK_ERR_INVALID_PARAMETER;
  if (!engineOutput && !bitmap) return VK_ERR_INVALID_PARAMETER;
  const int32_t kind = V_Drw_GetDefaultEngine();
  if (workbook->pageMode != kXlsxPrintPages && !engineOutput) {
    // Multiplied as doubles, since 100000 by 100000 pixels would overflow 32 bits.
    const double pixels = static_cast<double>(bitmap->Width) * static_cast<double>(bitmap->Height);
    if (pixels >= (kind == 1 || kind == 2 ? kXlsxMaxBitmapPixels : kXlsxMaxBitmapPixelsOther)) return VK_ERR_NO_MEMORY;
  }
  int status = XlsxCallStatusCallback(workbook->statusCallback);
  if (status != VK_SUCCESS) return status;
  // Done before an engine is attached to the bitmap. The top byte of the colour is dropped for the
  // fill.
  if (bitmap && (bitmap->Flags & VK_BMF_ALLOCATED)) {
    status = V_FillBitmap(bitmap, sheet->backgroundColor & 0xFFFFFFu);
    if (status != VK_SUCCESS) return status;
  }
  vkdrw::Engine* engine = nullptr;
  bool ownEngine = false;
  if (engineOutput) {
    // Borrowed from the host: ownEngine stays false, so it is not destroyed here.
    engine = workbook->loadRecord ? static_cast<vkdrw::Engine*>(workbook->loadRecord->Engine) : nullptr;
    if (!engine) return VK_ERR_INVALID_PARAMETER;
  } else {
    try {
      status = V_Drw_FromBitmap(kind, &engine, bitmap);
    } catch (...) {
      if (engine) V_Drw_Destroy(engine);
      return VK_ERR_NO_MEMORY;
    }
    if (status != VK_SUCCESS || !engine) {
      if (engine) V_Drw_Destroy(engine);
      return status != VK_SUCCESS ? status : VK_ERR_NO_MEMORY;
    }
    ownEngine = true;
    const FilterLoadRecord* load = workbook->loadRecord;
    // When the host wants a page smaller than the file's size in both directions, the drawing is
    // scaled to the bitmap: a 500 by 1000 bitmap for a 1000 by 2000 file gives 0.5 on both axes.
    // The base matrix read further down then includes it.
    if (load && load->FileInfo && load->PageWidth > 0 && load->PageHeight > 0 &&
        load->PageWidth < load->FileInfo->Width && load->PageHeight < load->FileInfo->Height) {
      VK_MATRIX m;
      V_Matrix_Identity(&m);
      V_Matrix_Scale(&m, static_cast<double>(bitmap->Width) / load->FileInfo->Width,
                     static_cast<double>(bitmap->Height) / load->FileInfo->Height);
      if (!V_Matrix_IsIdentity(&m) && engine->ApplyTransform(&m) == VK_SUCCESS &&
          engine->SetPageMode(1) == VK_SUCCESS)
        engine->SetRenderingHint(2);
    }
  }
  DrawObjs_SetHighQuality(engine);

  // The fields are width, height, x and y in that order, so this is the workbook's page size
  // placed at the sheet's origin.
  const XlsxPageRect fallback{static_cast<int32_t>(workbook->pageWidthPx), static_cast<int32_t>(workbook->pageHeightPx), 0, 0};
  const XlsxPageRect* pageRect = d::PageOf(workbook, sheet);
  const XlsxPageRect& page = pageRect ? *pageRect : fallback;
  double sx = 1, sy = 1;
  XlsxView_PageScale(static_cast<int32_t>(workbook->pageMode), static_cast<int32_t>(workbook->pageSizeMode), page.width,
                     page.height, sheet->usedWidth, sheet->usedHeight, &sx, &sy);
  VK_MATRIX base;
  V_Matrix_Identity(&base);
  engine->GetTransform(&base);
  // Prepended, so the fit applies to sheet coordinates before whatever transform the engine
  // already had.
  V_Matrix_ScalePrepend(&base, sx, sy);
  // A printed page past its sheet's print titles shows them above and left
  // of its own cells, as each band of the sheet moved into place.
  PrintTitleBands titles;
  if (workbook->pageMode == kXlsxPrintPages && pageRect) titles = PrintTitleBandsOf(sheet);
  // A page of the whole paper puts its cells inside the sheet's margins.
  const bool framed = workbook->pageMode == kXlsxPrintPages && pageRect && sheet->paperFrame[2] > 0;
  // Drawing code reads the margins from the workbook, so the frame is applied by changing them for
  // a while. They must be restored before the header and footer, and before another page adds its
  // own frame.
  const double savedLeft = workbook->marginLeftPx, savedTop = workbook->marginTopPx;
  if (framed) {
    workbook->marginLeftPx += sheet->paperFrame[0];
    workbook->marginTopPx += sheet->paperFrame[1];
  }
  // Titles are repeated only on pages that begin past them. For title rows from 0 to 40, the page
  // at y = 0 already shows them and gets 0; the page at y = 1000 gets 40, and its own cells move
  // down by that much.
  const int32_t titleH = titles.height > 0 && page.y >= titles.y + titles.height ? titles.height : 0;
  const int32_t titleW = titles.width > 0 && page.x >= titles.x + titles.width ? titles.width : 0;
  status = d::PaintBand(workbook, sheet, engine, base, page, titleW, titleH);
  // Title rows are cut to this page's columns and start right of the title columns; the next band
  // does the same for title columns.
  if (status == VK_SUCCESS && titleH > 0)
    status = d::PaintBand(workbook, sheet, engine, base, XlsxPageRect{page.width, titleH, page.x, titles.y}, titleW, 0);
  if (status == VK_SUCCESS && titleW > 0)
    status = d::PaintBand(workbook, sheet, engine, base, XlsxPageRect{titleW, page.height, titles.x, page.y}, 0, titleH);
  // The corner where title rows and title columns meet belongs to neither band above, so it needs
  // one of its own.
  if (status == VK_SUCCESS && titleW > 0 && titleH > 0)
    status = d::PaintBand(workbook, sheet, engine, base, XlsxPageRect{titleW, titleH, titles.x, titles.y}, 0, 0);
  if (framed) {
    workbook->marginLeftPx = savedLeft;
    workbook->marginTopPx = savedTop;
    if (status == VK_SUCCESS) {
      // PaintBand has reset the transform, so the page's base is set again. No band shift applies
      // here, and the margins are the paper's own once more.
      engine->SetTransform(&base);
      status = XlsxView_DrawHeaderFooter(workbook, sheet, engine);
      engine->ResetTransform();
    }
  }
  // Band failures arrive as a status, so the hook and the engine's release still run before that
  // status is returned.
  DrawObjs_EndDrawingHook(engine);
  if (ownEngine) V_Drw_Destroy(engine);
  if (status != VK_SUCCESS) return status;
  return XlsxCallStatusCallback(workbook->statusCallback);
}
