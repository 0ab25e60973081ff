// Drawing objects: \sp properties resolved into typed values, anchored
// shapes placed from their anchor rectangle and references, and drawn with
// the shared drawing objects: rectangles, rounded rectangles, ellipses,
// lines, custom geometry, preset shapes, picture frames and groups.
#include "RtfShapes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DrawObjects.h"
#include "PresetShape.h"
#include "RtfDrawing.h"
#include "RtfFilter.h"
#include "RtfLayout.h"
#include "RtfLoad.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfPictures.h"
#include "vkdrw.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {

// Up to this count, room is made for as many elements as the text declares, even if it lists
// fewer. At 8 bytes an element, a short text can claim at most 512 KiB.
constexpr int32_t kRtfShapeArrayTrusted = 65536;

// Reads the leading integer and ignores what follows it; text without one gives 0. Values beyond
// 32 bits are clamped rather than wrapped, so "4294967295" becomes 2147483647.
int32_t ShapeInt(const char* text) {
  const long long v = std::strtoll(text, nullptr, 10);
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// Turns NaN and infinities into 0, so that a quotient or product that went out of range doesn't
// reach the engine or the layout as a coordinate.
double ShapeFinite(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

void RtfShapeArray_Free(RtfShapeArray* array) {
  if (!array) return;
  RtfMem_Free(array->elements, __LINE__);
  array->elements = nullptr;
  array->count = 0;
  array->elementSize = 0;
}

// Splits text such as "8;3;(0,0);(21600,0);(0,21600)" into element size 8, count 3 and three
// points. A malformed or empty header isn't an error: the array is left empty and the call
// succeeds, so only a failed allocation returns a failure status.
int RtfDrawing_ParseShapeArray(const char* text, RtfShapeArray* array) {
  if (!array) return VK_ERR_INVALID_PARAMETER;
  // The old value goes first, so a property given twice keeps only its last array. The array must
  // therefore be zeroed or hold an earlier result on entry.
  RtfShapeArray_Free(array);
  if (!text) return VK_SUCCESS;
  std::vector<std::string> tokens;
  // Each ';' ends a token, so a trailing one adds an empty last token, and an empty text gives a
  // single empty token that the size test below turns away.
  for (const char* p = text;;) {
    const char* end = std::strchr(p, ';');
    tokens.emplace_back(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
    if (!end) break;
    p = end + 1;
  }
  // Reports through ok whether the token starts, after spaces, with a digit or a minus sign.
  // ShapeInt alone can't tell a missing number from a real 0.
  auto number = [](const std::string& t, bool* ok) {
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    *ok = i < t.size() && (t[i] == '-' || (t[i] >= '0' && t[i] <= '9'));
    return ShapeInt(t.c_str() + i);
  };
  if (tokens.size() < 2) return VK_SUCCESS;
  bool ok1 = false, ok2 = false;
  const int32_t size = number(tokens[0], &ok1), count = number(tokens[1], &ok2);
  if (!ok1 || !ok2 || count <= 0) return VK_SUCCESS;
  // A count from the file is believed up to a bound; beyond it, only as far
  // as the text holds elements.
  const int32_t present = static_cast<int32_t>(tokens.size() - 2);
  // A count of 100 with 10 elements in the text gives 100 elements, the last 90 zero; a count of
  // 100000 with the same text gives 10.
  const int32_t n = count <= kRtfShapeArrayTrusted ? count : (count < present ? count : present);
  if (n <= 0) return VK_SUCCESS;
  // The code relies on zeroed memory here: elements past the end of the text, and b of
  // single-number elements, are not written below.
  auto* elements = static_cast<RtfShapeElement*>(RtfMem_Alloc(sizeof(RtfShapeElement) * n, __LINE__));
  if (!elements) return RtfMem_Failed(sizeof(RtfShapeElement) * n);
  // Missing tokens leave zero elements.
  for (int32_t i = 0; i < n && i < present; ++i) {
    const std::string& t = tokens[static_cast<size_t>(i) + 2];
    // Elements of 8 bytes are pairs in brackets. For "(10800,-5)" the search for a digit or minus
    // sign steps over the bracket and gives a = 10800; the number after the comma ends at the
    // closing bracket and gives b = -5. Without a comma b is 0.
    if (size == 8) {
      const size_t comma = t.find(',');
      const std::string first = t.substr(0, comma);
      const size_t digit = first.find_first_of("-0123456789");
      elements[i].a = digit == std::string::npos ? 0 : ShapeInt(first.c_str() + digit);
      elements[i].b = comma == std::string::npos ? 0 : ShapeInt(t.c_str() + comma + 1);
    } else {
      elements[i].a = ShapeInt(t.c_str());
    }
  }
  // The fields are filled together once nothing more can fail, so callers can take a non-null
  // elements pointer as the sign of a usable array.
  array->elementSize = size;
  array->count = n;
  array->elements = elements;
  return VK_SUCCESS;
}

// The values must be zeroed or come from an earlier resolve, because their arrays are freed before
// anything is set. Callers start from a value-initialised struct for this reason.
void RtfShapeValues_SetDefaults(RtfShapeValues* v, double resolution) {
  // This has to come before the memset, which would otherwise wipe the array pointers and leak
  // their elements.
  RtfShapeValues_Free(v);
  std::memset(v, 0, sizeof *v);
  // An inch is 914400 EMU or 1440 twips. At 96 pixels per inch the default line width of 9525 EMU
  // comes to exactly 1 pixel, and the 91440 EMU side insets to 9.6 pixels.
  const double emu = resolution / 914400.0, tw = resolution / 1440.0;
  // Reference 2 measures from the column horizontally and from the paragraph vertically, as the
  // placing functions read it.
  v->posrelh = 2;
  v->posrelv = 2;
  // -1 stands for no percentage: the placing functions use one only when it is above 0 and
  // otherwise keep the anchor rectangle's size.
  v->pctHoriz = v->pctVert = -1;
  v->sizerelh = v->sizerelv = 1;
  v->dxWrapDistLeft = v->dxWrapDistRight = 114305 * emu;
  v->dxTextLeft = v->dxTextRight = 91440 * emu;
  v->dyTextTop = v->dyTextBottom = 45720 * emu;
  v->geoRight = v->geoBottom = 21600;
  // -1 marks an adjustment that the file didn't give, so that an explicit 0 still counts as a
  // value.
  for (int32_t& a : v->adjust) a = -1;
  v->fillColor = 0xFFFFFFFFu;
  v->fFilled = v->fLine = 1;
  v->lineColor = 0xFF000000u;
  v->lineWidth = 9525 * emu;
  v->groupRight = v->groupBottom = 20000 * tw;
  v->relRight = v->relBottom = 1 * tw;
  v->dxWidthHR = -1;
}

// Needed after every resolve, also a failed one, because arrays read before the failure stay in
// the values. The picture pointer isn't owned and is left alone.
void RtfShapeValues_Free(RtfShapeValues* v) {
  if (!v) return;
  RtfShapeArray_Free(&v->pVerticies);
  RtfShapeArray_Free(&v->pSegmentInfo);
  RtfShapeArray_Free(&v->lineDashStyle);
}

// Later entries override earlier ones of the same name, and names without a branch here are
// ignored. The values must already hold defaults, since only properties that are present get
// written.
int RtfDrawing_SetShapeProperty(const RtfShapePropEntry* entries, int32_t count, RtfShapeValues* v,
                                double resolution) {
  if (!v) return VK_ERR_INVALID_PARAMETER;
  const double emu = resolution / 914400.0, tw = resolution / 1440.0;
  for (int32_t i = 0; entries && i < count; ++i) {
    const RtfShapePropEntry& e = entries[i];
    if (!e.value && !e.picture) continue;
    const char* n = e.name;
    // Handled before the test for a text value, because a picture entry may carry only its
    // picture.
    if (std::strcmp(n, "pib") == 0) {
      v->pib = e.picture;
      continue;
    }
    if (!e.value) continue;
    // Parsed once for whichever branch matches. The array properties ignore it and parse the full
    // text themselves.
    const int32_t k = ShapeInt(e.value);
    auto is = [n](const char* name) { return std::strcmp(n, name) == 0; };
    int status = VK_SUCCESS;
    // Units differ by property: wrap distances, text insets and line width are in EMU, group and
    // rel* bounds in twips, both stored as pixels. Geometry bounds stay raw. Rotation is 16.16
    // fixed point cut towards zero: 2949120 gives 45 degrees and -98304 gives -1. Colours get
    // their alpha byte forced to opaque.
    if (is("posh")) v->posh = k;
    else if (is("posrelh")) v->posrelh = k;
    else if (is("posv")) v->posv = k;
    else if (is("posrelv")) v->posrelv = k;
    else if (is("pctHoriz")) v->pctHoriz = k;
    else if (is("pctVert")) v->pctVert = k;
    else if (is("sizerelh")) v->sizerelh = k;
    else if (is("sizerelv")) v->sizerelv = k;
    else if (is("rotation")) v->rotation = static_cast<int32_t>(std::trunc(k / 65536.0));
    else if (is("fFlipH")) v->fFlipH = k != 0;
    else if (is("fFlipV")) v->fFlipV = k != 0;
    else if (is("shapeType") || is("shapetype")) v->shapeType = k;
    else if (is("dxWrapDistLeft")) v->dxWrapDistLeft = k * emu;
    else if (is("dxWrapDistRight")) v->dxWrapDistRight = k * emu;
    else if (is("dyWrapDistTop")) v->dyWrapDistTop = k * emu;
    else if (is("dyWrapDistBottom")) v->dyWrapDistBottom = k * emu;
    else if (is("fBehindDocument")) v->fBehindDocument = k != 0;
    else if (is("dxTextLeft")) v->dxTextLeft = k * emu;
    else if (is("dxTextRight")) v->dxTextRight = k * emu;
    else if (is("dyTextTop")) v->dyTextTop = k * emu;
    else if (is("dyTextBottom")) v->dyTextBottom = k * emu;
    else if (is("fFitShapeToText")) v->fFitShapeToText = k != 0;
    else if (is("geoLeft") || is("geoleft")) v->geoLeft = k;
    else if (is("geoTop") || is("geotop")) v->geoTop = k;
    else if (is("geoRight") || is("georight")) v->geoRight = k;
    else if (is("geoBottom") || is("geobottom")) v->geoBottom = k;
    else if (is("pVerticies")) status = RtfDrawing_ParseShapeArray(e.value, &v->pVerticies);
    else if (is("pSegmentInfo")) status = RtfDrawing_ParseShapeArray(e.value, &v->pSegmentInfo);
    else if (is("lineDashStyle")) status = RtfDrawing_ParseShapeArray(e.value, &v->lineDashStyle);
    else if (is("adjustValue")) v->adjust[0] = k;
    else if (std::strncmp(n, "adjust", 6) == 0 && std::strstr(n, "Value")) {
      // "adjust2Value" gives 2 and is stored at index 1; the plain "adjustValue" was taken by the
      // branch above for index 0. The range test keeps the index inside the ten slots.
      const int32_t which = std::atoi(n + 6);
      if (which >= 2 && which <= 10) v->adjust[which - 1] = k;
    } else if (is("fillType")) v->fillType = k;
    else if (is("fillColor")) v->fillColor = static_cast<uint32_t>(k) | 0xFF000000u;
    else if (is("fFilled")) v->fFilled = k != 0;
    else if (is("fLine")) v->fLine = k != 0;
    else if (is("lineColor")) v->lineColor = static_cast<uint32_t>(k) | 0xFF000000u;
    else if (is("lineType")) v->lineType = k;
    else if (is("lineWidth")) v->lineWidth = k * emu;
    else if (is("lineDashing")) v->lineDashing = k;
    else if (is("groupLeft")) v->groupLeft = k * tw;
    else if (is("groupTop")) v->groupTop = k * tw;
    else if (is("groupRight")) v->groupRight = k * tw;
    else if (is("groupBottom")) v->groupBottom = k * tw;
    else if (is("relLeft")) v->relLeft = k * tw;
    else if (is("relTop")) v->relTop = k * tw;
    else if (is("relRight")) v->relRight = k * tw;
    else if (is("relBottom")) v->relBottom = k * tw;
    else if (is("dxHeightHR")) v->dxHeightHR = k * tw;
    else if (is("dxWidthHR")) v->dxWidthHR = k * tw;
    else if (is("fHorizRule")) v->fHorizRule = k != 0;
    else if (is("fStandardHR")) v->fStandardHR = k != 0;
    // Entries after a failed array are not applied. What was read so far stays in place for the
    // caller to free.
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// Lengths come out in pixels of the given resolution, so layout and drawing each resolve the shape
// again for their own. The caller owns the resulting arrays and frees them with
// RtfShapeValues_Free, whatever the status.
int RtfDrawing_ResolveShape(const RtfShape* shape, RtfShapeValues* v, double resolution) {
  RtfShapeValues_SetDefaults(v, resolution);
  // Set before the entries are applied, so a posrelh or posrelv property wins over the header's
  // reference. With the ignore flag the default of 2 stays unless a property changes it.
  if (!shape->shpbxignore) v->posrelh = shape->shpbx;
  if (!shape->shpbyignore) v->posrelv = shape->shpby;
  return RtfDrawing_SetShapeProperty(shape->props.entries, shape->props.count, v, resolution);
}

// Both sets of values must be resolved at the same resolution, so that the units cancel. In a
// group space from 0 to 20000 drawn 400 pixels wide, a child's left edge at 5000 lands at 100. The
// result is relative to the group's corner, and a child whose right lies before its left stays
// reversed, which drawing reads as a flip.
int RtfDrawing_MapGroupChild(const RtfShapeValues& group, double width, double height, RtfShapeValues* child) {
  const double gw = group.groupRight - group.groupLeft, gh = group.groupBottom - group.groupTop;
  // A group space of no width or height puts its children at its corner.
  auto mapX = [&](double value) { return gw != 0 ? ShapeFinite((value - group.groupLeft) / gw * width) : 0.0; };
  auto mapY = [&](double value) { return gh != 0 ? ShapeFinite((value - group.groupTop) / gh * height) : 0.0; };
  child->relLeft = mapX(child->relLeft);
  child->relRight = mapX(child->relRight);
  child->relTop = mapY(child->relTop);
  child->relBottom = mapY(child->relBottom);
  return VK_SUCCESS;
}

namespace {

// Measures each paragraph at the given width and adds its height to curY, which the caller must
// have set to 0. Other items are skipped, and framed paragraphs are measured but take no room in
// the column.
int LayoutStory(RtfDocument* document, RtfLayoutContext* context, RtfParserState* story, double width) {
  int status = VK_SUCCESS;
  for (int32_t i = 0; story && i < story->itemCount && status == VK_SUCCESS; ++i) {
    RtfContentItem& item = story->items[i];
    if (item.kind != kRtfItemParagraph || !item.paragraph) continue;
    status = RtfPageCalc_MeasureParagraph(document, context, item.paragraph, width);
    // Read only after measuring, as this is the layout that DrawText later uses to draw the same
    // paragraph.
    const auto* layout = static_cast<const RtfParaLayout*>(item.paragraph->layout);
    if (status == VK_SUCCESS && layout && !layout->isFramed)
      context->curY += layout->spaceBefore + layout->textHeight + layout->spaceAfter;
  }
  return status;
}

// A shape's text box and its children's, the shape being width x height.
int LayoutShapeText(RtfDocument* document, RtfLayoutContext* context, RtfShape* shape, double width, double height,
                    int32_t depth) {
  // Text nested deeper than this is left unmeasured without an error. DrawOneShape stops at the
  // same depth, so it isn't drawn either.
  if (depth > kRtfMaxStoryDepth) return VK_SUCCESS;
  RtfShapeValues v{};
  int status = RtfDrawing_ResolveShape(shape, &v, context->layoutResolution);
  if (status == VK_SUCCESS && shape->text) {
    // The anchor paragraph is being measured: its state comes back after.
    RtfParaLayout* const layout = context->curLayout;
    // Measuring the text box works on the same context as the anchor paragraph. All of these are
    // put back below even when the story fails; one left out would carry over into the rest of the
    // anchor's line.
    const double curX = context->curX, curY = context->curY, prevAfter = context->prevSpaceAfter;
    const int32_t noteMode = context->noteMode, fieldMark = context->fieldMark, prevStyle = context->prevStyle;
    const int32_t nextStyle = context->nextStyle, prevList = context->prevIsList, nextList = context->nextIsList;
    const int32_t tabKind = context->pendingTabKind, ptabKind = context->pendingPtabKind;
    const int32_t tabEntry = context->pendingTabEntry;
    // Any value other than 0 makes RtfDrawing_PlaceShapeWrap return early, so shapes anchored
    // inside the text box don't push body text aside.
    context->noteMode = 2;
    context->fieldMark = -1;
    context->curX = context->curY = 0;
    // Insets wider than the shape would leave no width or a negative one, so at least 1 pixel is
    // kept for the lines.
    const double inner = width - v.dxTextLeft - v.dxTextRight;
    status = LayoutStory(document, context, shape->text, inner > 1 ? inner : 1);
    // Kept in twips because drawing may use another resolution: 48 pixels at 96 per inch are
    // stored as 720. Non-finite or negative heights become 0, and the cap bounds runaway ones.
    const double tw = context->curY * 1440.0 / (context->layoutResolution > 0 ? context->layoutResolution : 1440.0);
    shape->textHeightTw = std::isfinite(tw) && tw > 0 ? std::min(tw, 1e7) : 0;
    context->curLayout = layout;
    context->curX = curX;
    context->curY = curY;
    context->prevSpaceAfter = prevAfter;
    context->noteMode = noteMode;
    context->fieldMark = fieldMark;
    context->prevStyle = prevStyle;
    context->nextStyle = nextStyle;
    context->prevIsList = prevList;
    context->nextIsList = nextList;
    context->pendingTabKind = tabKind;
    context->pendingPtabKind = ptabKind;
    context->pendingTabEntry = tabEntry;
  }
  for (int32_t i = 0; status == VK_SUCCESS && shape->isGroup && shape->children && i < shape->childCount; ++i) {
    RtfShape* child = shape->children[i];
    if (!child) continue;
    RtfShapeValues mapped{};
    status = RtfDrawing_ResolveShape(child, &mapped, context->layoutResolution);
    if (status == VK_SUCCESS) status = RtfDrawing_MapGroupChild(v, width, height, &mapped);
    // The sign only says that the child is flipped, which doesn't matter for breaking its lines.
    const double cw = std::abs(mapped.relRight - mapped.relLeft), ch = std::abs(mapped.relBottom - mapped.relTop);
    // The recursive call resolves the child again, so these values are done with once the size is
    // taken.
    RtfShapeValues_Free(&mapped);
    if (status == VK_SUCCESS) status = LayoutShapeText(document, context, child, cw, ch, depth + 1);
  }
  RtfShapeValues_Free(&v);
  return status;
}

}  // namespace

// A shape that fits itself to its text is as tall as the laid-out text and its insets.
static double FittedHeight(const RtfShape* shape, const RtfShapeValues& v, double pixelsPerTwip, double height) {
  // Relies on textHeightTw from the layout pass. With 720 twips of text at 96 pixels per inch and
  // default insets, the height is 48 + 4.8 + 4.8 = 57.6 pixels.
  if (!v.fFitShapeToText || !shape->text) return height;
  return ShapeFinite(shape->textHeightTw * pixelsPerTwip + v.dyTextTop + v.dyTextBottom);
}

// Starts the recursion with the size of the anchor rectangle. One operand is widened to double
// before subtracting, so that extreme 32-bit coordinates can't overflow; the other functions here
// do the same.
int RtfDrawing_LayoutShapeText(RtfDocument* document, RtfLayoutContext* context, RtfShape* shape, int32_t depth) {
  if (!document || !context || !shape) return VK_SUCCESS;
  const double r = context->layoutResolution / 1440.0;
  return LayoutShapeText(document, context, shape, std::abs(static_cast<double>(shape->shpright) - shape->shpleft) * r,
                         std::abs(static_cast<double>(shape->shpbottom) - shape->shptop) * r, depth);
}

// Repeats the arithmetic of RtfDrawing_PlaceOnPage in layout coordinates, where 0 is the left
// margin and the body top. A change to placement in one has to be made in the other, or text will
// avoid a place where the shape isn't drawn.
int RtfDrawing_PlaceShapeWrap(RtfLayoutContext* context, const RtfShape* shape, int32_t runIndex) {
  if (!context || !shape) return VK_SUCCESS;
  // Only shapes that text flows around or past (above and below) exclude it.
  if (shape->shpwr != 1 && shape->shpwr != 2 && shape->shpwr != 4) return VK_SUCCESS;
  // Wrap rectangles belong to the body text of the current page, so headers, footers, notes, text
  // boxes, cell measuring and trial measuring add none.
  if (context->inHeaderFooter || context->noteMode != 0 || context->inCellMeasure || context->measuring)
    return VK_SUCCESS;
  RtfShapeValues v{};
  int status = RtfDrawing_ResolveShape(shape, &v, context->layoutResolution);
  if (status != VK_SUCCESS) {
    RtfShapeValues_Free(&v);
    return status;
  }
  // The box as the drawing places it, relative to the left margin and the body top.
  const double r = context->layoutResolution / 1440.0;
  double width = std::abs(static_cast<double>(shape->shpright) - shape->shpleft) * r;
  double height = FittedHeight(shape, v, r, std::abs(static_cast<double>(shape->shpbottom) - shape->shptop) * r);
  // Percentages are in tenths of a percent: 500 gives half of the base, and the factor is capped
  // at 10. A base other than 0 or 1 keeps the size found above.
  if (v.pctHoriz > 0 && v.sizerelh == 0) width = std::min(v.pctHoriz / 1000.0, 10.0) * context->columnWidth;
  if (v.pctHoriz > 0 && v.sizerelh == 1) width = std::min(v.pctHoriz / 1000.0, 10.0) * context->pageWidth;
  if (v.pctVert > 0 && v.sizerelv == 0) height = std::min(v.pctVert / 1000.0, 10.0) * context->bodyHeight;
  if (v.pctVert > 0 && v.sizerelv == 1) height = std::min(v.pctVert / 1000.0, 10.0) * context->pageHeight;
  const double left = std::min(shape->shpleft, shape->shpright) * r, top = std::min(shape->shptop, shape->shpbottom) * r;
  // The page's left edge lies at minus the left margin in these coordinates, which is why
  // reference 1 starts there.
  double originX = 0, extentX = context->columnWidth;
  if (v.posrelh == 1) originX = -context->leftMargin, extentX = context->pageWidth;
  else if (v.posrelh == 2 || v.posrelh == 3) originX = context->curX;
  const double spaceBefore = context->curLayout ? context->curLayout->spaceBefore : 0;
  // The paragraph has no extent of its own, so centring puts the shape's middle on the paragraph's
  // top and bottom alignment puts the whole shape above it.
  double originY = 0, extentY = context->bodyHeight;
  if (v.posrelv == 1) originY = -context->bodyTop, extentY = context->pageHeight;
  else if (v.posrelv == 2 || v.posrelv == 3) originY = context->curY + spaceBefore, extentY = 0;
  // Alignments 1, 2 and 3 mean start, centre and end; anything else uses the anchor's offset. In a
  // column 600 wide, a shape of 200 is centred at 200 and right-aligned at 400.
  const double x = v.posh == 1 ? originX : v.posh == 2 ? originX + extentX / 2 - width / 2
                 : v.posh == 3 ? originX + extentX - width : originX + left;
  const double y = v.posv == 1 ? originY : v.posv == 2 ? originY + extentY / 2 - height / 2
                 : v.posv == 3 ? originY + extentY - height : originY + top;
  RtfWrapRect rect{};
  rect.active = 1;
  rect.top = ShapeFinite(y - v.dyWrapDistTop);
  rect.height = ShapeFinite(height + v.dyWrapDistTop + v.dyWrapDistBottom);
  if (shape->shpwr == 1) {
    // Above and below: nothing beside it on its lines.
    rect.left = -context->leftMargin - 1;
    // One pixel beyond the page on either side, so that rounding can't leave a sliver where a line
    // could start.
    rect.width = context->pageWidth + 2;
  } else {
    rect.left = ShapeFinite(x - v.dxWrapDistLeft);
    rect.width = ShapeFinite(width + v.dxWrapDistLeft + v.dxWrapDistRight);
  }
  RtfShapeValues_Free(&v);
  // Written as a negated comparison so that NaN is turned away along with empty and negative
  // sizes.
  if (!(rect.width > 0) || !(rect.height > 0)) return VK_SUCCESS;
  // Keys of their own beside the frames' paragraph indexes: one per run.
  rect.anchorIndex = -2 - (context->curItem < 0 ? 0 : context->curItem % 1000000) * 64 - (runIndex & 63);
  // The key set above is -2 or lower: item 3 with run 5 gives -2 - 192 - 5 = -199. The remainder
  // by 1000000 keeps the product well within 32 bits.
  status = RtfDrawing_AddWrapRect(context, rect);
  // Status 2 counts as success but skips the relayout request below; other failures go back to the
  // caller.
  if (status == 2) return VK_SUCCESS;
  if (status != VK_SUCCESS) return status;
  // Over text already placed on the page: the page is laid out again once.
  const RtfPage* page = context->pageCount > 0 ? &context->pages[context->pageCount - 1] : nullptr;
  // If the page starts with the anchor's own item, no earlier item on it could have been placed
  // under the shape.
  const bool firstOnPage = page && page->start.index == context->curItem;
  const int32_t columns = context->curSectionProps && context->curSectionProps->columnCount > 1
                              ? context->curSectionProps->columnCount
                              : 1;
  // A top above curY means the shape reaches into lines already set. With several columns this
  // counts only if the shape starts at or left of the current position. A request already pending
  // is left as it is, so its anchor isn't overwritten.
  if (rect.top < context->curY && !firstOnPage && !context->balancing && (columns == 1 || rect.left <= context->curX) &&
      context->relayoutPending == 0) {
    context->relayoutPending = 1;
    context->relayoutAnchor = context->curItem;
  }
  return VK_SUCCESS;
}

// Scales the vertices from geometry space to the box and then runs the segment codes over them.
// Width and height may be negative for a flipped shape, which mirrors the points: with geometry
// from 0 to 21600, vertex 10800 lands at x + 108 for width 216 and at x - 108 for width -216.
int RtfDrawing_DrawCustomGeometry(vkdrw::Engine* engine, const RtfShapeValues& v, vkdrw::Brush* brush,
                                  vkdrw::Pen* pen, double x, double y, double width, double height) {
  const RtfShapeArray& vertices = v.pVerticies;
  const double gw = static_cast<double>(v.geoRight) - v.geoLeft, gh = static_cast<double>(v.geoBottom) - v.geoTop;
  if (!vertices.elements || vertices.count <= 0 || gw == 0 || gh == 0) return VK_SUCCESS;
  std::vector<vkdrw::PointD> points(static_cast<size_t>(vertices.count));
  // The geometry space may start elsewhere than 0: its origin is the shape's corner.
  for (int32_t i = 0; i < vertices.count; ++i)
    points[i] = vkdrw::PointD{x + ShapeFinite((vertices.elements[i].a - v.geoLeft) / gw * width),
                              y + ShapeFinite((vertices.elements[i].b - v.geoTop) / gh * height)};
  const RtfShapeArray& segments = v.pSegmentInfo;
  // Without segment codes the vertices are joined in order with the pen only; the brush isn't
  // used.
  if (!segments.elements || segments.count <= 0) {
    const int status = DrawObjs_Polyline(engine, pen, points.data(), vertices.count);
    return status == 1 ? VK_SUCCESS : status;
  }
  vkdrw::GraphicsPath* path = nullptr;
  // A path that can't be made leaves the shape undrawn but doesn't stop the page.
  if (engine->CreatePath(&path) != 1 || !path) return VK_SUCCESS;
  int status = VK_SUCCESS;
  size_t next = 0;
  vkdrw::PointD current{0, 0};
  bool stop = false;
  for (int32_t s = 0; s < segments.count && !stop && status == VK_SUCCESS; ++s) {
    // The top three of the 16 bits are the kind and the rest a repeat count. 16384 (0x4000) is
    // kind 2, a move; 3 is kind 0 with three lines; 8193 (0x2001) is kind 1 with one curve; 24576
    // (0x6000) closes the figure and 32768 (0x8000) draws.
    const uint32_t code = static_cast<uint32_t>(segments.elements[s].a) & 0xFFFFu;
    const uint32_t kind = code >> 13;
    // The low 13 bits repeat line and curve segments.
    uint32_t repeat = code & 0x1FFFu;
    if (repeat == 0) repeat = 1;
    switch (kind) {
      case 0:
        for (uint32_t r = 0; r < repeat; ++r) {
          if (next >= points.size()) {
            // The break leaves only the repeat loop, so this flag is what ends the walk over the
            // segments when the vertices run out.
            stop = true;
            break;
          }
          path->AddLine(current.x, current.y, points[next].x, points[next].y);
          current = points[next++];
        }
        break;
      case 1:
        for (uint32_t r = 0; r < repeat; ++r) {
          // A curve takes two control points and an end point. With 7 vertices, next = 4 still
          // fits and next = 5 doesn't.
          if (next + 3 > points.size()) {
            stop = true;
            break;
          }
          path->AddBezier(current.x, current.y, points[next].x, points[next].y, points[next + 1].x,
                          points[next + 1].y, points[next + 2].x, points[next + 2].y);
          current = points[next + 2];
          next += 3;
        }
        break;
      case 2:
        if (next >= points.size()) {
          stop = true;
          break;
        }
        // Starting a new figure keeps the move from being joined to the previous one. The vertex
        // is only remembered in current, where the next line or curve begins.
        path->StartFigure();
        current = points[next++];
        break;
      case 3: path->CloseFigure(); break;
      case 4: {
        // Fill and outline reach the engine only at this kind of segment; the others just build
        // the path.
        const int drawn = engine->DrawPath(pen, brush, path);
        if (drawn != 1) status = drawn;
        break;
      }
      default: break;
    }
  }
  // The loop leaves by flags and status instead of returning, so the path is disposed of on each
  // way out.
  engine->DisposeObject(path);
  return status;
}

// Expects a box of non-negative size with any reversal already moved into the flip flags, as
// DrawOneShape prepares it. Rotation and text are the caller's part.
int RtfDrawing_DrawShapeGeometry(const RtfPageRenderContext* context, const RtfShapeValues& v, double x, double y,
                                 double width, double height) {
  vkdrw::Engine* engine = context->engine;
  int32_t style = 0;
  std::vector<double> dashes;
  // Tested before the dash settings, so a shape with its line switched off doesn't collect a dash
  // pattern.
  if (v.lineType != 0 || !v.fLine) {
    style = 5;
  } else if (v.lineDashStyle.elements) {
    style = 1;
    for (int32_t i = 0; i < v.lineDashStyle.count; ++i) dashes.push_back(v.lineDashStyle.elements[i].a);
  } else {
    const int32_t d = v.lineDashing;
    style = d == 1 || d == 6 ? 1 : d == 2 || d == 5 ? 2 : d == 3 ? 3 : d == 4 ? 4 : 0;
  }
  // Points into the vector's storage, so dashes must not change or go out of scope until the pen
  // is made.
  const DrawDashPattern dash{dashes.data(), static_cast<int64_t>(dashes.size())};
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  double lineWidth = v.lineWidth;
  // Zero, negative and NaN widths become 1, and so does anything above 1000: it is replaced, not
  // clamped.
  if (!(lineWidth > 0) || lineWidth > 1000) lineWidth = 1;
  DrawObjs_MakePen(engine, v.lineColor, style, &pen, dashes.empty() ? nullptr : &dash, lineWidth);
  DrawObjs_MakeBrush(engine, v.fillColor, v.fillType == 0 && v.fFilled ? 0 : 1, 0, &brush);
  // A flip swaps the corners: x = 10 and width 100 become x1 = 110 and x2 = 10, hence a width of
  // -100. Custom geometry, lines and presets use these; rectangles and ellipses look the same
  // mirrored and take the plain box.
  double x1 = x, y1 = y, x2 = x + width, y2 = y + height;
  if (v.fFlipH) std::swap(x1, x2);
  if (v.fFlipV) std::swap(y1, y2);
  int status = 1;
  switch (v.shapeType) {
    case 0: status = RtfDrawing_DrawCustomGeometry(engine, v, brush, pen, x1, y1, x2 - x1, y2 - y1); break;
    case 1: status = DrawObjs_Rectangle(engine, pen, brush, x, y, width, height); break;
    case 20: status = DrawObjs_Line(engine, pen, x1, y1, x2, y2); break;
    case 2: {
      // The adjustment is a fraction of the shorter side in 21600ths: 5400 on a 200 by 100 box
      // gives a corner of 25. When absent, the factor equals 4096 / 21600.
      const double f = v.adjust[0] == -1 ? 0.18962962962962962 : v.adjust[0] / 21600.0;
      const double corner = ShapeFinite(f * std::min(width, height));
      status = DrawObjs_RoundRectangle(engine, pen, brush, x, y, width, height, corner, corner);
      break;
    }
    case 3: status = DrawObjs_Ellipse(engine, pen, brush, x, y, width, height); break;
    default: {
      double text[4] = {};
      // The adjustments are passed on raw, so absent ones arrive as -1.
      status = PresetShape_Draw(engine, brush, pen, v.adjust, 0, v.shapeType, x1, y1, x2 - x1, y2 - y1, text, nullptr,
                                nullptr, 150);
      break;
    }
  }
  // Reached whatever the drawing returned, so no case in the switch may return directly.
  DrawObjs_DisposeIfSet(engine, reinterpret_cast<vkdrw::Disposable*>(pen));
  DrawObjs_DisposeIfSet(engine, reinterpret_cast<vkdrw::Disposable*>(brush));
  // The drawing calls report success as 1. After a success the render context's own status decides
  // the result; a drawing error is returned in preference to it.
  if (status == 1) status = VK_SUCCESS;
  return status == VK_SUCCESS ? Rtf_StatusCheck(context->status) : status;
}

namespace {

// Declared ahead because groups and their children call each other.
int DrawOneShape(RtfDocument* document, RtfPageRenderContext* context, const RtfShape* shape, double x, double y,
                 double width, double height, int32_t depth);

// Draws the children in array order, later ones on top. Their boxes may have negative sizes, which
// DrawOneShape turns into flips.
int DrawChildren(RtfDocument* document, RtfPageRenderContext* context, const RtfShape* group, const RtfShapeValues& groupValues,
                 double x, double y, double width, double height, int32_t depth) {
  for (int32_t i = 0; i < group->childCount; ++i) {
    const RtfShape* child = group->children ? group->children[i] : nullptr;
    if (!child) continue;
    RtfShapeValues v{};
    int status = RtfDrawing_ResolveShape(child, &v, context->resolution);
    if (status == VK_SUCCESS) status = RtfDrawing_MapGroupChild(groupValues, width, height, &v);
    const double cx = x + v.relLeft, cy = y + v.relTop;
    const double cw = v.relRight - v.relLeft, ch = v.relBottom - v.relTop;
    // The box has been copied out, and DrawOneShape resolves the child's other properties for
    // itself.
    RtfShapeValues_Free(&v);
    if (status == VK_SUCCESS) status = DrawOneShape(document, context, child, cx, cy, cw, ch, depth + 1);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// The text box's paragraphs from its inner top-left corner down.
int DrawText(RtfDocument* document, RtfPageRenderContext* context, const RtfShape* shape, const RtfShapeValues& v,
             double x, double y) {
  // The box is in page pixels, while paragraphs are placed relative to the left margin and the
  // body top, so both are taken off. A box at 200 with a 4.8 inset and a body top of 96 gives
  // 108.8.
  double top = y + v.dyTextTop - context->topOfBody;
  const double left = x + v.dxTextLeft - context->leftMargin;
  int status = VK_SUCCESS;
  for (int32_t i = 0; shape->text && i < shape->text->itemCount && status == VK_SUCCESS; ++i) {
    const RtfContentItem& item = shape->text->items[i];
    const auto* layout = item.kind == kRtfItemParagraph && item.paragraph
                             ? static_cast<const RtfParaLayout*>(item.paragraph->layout)
                             : nullptr;
    if (!layout) continue;
    status = RtfLoad_DrawParagraph(document, context, item.paragraph, nullptr, 0, left, top);
    // Must add up the same parts as LayoutStory, or the text would no longer match the height
    // fitted to it.
    if (!layout->isFramed) top += layout->spaceBefore + layout->textHeight + layout->spaceAfter;
  }
  return status;
}

int DrawOneShape(RtfDocument* document, RtfPageRenderContext* context, const RtfShape* shape, double x, double y,
                 double width, double height, int32_t depth) {
  if (depth > kRtfMaxStoryDepth) return VK_SUCCESS;
  RtfShapeValues v{};
  int status = RtfDrawing_ResolveShape(shape, &v, context->resolution);
  if (status == VK_SUCCESS) {
    // A reversed box is a flipped shape.
    if (width < 0) {
      // A box at x = 100 with width -50 becomes x = 50 with width 50. The flag is toggled, not
      // set, so a flip property on a reversed box cancels out.
      x += width;
      width = -width;
      v.fFlipH = !v.fFlipH;
    }
    if (height < 0) {
      y += height;
      height = -height;
      v.fFlipV = !v.fFlipV;
    }
    if (shape->isGroup && shape->childCount > 0) {
      // A group with children draws only them, not a geometry or text of its own.
      status = DrawChildren(document, context, shape, v, x, y, width, height, depth);
    } else if (v.shapeType == 75) {
      // A picture frame without a picture draws nothing and isn't an error.
      if (v.pib) status = RtfDrawing_DrawPictureInBox(context, v.pib, shape->props, x, y, width, height, 0);
    } else if (width > 0 || height > 0) {
      // A turned shape (clockwise, about its box's centre; a flip reverses the turn as for pictures).
      double angle = std::fmod(static_cast<double>(v.rotation), 360.0);
      // The remainder keeps the sign, so -90 becomes 270; on a shape flipped either way that turns
      // into 360 - 270 = 90.
      if (angle < 0) angle += 360;
      if (angle != 0 && (v.fFlipH || v.fFlipV)) angle = 360 - angle;
      vkdrw::Engine* engine = context->engine;
      vkdrw::Matrix saved{};
      const bool turned = angle != 0 && engine;
      if (turned) {
        // The centre is taken through the current transform first, because the rotation is applied
        // to a matrix that already holds it.
        engine->GetTransform(&saved);
        vkdrw::Matrix m = saved;
        VK_POINTD centre{x + width / 2, y + height / 2};
        V_Matrix_TransformPoint(&saved, &centre);
        V_Matrix_RotateAt(&m, angle, centre.x, centre.y);
        engine->SetTransform(&m);
      }
      status = RtfDrawing_DrawShapeGeometry(context, v, x, y, width, height);
      // Drawn while the transform is still turned, so the text turns with its shape.
      if (status == VK_SUCCESS && shape->text && document) status = DrawText(document, context, shape, v, x, y);
      // Undone even when drawing failed, or whatever is drawn next would be turned as well.
      if (turned) {
        engine->ResetTransform();
        engine->SetTransform(&saved);
      }
    }
  }
  RtfShapeValues_Free(&v);
  return status;
}

}  // namespace

// The values must belong to this shape and be resolved at the render context's resolution. All
// fields of the box are written, in page pixels with 0 at the page's corner.
int RtfDrawing_PlaceOnPage(const RtfPageRenderContext* context, const RtfShape* shape, const RtfShapeValues& v,
                           double paragraphTop, double columnX, double columnWidth, RtfShapeBox* box) {
  const double r = context->resolution / 1440.0;
  double width = std::abs(static_cast<double>(shape->shpright) - shape->shpleft) * r;
  double height = FittedHeight(shape, v, r, std::abs(static_cast<double>(shape->shpbottom) - shape->shptop) * r);
  const double left = std::min(shape->shpleft, shape->shpright) * r;
  const double top = std::min(shape->shptop, shape->shpbottom) * r;
  // Without a section the right margin is taken to equal the left one.
  const double bodyWidth = context->pageWidth - context->leftMargin -
                           (context->section ? context->section->props.marginRight * r : context->leftMargin);
  if (v.pctHoriz > 0) {
    // An unknown base gives -1, and the anchor rectangle's width is kept. 500 of a page 800 pixels
    // wide gives 400.
    const double base = v.sizerelh == 0 ? bodyWidth : v.sizerelh == 1 ? context->pageWidth : -1;
    if (base > 0) width = std::min(v.pctHoriz / 1000.0, 10.0) * base;
  }
  // Comes after the fitted height, so a percentage replaces it.
  if (v.pctVert > 0) {
    const double base = v.sizerelv == 0 ? context->bodyHeight : v.sizerelv == 1 ? context->pageHeight : -1;
    if (base > 0) height = std::min(v.pctVert / 1000.0, 10.0) * base;
  }
  double x = 0, y = 0;
  // Horizontal: the reference's origin and extent on the page.
  double originX = context->leftMargin, extentX = bodyWidth;
  if (v.posrelh == 1) originX = 0, extentX = context->pageWidth;
  else if (v.posrelh == 2 || v.posrelh == 3) originX = columnX, extentX = columnWidth;
  // With origin 96, extent 600 and width 200, centring gives 96 + 300 - 100 = 296 and right
  // alignment 496.
  switch (v.posh) {
    case 0: x = originX + left; break;
    case 1: x = originX; break;
    case 2: x = originX + extentX / 2 - width / 2; break;
    case 3: x = originX + extentX - width; break;
    default: x = originX + left; break;
  }
  // Relative to the paragraph the extent is 0, so centre and bottom alignment move the shape up
  // from the paragraph's top by half or all of its height.
  double originY = context->topOfBody, extentY = context->bodyHeight;
  if (v.posrelv == 1) originY = 0, extentY = context->pageHeight;
  else if (v.posrelv == 2 || v.posrelv == 3) originY = paragraphTop, extentY = 0;
  switch (v.posv) {
    case 0: y = originY + top; break;
    case 1: y = originY; break;
    case 2: y = originY + extentY / 2 - height / 2; break;
    case 3: y = originY + extentY - height; break;
    default: y = originY + top; break;
  }
  box->x = ShapeFinite(x);
  box->y = ShapeFinite(y);
  box->width = ShapeFinite(width);
  box->height = ShapeFinite(height);
  // The width and height above are absolute, so a reversed anchor is recorded here separately.
  box->flipH = shape->shpright < shape->shpleft;
  box->flipV = shape->shpbottom < shape->shptop;
  return VK_SUCCESS;
}

// Each shape matches exactly one of the two behindText values, so one call for each draws all of
// the paragraph's shapes once.
int RtfDrawing_DrawParagraphShapes(RtfDocument* document, RtfPageRenderContext* context, const RtfParagraph* paragraph,
                                   double paragraphTop, double columnX, double columnWidth, int32_t behindText) {
  if (!context || !paragraph) return VK_SUCCESS;
  // In z-order: an absent \shpz follows the previous shape's.
  struct Entry {
    int32_t z, order;
    const RtfShape* shape;
  };
  std::vector<Entry> entries;
  int32_t previous = 0;
  for (int32_t i = 0; i < paragraph->runCount; ++i) {
    const RtfRun& run = paragraph->runs[i];
    const auto* object = static_cast<const RtfDrawingObject*>(run.object);
    if (run.kind != kRtfRunObject || run.deleted || !object || object->kind != 1 || !object->shape) continue;
    const RtfShape* shape = object->shape;
    // Orders 5, absent, 2 become 5, 6, 2 and are drawn as 2, 5, 6. A first shape without an order
    // keeps -1 and so falls below 0. The maximum is held rather than overflowed.
    const int32_t z = shape->shpz == -1 && !entries.empty() ? (previous == INT32_MAX ? previous : previous + 1)
                                                             : shape->shpz;
    previous = z;
    entries.push_back(Entry{z, static_cast<int32_t>(entries.size()), shape});
  }
  // The stable sort keeps shapes of equal order in document order, the later one on top.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.z < b.z; });
  for (const Entry& e : entries) {
    RtfShapeValues v{};
    int status = RtfDrawing_ResolveShape(e.shape, &v, context->resolution);
    // Either the property or the header's flag is enough to put a shape behind the text.
    const bool behind = v.fBehindDocument || e.shape->shpfblwtxt;
    RtfShapeBox box{};
    if (status == VK_SUCCESS && behind == (behindText != 0))
      status = RtfDrawing_PlaceOnPage(context, e.shape, v, paragraphTop, columnX, columnWidth, &box);
    const bool draw = status == VK_SUCCESS && behind == (behindText != 0);
    // Freed before drawing, since the box and the draw decision no longer need the values and
    // DrawOneShape resolves its own.
    RtfShapeValues_Free(&v);
    if (draw) {
      // The box of a reversed anchor starts at its right or bottom edge: flipped.
      status = DrawOneShape(document, context, e.shape, box.flipH ? box.x + box.width : box.x,
                            box.flipV ? box.y + box.height : box.y, box.flipH ? -box.width : box.width,
                            box.flipV ? -box.height : box.height, 0);
    }
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}
