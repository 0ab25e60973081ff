/*
 * Turns one page into writer calls or into an SVG file. OcrWritePage works out the factors that
 * make both resolutions equal, opens the engine the output needs and then, when images are wanted,
 * runs image pass 0, the text and image pass 1 in that order, so that later output lies over
 * earlier output. Without images it writes the text alone. The helpers take an engine pointer that
 * decides the target: null sends pictures and lines to the writer, anything else draws them into
 * the SVG, which is saved at the end. Zone and cell bounds are in image pixels and must be scaled
 * before they are drawn.
 */
#include "OcrPage.h"
#include "TextGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "OcrTableCells.h"
#include "SvgDrawing.h"
#include "vkdrw.h"
#include "vksvg.h"
#include "vkkrn.h"

namespace {

// For views 5 to 8 the callers exchange width and height: an image stored as 3000 x 2000 with view
// 6 is treated as 2000 wide and 3000 high.
bool SwapsAxes(int32_t view) { return view >= 5 && view <= 8; }

VK_RECT ScaleRect(const VK_RECT& r, double xScale, double yScale) { return DocWriter_ScaleRect(r, xScale, yScale); }

// Compares the first 7 characters and minds the case, so "OVERLAY2" counts as an overlay and
// "overlay" does not.
bool IsOverlay(const LdZoneRecord& zone) { return std::strncmp(zone.Name, "OVERLAY", 7) == 0; }

// A drawing engine released on every path.
struct DrawingEngine {
  vkdrw::Engine* engine = nullptr;
  // The pointer stays null when no engine was needed, and then nothing is destroyed.
  ~DrawingEngine() {
    if (engine) V_Drw_Destroy(engine);
  }
};

// A local bitmap released on every path.
struct LocalBitmap {
  // Hand the struct on by pointer: a copy of it would release the same bitmap a second time.
  BITMAPHANDLE h;
  // Clearing the handle also clears bit 0 of Flags, which the destructor tests, so a handle that
  // was not filled is not released.
  LocalBitmap() { std::memset(&h, 0, sizeof h); }
  ~LocalBitmap() {
    if (h.Flags & 1u) V_FreeBitmap(&h);
  }
};

// Goes round the rectangle from the bottom left corner: up, right, down and back, each line
// starting where the one before ended. The lines are black, of width 1 and style 1, and the two
// sides pass 1 for vertical.
void DrawRectangleLines(DocWriterContext* writer, vkdrw::Engine* engine, const VK_RECT& r, int format) {
  OcrDrawBorderLine(writer, engine, 1, 1, 0, r.left, r.bottom, r.left, r.top, 1, format);
  OcrDrawBorderLine(writer, engine, 1, 1, 0, r.left, r.top, r.right, r.top, 0, format);
  OcrDrawBorderLine(writer, engine, 1, 1, 0, r.right, r.top, r.right, r.bottom, 1, format);
  OcrDrawBorderLine(writer, engine, 1, 1, 0, r.right, r.bottom, r.left, r.bottom, 0, format);
}

// A picture into the SVG engine or to the writer.
int PutPicture(DocWriterContext* writer, vkdrw::Engine* engine, BITMAPHANDLE* picture, const VK_RECT& r) {
  if (!engine) return V_DocWriterAddBitmap(writer, &r, picture, 0.0f);
  // The engine wants a corner with width and height, not two corners: {100, 50, 300, 200} becomes
  // {100, 50, 200, 150}. The absolute values keep the size positive when the edges are in reverse
  // order.
  vkdrw::RectD destination = {static_cast<double>(r.left), static_cast<double>(r.top),
                              static_cast<double>(std::abs(r.right - r.left)),
                              static_cast<double>(std::abs(r.bottom - r.top))};
  vkdrw::RectD source = {0, 0, static_cast<double>(picture->Width), static_cast<double>(picture->Height)};
  return engine->DrawImage(picture, &destination, &source, 1.0);
}

// Paints the recognised text lines that lie on a picture with the background,
// so that the text is not shown twice. Detected background colours are not
// available here: the lines are painted white.
void EraseText(const LdPageRecord* page, BITMAPHANDLE* picture, const VK_RECT& pictureRect, double xScale,
               double yScale) {
  if (!page->pZones || !page->pCharLists) return;
  uint32_t white = 0xFFFFFF;
  for (uint32_t z = 0; z < page->nZoneCount; ++z) {
    const LdZoneRecord& zone = page->pZones[z].Zone;
    // Zones of types 2 and 7 are themselves put out as pictures, so their characters are not
    // painted away.
    if (zone.ZoneType == 2 || zone.ZoneType == 7) continue;
    // Id is the index of the zone's character list; a negative Id or one past the end has no list
    // to look at.
    if (zone.Id < 0 || static_cast<uint32_t>(zone.Id) >= page->nCharListCount) continue;
    const LdCharacterList& list = page->pCharLists[zone.Id];
    VK_RECT line = {0, 0, 0, 0};
    bool haveLine = false;
    for (uint32_t i = 0; list.Characters && i < list.Count; ++i) {
      const VK_RECT& b = list.Characters[i].Bounds;
      if (!haveLine) {
        line = b;
        haveLine = true;
      } else {
        line = {std::min(line.left, b.left), std::min(line.top, b.top), std::max(line.right, b.right),
                std::max(line.bottom, b.bottom)};
      }
      // Bit 0 of Positions ends a line. Until it comes the box just grows, so a line is painted
      // with one fill instead of one for each character.
      if (!(list.Characters[i].Positions & 1u)) continue;
      VK_RECT scaled = ScaleRect(line, xScale, yScale);
      VK_RECT meet;
      // Just the part of the line that lies on this picture is painted; a line elsewhere on the
      // page leaves it untouched.
      if (IntersectRect(&meet, &scaled, &pictureRect)) {
        VK_RECT local = {meet.left - (pictureRect.left - 1), meet.top - (pictureRect.top - 1),
                         meet.right - (pictureRect.left - 1), meet.bottom - (pictureRect.top - 1)};
        // The region limits the fill to the line; without it V_FillBitmap would paint the whole
        // picture white. It is freed straight after, so that it does not limit what is done with
        // the picture next.
        if (V_SetBitmapRgnRect(picture, &local, VK_RGNM_SET) == VK_SUCCESS) {
          V_FillBitmap(picture, white);
          V_FreeBitmapRgn(picture);
        }
      }
      haveLine = false;
    }
  }
}

// Cuts a zone out of the 24-bit working copy and hands it to the writer.
int WriteZonePicture(DocWriterContext* writer, vkdrw::Engine* engine, const LdPageRecord* page, BITMAPHANDLE* image,
                     LocalBitmap* copy, const LdZoneRecord& zone, double xScale, double yScale, int pass) {
  // A zone without area counts as done, so it does not end the page with an error.
  if (zone.Bounds.left == zone.Bounds.right || zone.Bounds.top == zone.Bounds.bottom) return VK_SUCCESS;
  // The page is converted for the first picture zone and the copy is reused for the following ones
  // in the same pass. A pass without pictures therefore converts nothing.
  if (!(copy->h.Flags & 1u)) {
    int status = V_ColorResBitmap(image, &copy->h, sizeof copy->h, 24, 6, nullptr, nullptr, 0);
    if (status != VK_SUCCESS) return status;
    // Zone bounds refer to the page as it is viewed. In view perspective 1 the stored rows and
    // columns agree with that, so the rectangle can be cut out directly.
    if (copy->h.ViewPerspective != 1) {
      status = V_ChangeBitmapViewPerspective(nullptr, &copy->h, sizeof copy->h, 1);
      if (status != VK_SUCCESS) return status;
    }
  }
  VK_RECT scaled = ScaleRect(zone.Bounds, xScale, yScale);
  LocalBitmap picture;
  int status = V_CopyBitmapRect(&picture.h, &copy->h, sizeof picture.h, scaled.left, scaled.top,
                                std::abs(scaled.right - scaled.left), std::abs(scaled.bottom - scaled.top));
  if (status != VK_SUCCESS) return status;
  // Pictures of pass 0 lie under the text, so their own lettering is removed. Pictures of pass 1
  // cover the text and keep theirs.
  if (pass == 0) EraseText(page, &picture.h, scaled, xScale, yScale);
  return PutPicture(writer, engine, &picture.h, scaled);
}

void WriteCellBorders(DocWriterContext* writer, vkdrw::Engine* engine, const LdZoneItem& zone, double xScale,
                      double yScale, int format) {
  // These formats get four separate lines even for a uniform cell. SVG depends on this, because
  // V_DocWriterAddRectangle goes to the writer and would not reach the engine.
  bool flowFormat = format == DOCUMENTFORMAT_HTML || format == DOCUMENTFORMAT_EPUB || format == DOCUMENTFORMAT_MOBI ||
                    format == DOCUMENTFORMAT_SVG;
  for (uint32_t i = 0; i < zone.CellCount; ++i) {
    const OcrZoneCellRecord& cell = zone.Cells[i];
    VK_RECT r = ScaleRect(cell.Bounds, xScale, yScale);
    // One differing width, colour or style is enough to have the cell drawn side by side instead
    // of as a rectangle.
    bool uniform = cell.LeftBorderWidth == cell.TopBorderWidth && cell.TopBorderWidth == cell.RightBorderWidth &&
                   cell.RightBorderWidth == cell.BottomBorderWidth && cell.LeftBorderColor == cell.TopBorderColor &&
                   cell.TopBorderColor == cell.RightBorderColor && cell.RightBorderColor == cell.BottomBorderColor &&
                   cell.LeftBorderStyle == cell.TopBorderStyle && cell.TopBorderStyle == cell.RightBorderStyle &&
                   cell.RightBorderStyle == cell.BottomBorderStyle;
    if (uniform && !flowFormat) {
      int width = cell.LeftBorderWidth;
      int style = cell.LeftBorderStyle;
      // A uniform cell without width or style has no border at all and is passed over.
      if (width <= 0 || style == 0) continue;
      LOGPEN pen = {0, {0, 0}, static_cast<uint32_t>(cell.LeftBorderColor)};
      LOGBRUSH brush = {1, 0, 0};
      if (style == 2) {
        // Half the width, but at least 1: width 8 gives 4, while widths 1 to 3 give 1.
        int h = width > 3 ? width / 2 : 1;
        for (int sign : {-1, 1}) {
          VK_POINT a = {r.left + sign * h, r.top + sign * h}, b = {r.right + sign * h, r.bottom + sign * h};
          V_DocWriterAddRectangle(writer, &a, &b, &pen, &brush, nullptr);
        }
      } else {
        VK_POINT a = {r.left, r.top}, b = {r.right, r.bottom};
        V_DocWriterAddRectangle(writer, &a, &b, &pen, &brush, nullptr);
      }
      continue;
    }
    // Sides without width or style may be passed on as they are, since OcrDrawBorderLine draws
    // nothing for them.
    OcrDrawBorderLine(writer, engine, cell.LeftBorderWidth, cell.LeftBorderStyle, cell.LeftBorderColor, r.left,
                      r.bottom, r.left, r.top, 1, format);
    OcrDrawBorderLine(writer, engine, cell.TopBorderWidth, cell.TopBorderStyle, cell.TopBorderColor, r.left, r.top,
                      r.right, r.top, 0, format);
    OcrDrawBorderLine(writer, engine, cell.RightBorderWidth, cell.RightBorderStyle, cell.RightBorderColor, r.right,
                      r.top, r.right, r.bottom, 1, format);
    OcrDrawBorderLine(writer, engine, cell.BottomBorderWidth, cell.BottomBorderStyle, cell.BottomBorderColor, r.right,
                      r.bottom, r.left, r.bottom, 0, format);
  }
}

}  // namespace

// Draws one side of a border. Style 0 draws nothing, style 2 draws two parallel lines, and styles
// 3 and 4 select pen styles 1 and 2; other styles give one line with pen style 0. The vertical
// argument says which way the two lines of style 2 move apart: sideways for a vertical line, up
// and down otherwise.
void OcrDrawBorderLine(DocWriterContext* writer, vkdrw::Engine* engine, int width, int style, uint32_t colour,
                       int x1, int y1, int x2, int y2, int vertical, int format) {
  (void)format;
  if (width <= 0 || style == 0) return;
  int penStyle = style == 3 ? 1 : style == 4 ? 2 : 0;
  int penWidth = width <= 3 ? 1 : width / 2;
  // Distance of each line of style 2 from the given points. Width 8 gives 4, so a vertical border
  // at x = 100 becomes lines at 96 and 104. For other styles it is 0 and the line stays in place.
  int d = style == 2 ? (width <= 3 ? 1 : width / 2) : 0;
  int dx = vertical ? d : 0;
  int dy = vertical ? 0 : d;
  if (engine) {
    // The three colour bytes are taken from the lowest upwards: 0x332211 gives 0x11, 0x22 and 0x33
    // after the leading 255.
    vkdrw::Color rgba = {255, static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                         static_cast<uint8_t>((colour >> 16) & 0xFF)};
    vkdrw::Pen* pen = nullptr;
    // Without a pen the line is left out silently; the function has no result through which to
    // report it.
    if (engine->CreatePen(&pen, &rgba, penStyle, width * 0.5) != VK_SUCCESS || !pen) return;
    engine->DrawLine(pen, x1 - dx, y1 - dy, x2 - dx, y2 - dy);
    if (style == 2) engine->DrawLine(pen, x1 + dx, y1 + dy, x2 + dx, y2 + dy);
    // The pen is made anew for every call, so it must be given back after the last line or each
    // border would leave one behind.
    engine->DisposeObject(pen);
    return;
  }
  LOGPEN pen = {static_cast<uint32_t>(penStyle), {penWidth, penWidth}, colour};
  VK_POINT a = {x1 - dx, y1 - dy}, b = {x2 - dx, y2 - dy};
  V_DocWriterAddLine(writer, &a, &b, &pen);
  if (style == 2) {
    VK_POINT c = {x1 + dx, y1 + dy}, e = {x2 + dx, y2 + dy};
    V_DocWriterAddLine(writer, &c, &e, &pen);
  }
}

// A failed conversion, cell search or picture ends the pass and its code is returned. Border lines
// report nothing, so they cannot end it.
int OcrWriteImagePass(DocWriterContext* writer, vkdrw::Engine* engine, LdPageRecord* page, BITMAPHANDLE* image,
                      double xScale, double yScale, int format, int pass) {
  // A page without recognition is one picture covering the whole page. It belongs to pass 0; pass
  // 1 returns early, or the picture would be written twice.
  if (!page->bRecognized) {
    if (pass == 1) return VK_SUCCESS;
    LocalBitmap copy;
    int status = V_ColorResBitmap(image, &copy.h, sizeof copy.h, 24, 6, nullptr, nullptr, 0);
    if (status != VK_SUCCESS) return status;
    VK_RECT whole = {0, 0, image->Width, image->Height};
    if (SwapsAxes(image->ViewPerspective)) std::swap(whole.right, whole.bottom);
    VK_RECT scaled = ScaleRect(whole, xScale, yScale);
    return PutPicture(writer, engine, &copy.h, scaled);
  }
  LocalBitmap copy;
  LdZoneItem* zones = page->pZones;
  uint32_t count = zones ? page->nZoneCount : 0;
  if (pass == 0) {
    std::vector<VK_RECT> tables;
    bool withCells = false;
    for (uint32_t i = 0; i < count; ++i) {
      const LdZoneItem& zone = zones[i];
      if (zone.Zone.ZoneType != 1) continue;
      if (zone.CellCount > 0 && zone.Cells) {
        // The break leaves out the outlines of this table and the ones after it; outlines of
        // earlier tables are already drawn. The flag then also keeps the search for ruling lines
        // from running.
        withCells = true;  // detected cells are drawn over the text
        break;
      }
      // Kept unscaled, because OcrDetectTableCells compares these bounds with pixels of the image.
      tables.push_back(zone.Zone.Bounds);
      VK_RECT r = ScaleRect(zone.Zone.Bounds, xScale, yScale);
      // Unless flag 0x20 is set, the outline grows by one on each side, but left and top do not go
      // below 0: {10, 0, 50, 40} becomes {9, 0, 51, 41}.
      if (!(page->uPageFlags & 0x20)) {
        if (r.left > 0) --r.left;
        if (r.top > 0) --r.top;
        ++r.right;
        ++r.bottom;
      }
      DrawRectangleLines(writer, engine, r, format);
    }
    if (!withCells && !tables.empty()) {
      // The ruling lines of tables without cells give their cells.
      std::vector<std::vector<VK_RECT>> cells;
      int status = OcrDetectTableCells(image, tables, &cells);
      if (status != VK_SUCCESS) return status;
      for (const auto& table : cells)
        for (const VK_RECT& cell : table) DrawRectangleLines(writer, engine, ScaleRect(cell, xScale, yScale), format);
    }
    for (uint32_t i = 0; i < count; ++i) {
      // Overlays are left for pass 1, which draws them over the text.
      if (zones[i].Zone.ZoneType != 2 || IsOverlay(zones[i].Zone)) continue;
      int status = WriteZonePicture(writer, engine, page, image, &copy, zones[i].Zone, xScale, yScale, 0);
      if (status != VK_SUCCESS) return status;
    }
    return VK_SUCCESS;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const LdZoneItem& zone = zones[i];
    int type = zone.Zone.ZoneType;
    // The counterpart of the test in pass 0: plain zones of type 2 are already written, so no zone
    // is drawn in both passes.
    if ((type == 2 && IsOverlay(zone.Zone)) || type == 7) {
      int status = WriteZonePicture(writer, engine, page, image, &copy, zone.Zone, xScale, yScale, 1);
      if (status != VK_SUCCESS) return status;
    } else if (type == 1 && zone.CellCount > 0 && zone.Cells) {
      WriteCellBorders(writer, engine, zone, xScale, yScale, format);
    }
  }
  return VK_SUCCESS;
}

int OcrWritePage(DocWriterContext* writer, const char* fileName, LdPageRecord* page, BITMAPHANDLE* image,
                 int imageOverText, int writeImages, int framedText, int format, const DOCWRTOCREXTRA* extra) {
  double xScale = 1, yScale = 1;
  int width = image->Width, height = image->Height;
  if (SwapsAxes(image->ViewPerspective)) std::swap(width, height);
  // The axis with the lower resolution is stretched to match the other. At 200 x 100 dpi yScale is
  // 2 and a height of 1100 becomes 2200. If either resolution is 0, both factors stay 1, which
  // also avoids a division by zero.
  if (image->XResolution > image->YResolution && image->YResolution > 0) {
    yScale = static_cast<double>(image->XResolution) / image->YResolution;
    height = static_cast<int>(height * yScale);
  } else if (image->YResolution > image->XResolution && image->XResolution > 0) {
    xScale = static_cast<double>(image->YResolution) / image->XResolution;
    width = static_cast<int>(width * xScale);
  }
  // After the stretching, the larger resolution holds for both axes.
  const double resolution = std::max(image->XResolution, image->YResolution);
  // SVG output draws into an SVG engine; other writers measure text with a drawing engine.
  DrawingEngine engine;
  SvgDrawing svg;
  const bool toSvg = format == DOCUMENTFORMAT_SVG;
  if (toSvg) {
    VKDRWSVGREQUEST request = {0, static_cast<double>(width), static_cast<double>(height), resolution, resolution,
                               256, 0};
    int status = V_Draw_ToSvg(&svg.engine, &svg.tree, &request);
    if (status != VK_SUCCESS) return status;
  } else if (V_DocWriterGetEngineType(writer) == 1) {
    int status = V_Drw_Create(V_Drw_GetDefaultEngine(), &engine.engine);
    if (status != VK_SUCCESS) return status;
  }
  // Two pointers for two uses: drawing is null for writer output, which makes the helpers choose
  // the writer, while measuring may still hold an engine for the text pass. Passing measuring to
  // the image passes would send their pictures to the wrong place.
  vkdrw::Engine* drawing = toSvg ? svg.engine : nullptr;
  vkdrw::Engine* measuring = toSvg ? svg.engine : engine.engine;
  int status = VK_SUCCESS;
  if (!writeImages) {
    // Without images, a page that was not recognised has nothing to put out.
    if (page->bRecognized)
      OcrWriteText(writer, measuring, page, image, imageOverText, format, xScale, yScale, framedText, extra);
  } else {
    status = OcrWriteImagePass(writer, drawing, page, image, xScale, yScale, format, 0);
    if (status == VK_SUCCESS) {
      // The text pass returns nothing, so the status after this block comes from the image passes
      // alone.
      if (page->bRecognized)
        OcrWriteText(writer, measuring, page, image, imageOverText, format, xScale, yScale, framedText, extra);
      status = OcrWriteImagePass(writer, drawing, page, image, xScale, yScale, format, 1);
    }
  }
  if (!toSvg) return status;
  // The SVG is saved even after a failed pass. The earlier failure is then reported in preference
  // to the result of saving.
  int saved = V_SvgSaveDocumentA(fileName, svg.tree, 0);
  return status != VK_SUCCESS ? status : saved;
}
