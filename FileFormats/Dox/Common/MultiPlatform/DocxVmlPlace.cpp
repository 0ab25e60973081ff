// Where VML shapes go on the page: aligned, absolute, relative and static
// positions, lines, points inside groups and the flow check of static
// shapes; floating shapes in front of the text; the rectangle drawer.
#include <pugixml.hpp>

#include <cmath>
#include <cstring>

#include "DocxDrawingObject.h"
#include "DocxHdrFtr.h"
#include "DocxImage.h"
#include "DocxLayout.h"
#include "DocxMath.h"
#include "DocxPageDecor.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxVml.h"
#include "vkstatus.h"

namespace docx_vml_place_detail {

// Either field is enough: partKind and areaKind both use 1 for the header and 2 for the footer,
// and the two need not agree.
bool InMarginal(const DocxDocument* d) {
  return d->partKind == 1 || d->partKind == 2 || d->areaKind == 1 || d->areaKind == 2;
}
bool InFooter(const DocxDocument* d) { return d->partKind == 2 || d->areaKind == 2; }
bool InHeader(const DocxDocument* d) { return d->partKind == 1 || d->areaKind == 1; }

// Page measurements taken once per call, so the formulas below need not go back to the section.
struct VmlPage {
  double width, height, left, right, top, bottom, headerDistance;
};
VmlPage PageOf(const DocxDocument* d) {
  const DocxSectionProps* s = d->currentSection;
  // Without a section every measure is zero. The formulas still run, but a shape centred on the
  // page then starts at minus half its width.
  if (!s) return VmlPage{};
  return VmlPage{s->pageWidth, s->pageHeight, DocxSection_LeftMargin(d, s), DocxSection_RightMargin(d, s),
                 s->marginTop, s->marginBottom,
                 s->headerDistance};
}

// The layout's y is already on the page (it starts below the header), so
// no area offset is added to it.
double Finite(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace docx_vml_place_detail

// Where an item of the width starts on the current line.
double DocxVml_LineStartX(DocxDocument* document, double width) {
  const DocxAreaCalls* areas = DocxArea_Calls(document);
  const DocxSectionProps* section = document->currentSection;
  const double fallback = DocxSection_LeftMargin(document, section) + document->columnOffsetX + document->x;
  // The line-start callback is optional. Without it the item starts at the left margin plus the
  // column offset plus the current x.
  if (!areas || !areas->LineStartX) return fallback;
  const double x = areas->LineStartX(areas->user, document, document->currentPara, 1, 0, document->textWidth, 0,
                                     width, document->x);
  // An infinite or NaN answer is dropped here, so callers can add margins to the result without
  // checking it.
  return std::isfinite(x) ? x : fallback;
}

// Returns the top edge of the shape, not the line it is aligned to, which is why the height is
// subtracted in full for bottom (3) and by half for centre (2). verticalRelative picks the band: 0
// and 3 the current text position, 1 the page, 5 the bottom margin, other values the body area.
// The offsets in props play no part.
double DocxVml_AlignedY(DocxDocument* document, const DocxVmlShapeProps* props) {
  using namespace docx_vml_place_detail;
  if (!document || !props) return 0;
  const VmlPage page = PageOf(document);
  const double h = props->height;
  const int32_t rel = props->verticalRelative;
  const bool textOrLine = rel == 0 || rel == 3;
  // The top margin area is read as the page reference (for its percentages),
  // but an aligned shape lines up within the margin, as Word and LibreOffice
  // place it, not within the page.
  if (rel == 1 && props->topMarginArea) {
    switch (props->verticalAlign) {
      case 1: return 0;
      // With a top margin of 72 and a height of 20, centre gives 36 - 10 = 26 and bottom gives 72
      // - 20 = 52.
      case 2: return page.top / 2 - h / 2;
      case 3: return page.top - h;
      default: return 0;
    }
  }
  switch (props->verticalAlign) {
    case 1:
      if (textOrLine) return document->y;
      if (rel == 1) return 0;
      if (rel == 5) return page.height - page.bottom;
      return document->areaOffsetY;
    case 2:
      if (textOrLine) return document->y - h / 2;
      // In the footer the centre is taken over the full page height; elsewhere it is taken over
      // bodyBottom and shifted by areaOffsetY.
      if (rel == 1)
        return InFooter(document) ? page.height / 2 - h / 2 : document->bodyBottom / 2 - h / 2 + document->areaOffsetY;
      // The centre of the bottom margin band. On a page 792 high with a bottom margin of 72, a
      // shape 20 high lands at 36 - 10 + 720 = 746.
      if (rel == 5) return page.bottom / 2 - h / 2 + (page.height - page.bottom);
      // Headers and footers shift by the header block height where the body shifts by areaOffsetY.
      return document->bodyBottom / 2 - h / 2 +
             (InMarginal(document) ? document->headerBlockHeight : document->areaOffsetY);
    case 3:
      if (textOrLine) return document->y - h;
      // The bottom margin band ends at the page edge, so both references share one formula.
      if (rel == 1 || rel == 5) return page.height - h;
      return document->footerTopY - h;
    default:
      return 0;
  }
}

// Horizontal counterpart of DocxVml_AlignedY: returns the left edge for left (1), centre (2) and
// right (3), and 0 for other alignments. The reference is the text position for 0 and 3, the page
// for 1, and the margins or column for the rest.
double DocxVml_AlignedX(DocxDocument* document, const DocxVmlShapeProps* props) {
  using namespace docx_vml_place_detail;
  if (!document || !props) return 0;
  const VmlPage page = PageOf(document);
  const double w = props->width;
  const int32_t rel = props->horizontalRelative;
  const bool textOrChar = rel == 0 || rel == 3;
  switch (props->horizontalAlign) {
    case 1:
      if (textOrChar) return page.left + document->areaX;
      // Inside a table cell, left alignment to the page starts at the left margin instead of the
      // paper edge.
      if (rel == 1) return document->inTableCell ? page.left : 0;
      return page.left;
    case 2:
      if (textOrChar) return document->areaX - w / 2 + page.left;
      if (rel == 1) return page.width / 2 - w / 2;
      // A header or footer is centred over the whole page, so the column width of the body does
      // not influence it.
      if (InMarginal(document)) return page.width / 2 - w / 2;
      // With a column width of 468, a left margin of 72 and a shape 100 wide this gives 234 - 50 +
      // 72 = 256.
      return document->columnWidth / 2 - w / 2 + page.left;
    case 3:
      if (textOrChar) return document->areaX - w + page.left;
      if (rel == 1) return page.width - w;
      return page.width - page.right - w;
    default:
      return 0;
  }
}

// Handles three kinds of position: 2 adds up the shape's own offsets, 1 resolves them against the
// page references, and other values place the shape on the current line. Read the coordinates
// through x and y, because the return value is y on the first and last of these paths and x on the
// other.
double DocxVml_PositionShape(DocxDocument* document, const DocxVmlShapeProps* props, DocxFlowContext* flow,
                             DocxDrawingObject* object, double* x, double* y, int32_t allowInCell) {
  using namespace docx_vml_place_detail;
  double localX = 0, localY = 0;
  // Either output may be null; a local then takes its place, so the code below can write through
  // both pointers.
  if (!x) x = &localX;
  if (!y) y = &localY;
  if (!document || !props) return 0;
  const VmlPage page = PageOf(document);
  // Both conditions are needed: a shape anchored in a cell but not allowed in it is placed as if
  // the table were not there.
  const bool cell = document->inTableCell && allowInCell;
  // No page margin or text position is added here, so the result stays in the coordinate space of
  // the offsets themselves.
  if (props->position == 2) {
    *x = props->left + props->marginLeft;
    *y = props->top + props->marginTop;
    return *y;
  }
  if (props->position != 1) {
    const bool mayDraw = flow && flow->drawObjectsNow;
    // When neither flag is set, x and y keep what the caller put there, so initialise them before
    // a measuring pass. The object's size is also left alone then.
    if (document->drawing || mayDraw) {
      *x = DocxVml_LineStartX(document, props->width);
      *y = document->y;
      if (object) {
        object->width = props->width;
        object->height = props->height;
      }
    }
    return *y;
  }
  // Vertical.
  switch (props->verticalRelative) {
    case 1:
      *y = props->topPercentSet ? page.height * props->topPercent + props->marginTop : props->marginTop;
      // In a header, a percentage of the top margin area is taken from the header block height,
      // replacing the page-height value just computed.
      if (InHeader(document) && props->topPercentSet && props->topMarginArea)
        *y = props->topPercent * document->headerBlockHeight + props->marginTop;
      break;
    case 5:
      *y = props->marginTop + page.height - page.bottom;
      break;
    case 2:
    case 3:
      *y = props->topPercentSet ? document->bodyBottom * props->topPercent + page.top : props->marginTop + page.top;
      break;
    default:
      // Header text is measured from headerDistance, while body text must also add the spacing the
      // paragraph still owes, or the shape would sit too high by that amount.
      if (InHeader(document)) {
        *y = props->topPercentSet ? props->topPercent * document->headerBlockHeight + props->marginTop
                                  : page.headerDistance + document->y + props->marginTop;
      } else {
        *y = document->para.spacingOwed + document->y + props->marginTop;
      }
      // Set just for shapes that follow the text vertically. It stays set even if an alignment
      // replaces y below.
      if (object) object->paragraphRelative = 1;
      break;
  }
  // An alignment of 1 to 3 discards the offset computed above; other values keep it.
  if (props->verticalAlign >= 1 && props->verticalAlign <= 3) *y = DocxVml_AlignedY(document, props);
  // Horizontal.
  switch (props->horizontalRelative) {
    case 1:
      *x = props->leftPercentSet ? page.width * props->leftPercent + props->marginLeft : props->marginLeft;
      if (cell) *x += document->cellX;
      break;
    // The percentage is of the width between the margins. On a page 612 wide with margins of 72,
    // 50% gives 468 * 0.5 + 72 = 306, plus marginLeft.
    case 2:
      *x = props->leftPercentSet ? (page.width - page.left - page.right) * props->leftPercent + page.left +
                                       props->marginLeft
                                 : props->marginLeft + page.left;
      // The right margin area wins over a percentage, since it overwrites x and does not add to
      // it.
      if (props->rightMarginArea) *x = page.width - page.right + props->marginLeft;
      if (cell) *x += document->cellX;
      break;
    // cellX is not added in this case; the position comes from the line start alone.
    case 3:
      *x = DocxVml_LineStartX(document, props->width) + props->marginLeft;
      break;
    // In a cell, cellX takes the place of the left margin and column offset and is not added to
    // them.
    default:
      *x = cell ? document->cellX + props->marginLeft : page.left + document->columnOffsetX + props->marginLeft;
      break;
  }
  // Runs after the switch because it replaces the result, including a cell offset already added.
  if (props->horizontalAlign >= 1 && props->horizontalAlign <= 3) *x = DocxVml_AlignedX(document, props);
  *x = Finite(*x);
  *y = Finite(*y);
  return *x;
}

// Finds where a line starts. The two end points are offsets, and the width x2 - x1 keeps its sign,
// so it is negative for a line drawn from right to left. The vertical end y2 has no influence.
double DocxVml_LinePosition(DocxDocument* document, const DocxVmlShapeProps* props, double* x, double* y,
                            double x1, double y1, double x2, double y2) {
  using namespace docx_vml_place_detail;
  (void)y2;
  double localX = 0, localY = 0;
  if (!x) x = &localX;
  if (!y) y = &localY;
  if (!document || !props) return 0;
  const VmlPage page = PageOf(document);
  const double w = x2 - x1;
  switch (props->horizontalRelative) {
    case 1: *x = x1 + props->marginLeft; break;
    case 3: *x = DocxVml_LineStartX(document, w); break;
    default: *x = x1 + page.left + (document->inTableCell ? document->cellX : 0); break;
  }
  switch (props->verticalRelative) {
    case 0:
    case 3:
      *y = InHeader(document) ? page.headerDistance + document->y + y1
                              : document->para.spacingOwed + document->y + y1;
      break;
    case 1: *y = y1 + props->marginTop; break;
    default: *y = page.top; break;
  }
  const bool absolute = props->position == 1;
  // An absolute line is centred by its length alone, while others keep x1 as an extra offset. From
  // x1 = 50 to x2 = 250 on a page 612 wide, the first gives 306 - 100 = 206 and the second 256.
  if (props->horizontalAlign == 2) *x = absolute ? page.width / 2 - std::fabs(w) / 2 : page.width / 2 - w / 2 + x1;
  // Right alignment takes effect just for the page reference; with other references the x from the
  // switch stands.
  if (props->horizontalAlign == 3 && props->horizontalRelative == 1) *x = page.width - w + (absolute ? 0 : x1);
  *x = Finite(*x);
  *y = Finite(*y);
  return *x;
}

// Converts a point from a group's own coordinate system to the space its box is placed in:
// subtract the origin, divide by the coordinate size, multiply by the real size, add the box
// corner.
void DocxVml_MapGroupPoint(double* outX, double* outY, const DocxVmlGroupMapping* group, double x, double y) {
  if (!outX || !outY || !group) return;
  // With originX 1000, coordWidth 2000, width 100 and left 50, x = 1500 maps to 0.25 * 100 + 50 =
  // 75. A zero coordinate size collapses that axis onto the group's edge and avoids the division.
  if (group->hasSize && group->hasOrigin) {
    *outX = group->coordWidth != 0 ? (x - group->originX) / group->coordWidth * group->width + group->left : group->left;
    *outY = group->coordHeight != 0 ? (y - group->originY) / group->coordHeight * group->height + group->top
                                    : group->top;
  } else if (group->hasOrigin) {
    // An origin without a size gives no scale, so the outputs stay untouched and must already hold
    // the values the caller wants.
    return;
  } else if (group->hasSize) {
    // Without an origin the coordinate system starts at 0, so the point (0, 0) is the group's
    // corner.
    if (x == 0 && y == 0) {
      *outX = group->left;
      *outY = group->top;
    } else {
      *outX = group->coordWidth != 0 && x != 0 ? x / group->coordWidth * group->width + group->left : group->left;
      *outY = group->coordHeight != 0 && y != 0 ? y / group->coordHeight * group->height + group->top : group->top;
    }
  } else {
    *outX = group->left;
    *outY = group->top;
  }
  // Catches NaN or infinity coming from the inputs; each axis falls back to the corner on its own.
  if (!std::isfinite(*outX)) *outX = group->left;
  if (!std::isfinite(*outY)) *outY = group->top;
}

// Every path returns 1, so the outcome is in the side effects: a possible move to the next line in
// document, and in advancedX the x just after the shape. document->x is not moved past the shape
// here, so that step is left to the caller.
int32_t DocxVml_FlowFitsOnPage(DocxDocument* document, double width, double* advancedX) {
  if (advancedX) *advancedX = 0;
  // Measuring passes must not move the text position, so they leave with advancedX at 0.
  if (!document || !document->drawing || document->measuring) return 1;
  const DocxAreaCalls* areas = DocxArea_Calls(document);
  DocxLineView line{};
  if (!areas || !areas->GetLine || areas->GetLine(areas->user, document, 0, &line) != 1) return 1;
  double x = document->x + width;
  // With x = 400, a width of 100 and 468 available, 500 does not fit: the position drops by one
  // line height, x returns to 0 and advancedX becomes 100.
  if (x > line.availableWidth) {
    // A static shape that does not fit goes to the start of the next line.
    if (document->x != 0) {
      document->x = 0;
      // Reset together with x, so the line state matches the new position.
      document->lineStart = 0;
      document->y += line.height;
    }
    x = width;
  }
  if (advancedX) *advancedX = x;
  return 1;
}

// Records a shape for the layer in front of the text. VK_SUCCESS does not prove that it was
// listed: the filters below and a full list also end in success.
int DocxVml_RegisterFloatingShape(DocxDocument* document, const DocxVmlShapeProps* props, DocxDrawingObject* object,
                                  pugi::xml_node_struct* element, int32_t skip) {
  if (!document || !props || !object) return VK_ERR_INVALID_PARAMETER;
  // A negative zIndex is not in front of the text, and a static shape (position 0) belongs to the
  // flow, so neither is listed.
  if (skip || !document->drawing || props->zIndex < 0 || props->position == 0) return VK_SUCCESS;
  if (document->areaKind == 3 || document->areaKind == 4) return VK_SUCCESS;
  const DocxParaLayout& para = document->para;
  // A paragraph may be split, and then just the children from splitA to splitB, both included,
  // belong to this pass. With 3 and 7, children 3 to 7 are listed; a bound of 0 is switched off.
  // Without this a shape could be listed again with each part.
  if ((para.splitA > 0 && para.childIndex < para.splitA) || (para.splitB > 0 && para.childIndex > para.splitB))
    return VK_SUCCESS;
  object->graphicNode = element;
  // The owed spacing is taken out of the stored y, so code that adds it back later gets the
  // current text position.
  object->y = document->y - document->para.spacingOwed;
  object->x = document->x;
  // Zero here means no column offset is recorded in the object, and the line start then replaces
  // the plain x.
  if (object->columnOffsetX == 0) object->x = DocxVml_LineStartX(document, object->width);
  // The page's object list keeps it for the in-front layer.
  if (document->anchoredObjectCount >= kDocxMaxPageObjects) return VK_SUCCESS;
  const int status = DocxDrawingObject_AppendToList(document, object, &document->anchoredObjects,
                                                    document->anchoredObjectCount, VK_SRC);
  // Raised only after a successful append, so the count keeps matching the list.
  if (status == VK_SUCCESS) ++document->anchoredObjectCount;
  return status;
}

namespace docx_vml_place_detail {

// The fill picture from the story being laid out (header, footer or body);
// 0 when there is no story, else DocxDrawing_LoadPicture's result.
int LoadFillPicture(DocxDocument* document, DocxDrawingObject* picture, DocxImageSource* source) {
  // Relationship ids are unique just within one part, so the same id can name different pictures
  // in the header and the body. If the header or footer part is not set, the main part is used.
  const DocxPart* story = document->mainPart;
  if ((document->areaKind == 1 || document->partKind == 1) && document->currentHeader) story = document->currentHeader;
  if ((document->areaKind == 2 || document->partKind == 2) && document->currentFooter) story = document->currentFooter;
  return story ? DocxDrawing_LoadPicture(document, story, picture, source) : 0;
}

}  // namespace docx_vml_place_detail

// Stretches one picture over the box. Returns VK_SUCCESS when it was drawn, 2 when the caller
// should carry on with the plain fill, and other values as errors.
int DocxVml_DrawPictureFill(DocxDocument* document, const char* relId, double x, double y, double width,
                            double height) {
  if (!document || !relId || !relId[0] || !document->pageEngine) return 2;
  DocxDrawingObject picture{};
  // Copies at most size - 1 characters; the terminator comes from the zero-initialised object, and
  // a longer id is cut.
  std::strncpy(picture.imageRelId, relId, sizeof picture.imageRelId - 1);
  picture.width = width;
  picture.height = height;
  DocxImageSource source{};
  int status = docx_vml_place_detail::LoadFillPicture(document, &picture, &source);
  if (status == 1) {
    status = DocxDrawing_DrawPicture(document, document->pageEngine, &picture, &source, x, y);
    // A successful draw call counts as a picture only for source kind 1; other kinds give 2, so
    // the caller keeps its own brush.
    if (status == VK_SUCCESS) status = source.kind == 1 ? VK_SUCCESS : 2;
  } else if (status == 0) {
    status = 2;
  }
  // Reached whether loading or drawing succeeded or not, so the source is released once on each
  // path past the argument check.
  Docx_FreeImageSource(&source);
  return status;
}

// Repeats the picture at its own size from the top left corner of the box. Return values mean the
// same as for DocxVml_DrawPictureFill.
int DocxVml_DrawTiledPictureFill(DocxDocument* document, const char* relId, double x, double y, double width,
                                 double height) {
  if (!document || !relId || !relId[0] || !document->pageEngine) return 2;
  // Written as !(width > 0) so that NaN is refused along with zero and negative sizes.
  if (!(width > 0) || !(height > 0) || !std::isfinite(x) || !std::isfinite(y) || width > 1e6 || height > 1e6)
    return 2;
  DocxDrawingObject picture{};
  std::strncpy(picture.imageRelId, relId, sizeof picture.imageRelId - 1);
  DocxImageSource source{};
  int status = docx_vml_place_detail::LoadFillPicture(document, &picture, &source);
  if (status != 1) {
    Docx_FreeImageSource(&source);
    return status == 0 ? 2 : status;
  }
  // Converts bitmap pixels to page units: at a resolution of 72, a bitmap 200 pixels wide becomes
  // 200 * 0.75 = 150.
  const double scale = document->resolution / 96.0;
  picture.width = source.bitmap.Width * scale;
  picture.height = source.bitmap.Height * scale;
  // Back to "not drawn", so a tile that is too small or a count that is too high falls through to
  // the plain fill.
  status = 2;
  // A picture without extent never advances; one of a pixel over a big box
  // is bounded by the tile count.
  if (picture.width >= 1 && picture.height >= 1 &&
      DocxPageDecor_TileCount(static_cast<int32_t>(picture.width), static_cast<int32_t>(picture.height), width,
                              height) <= 100000) {
    vkdrw::Engine* engine = document->pageEngine;
    // The clip must be undone after the loop, or later drawing on the page would be cut to this
    // box.
    const uint64_t saved = engine->SaveState();
    const vkdrw::RectD clip{x, y, width, height};
    engine->SetClipRect(&clip, vkdrw::CombineIntersect);
    status = VK_SUCCESS;
    // Tiles may overhang the right and bottom edges, where the clip trims them: a box 100 wide
    // with tiles of 40 starts them at 0, 40 and 80. The first failed draw ends both loops.
    for (double ty = y; ty < y + height && status == VK_SUCCESS; ty += picture.height)
      for (double tx = x; tx < x + width && status == VK_SUCCESS; tx += picture.width)
        status = DocxDrawing_DrawPicture(document, engine, &picture, &source, tx, ty);
    engine->RestoreState(saved);
  }
  Docx_FreeImageSource(&source);
  return status;
}

// Creates the pen and brush for a shape; the caller disposes of both. The outputs are cleared
// first, so they are null, not stale, when the engine or the line fill is missing.
void DocxVml_MakeLineFillTools(vkdrw::Engine* engine, const DocxVmlLineFill* lineFill, const vkdrw::RectD& box,
                               vkdrw::Pen** pen, vkdrw::Brush** brush) {
  *pen = nullptr;
  *brush = nullptr;
  if (!engine || !lineFill) return;
  // Prepared for each shape, but passed on only when lineStyle is 1.
  const DrawDashPattern dash = DocxVml_DashOf(lineFill);
  // An unstroked shape still asks for a pen, one with the "none" line style, so the drawing call
  // gets its outline setting the same way in both cases.
  if (lineFill->stroked)
    DrawObjs_MakePen(engine, lineFill->penColor, lineFill->lineStyle, pen,
                     lineFill->lineStyle == 1 ? &dash : nullptr, lineFill->penWidth);
  else
    DrawObjs_MakePen(engine, 0xFF000000u, kDrawLineNone, pen, nullptr, 1);
  // The brush stays null for an unfilled shape.
  if (!lineFill->filled) return;
  // The gradient needs the box, because its colours are spread over the shape's own area; a plain
  // brush does not.
  if (lineFill->gradientOn)
    DrawObjs_CreateGradientBrush(engine, lineFill->gradientColor1, lineFill->gradientColor2, brush, nullptr,
                                 lineFill->gradientAngle, 0, box);
  else
    DrawObjs_MakeBrush(engine, lineFill->fillColor, 0, 0, brush);
}

// Draws the picture before the shape itself and then swaps the brush, so the rectangle drawn
// afterwards does not cover the picture with the original fill colour. On other results the brush
// is left as it was.
int DocxVml_DrawPictureUnder(DocxDocument* document, const DocxVmlLineFill* lineFill, const vkdrw::RectD& box,
                             vkdrw::Brush** brush) {
  const int drawn =
      lineFill->pictureTiled
          ? DocxVml_DrawTiledPictureFill(document, lineFill->pictureRelId, box.x, box.y, box.width, box.height)
          : DocxVml_DrawPictureFill(document, lineFill->pictureRelId, box.x, box.y, box.width, box.height);
  if (drawn == VK_SUCCESS) {
    // The old brush is released before its pointer is overwritten; the caller still has just one
    // brush to dispose of.
    DrawObjs_DisposeIfSet(document->pageEngine, *brush);
    *brush = nullptr;
    DrawObjs_MakeBrush(document->pageEngine, 0x00FFFFFFu, 0, 0, brush);
  }
  return drawn;
}

// Works in two steps: resolve the position and store it in props, then draw picture, fill and
// outline there. The position rules resemble DocxVml_PositionShape but are separate code, so a
// change to one does not reach the other.
int DocxVml_DrawRectShape(DocxDocument* document, DocxVmlShapeProps* props, const DocxVmlLineFill* lineFill,
                          DocxDrawingObject* object, DocxFlowContext* flow, int32_t inlineFlag) {
  using namespace docx_vml_place_detail;
  if (!document || !props || !lineFill) return VK_ERR_INVALID_PARAMETER;
  double x = 0, y = 0;
  // An inline shape uses its own offsets whatever its position value, so this test has to come
  // first.
  if (inlineFlag) {
    y = props->top + props->marginTop;
    x = props->left + props->marginLeft;
  } else if (props->position == 0) {
    // When nothing is being drawn, a static shape stays at 0, 0 and the object's size is not
    // touched.
    if (document->drawing || (flow && flow->drawObjectsNow)) {
      x = DocxVml_LineStartX(document, props->width);
      y = document->y;
      if (object) {
        object->width = props->width;
        object->height = props->height;
      }
    }
  } else if (props->position == 2) {
    y = props->top + props->marginTop;
    x = props->left + props->marginLeft;
  } else {
    const VmlPage page = PageOf(document);
    // Without a percentage, the shape's own top is added to marginTop in most cases, which
    // DocxVml_PositionShape does not do for absolute shapes.
    switch (props->verticalRelative) {
      case 0:
        if (InHeader(document))
          y = props->topPercentSet ? props->topPercent * document->headerBlockHeight + props->marginTop
                                   : page.headerDistance + document->y + props->marginTop + props->top;
        else
          y = document->para.spacingOwed + document->y + props->marginTop + props->top;
        break;
      case 1:
        y = (props->topPercentSet ? props->topPercent * page.height : props->top) + props->marginTop;
        if (InHeader(document) && props->topPercentSet && props->topMarginArea)
          y = props->topPercent * document->headerBlockHeight + props->marginTop;
        break;
      case 5: y = page.height - page.bottom + props->marginTop; break;
      default:
        y = props->topPercentSet ? props->topPercent * document->bodyBottom + props->marginTop + page.top
                                 : props->marginTop + page.top + props->top;
        break;
    }
    if (props->verticalAlign >= 1 && props->verticalAlign <= 3) y = DocxVml_AlignedY(document, props);
    switch (props->horizontalRelative) {
      case 0: x = page.left + document->columnOffsetX + props->marginLeft; break;
      case 3: x = DocxVml_LineStartX(document, props->width) + props->marginLeft + props->left; break;
      case 1:
        x = props->leftPercentSet ? props->leftPercent * page.width + props->marginLeft
                                  : props->marginLeft + props->left;
        break;
      default:
        // The percentage is of the column width here, not of the width between the margins.
        x = props->leftPercentSet ? props->leftPercent * document->columnWidth + page.left + props->marginLeft
                                  : page.left + props->marginLeft + props->left;
        break;
    }
    if (props->horizontalAlign >= 1 && props->horizontalAlign <= 3) x = DocxVml_AlignedX(document, props);
    // Centred shapes use the page width whatever their reference, so this replaces the result of
    // DocxVml_AlignedX.
    if (props->horizontalAlign == 2) x = page.width / 2 - props->width / 2;
  }
  x = Finite(x);
  y = Finite(y);
  // From here on left and top hold the resolved position and no longer the offsets. Each call
  // therefore needs fresh props: with top 10 and marginTop 5, an inline shape stores 15, and a
  // second call would start from that.
  props->left = x;
  props->top = y;
  vkdrw::Engine* engine = document->pageEngine;
  // Comes after the position is stored, so callers get it even when there is no page engine to
  // draw on.
  if (!engine) return VK_SUCCESS;
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  const vkdrw::RectD box{x, y, props->width, props->height};
  DocxVml_MakeLineFillTools(engine, lineFill, box, &pen, &brush);
  if (lineFill->pictureOn) {
    const int drawn = DocxVml_DrawPictureUnder(document, lineFill, box, &brush);
    // A result of 2 just means no picture, and the plain fill goes ahead. Real errors leave early
    // and must release both tools on the way.
    if (drawn != VK_SUCCESS && drawn != 2) {
      DrawObjs_DisposeIfSet(engine, pen);
      DrawObjs_DisposeIfSet(engine, brush);
      return drawn;
    }
  }
  int status = DrawObjs_Rectangle(engine, pen, brush, x, y, props->width, props->height);
  DrawObjs_DisposeIfSet(engine, pen);
  DrawObjs_DisposeIfSet(engine, brush);
  // Only a user abort is passed on. Other failures of the rectangle call end in VK_SUCCESS, so
  // they do not stop the caller.
  if (status == VK_ERR_USER_ABORT) return status;
  return VK_SUCCESS;
}
