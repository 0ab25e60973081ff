#include "DocxWrapArea.h"

#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DocxDrawingObject.h"
#include "DocxFlow.h"
#include "DocxPageItems.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxText.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_wrap_area_detail {

constexpr int32_t kBlock = 10;
// Hostile files may anchor 10^5 objects on a page: later areas are dropped
// so that insertion and the line breaker's look-ups stay bounded.
constexpr int32_t kMaxAreas = 2000;
// Lines that touch an area's top within this much do not count as beside it.
constexpr double kTouch = 0.2;

void FreeList(DocxDocument* d) {
  V_LocalFree(d->wrapAreas, VK_SRC);
  d->wrapAreas = nullptr;
  d->wrapAreaCount = 0;
  d->wrapAreaCapacity = 0;
}

// A prior area whose anchor the render has not met again: no line flows round it.
constexpr int32_t kNotMetYet = INT32_MAX;

int32_t LineOfParagraph(const DocxDocument* d) { return d->para.lineCount > 0 ? d->para.lineCount : 1; }

bool Finite(double v) { return v == v && v > -1e12 && v < 1e12; }

// The record's array grows by one entry (the header/footer list does).
int AppendToRecordList(DocxWrapArea** list, int32_t* count, int32_t* capacity, const DocxWrapArea& area) {
  if (*count >= *capacity * kBlock) {
    const size_t old = static_cast<size_t>(*capacity) * kBlock * sizeof(DocxWrapArea);
    auto* grown = static_cast<DocxWrapArea*>(
        V_LocalReallocInit(*list, old, old + kBlock * sizeof(DocxWrapArea), VK_SRC));
    if (!grown) return VK_ERR_NO_MEMORY;
    *list = grown;
    ++*capacity;
  }
  (*list)[(*count)++] = area;
  return VK_SUCCESS;
}

// Before the first entry with a greater x, or an equal x and a greater y.
int InsertSorted(DocxDocument* d, const DocxWrapArea& area) {
  if (d->wrapAreaCount >= kMaxAreas) return VK_SUCCESS;
  if (!d->wrapAreas) {
    d->wrapAreas = static_cast<DocxWrapArea*>(V_LocalAllocInit(kBlock, sizeof(DocxWrapArea), VK_SRC));
    if (!d->wrapAreas) {
      FreeList(d);
      return VK_ERR_NO_MEMORY;
    }
    d->wrapAreaCount = 0;
    d->wrapAreaCapacity = 1;
  } else if (d->wrapAreaCount >= d->wrapAreaCapacity * kBlock) {
    const size_t old = static_cast<size_t>(d->wrapAreaCapacity) * kBlock * sizeof(DocxWrapArea);
    auto* grown = static_cast<DocxWrapArea*>(
        V_LocalReallocInit(d->wrapAreas, old, old + kBlock * sizeof(DocxWrapArea), VK_SRC));
    if (!grown) {
      FreeList(d);
      return VK_ERR_NO_MEMORY;
    }
    d->wrapAreas = grown;
    ++d->wrapAreaCapacity;
  }
  int32_t at = d->wrapAreaCount;
  for (int32_t i = 0; i < d->wrapAreaCount; ++i) {
    const DocxWrapArea& e = d->wrapAreas[i];
    if (e.x > area.x || (e.x == area.x && e.y > area.y)) {
      at = i;
      break;
    }
  }
  std::memmove(d->wrapAreas + at + 1, d->wrapAreas + at, sizeof(DocxWrapArea) * (d->wrapAreaCount - at));
  d->wrapAreas[at] = area;
  ++d->wrapAreaCount;
  return VK_SUCCESS;
}

// Entries of elements from first on leave the list.
void DropAreasFrom(DocxWrapArea* list, int32_t* count, int32_t first) {
  if (!list) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < *count; ++i)
    if (list[i].elementIndex < first) list[kept++] = list[i];
  *count = kept;
}

// The larger side is chosen line by line from the room either side leaves.
int32_t SideOnLine(const DocxWrapArea& a, const DocxWrapSpan* span) {
  if (a.side == kDocxWrapLeftOnly || a.side == kDocxWrapRightOnly) return a.side;
  if (a.side != kDocxWrapLargerSide) return kDocxWrapBothSides;
  const double leftRoom = a.x - span->left, rightRoom = span->right - (a.x + a.width);
  return leftRoom > rightRoom ? kDocxWrapLeftOnly : kDocxWrapRightOnly;
}

// Whether the span's line flows round the area at all.
bool Consulted(const DocxWrapArea& a, const DocxWrapSpan* span) {
  if (a.late == kDocxLateBeside && a.elementIndex == span->element) {
    // Known to the lines carried to its page only; the others go below it.
    if (!span->carried) return false;
  } else {
    // An area the page was laid out again round holds for all of its paragraph's lines.
    if (a.elementIndex == span->element && !a.fromPage && a.aboveCursor < 2 &&
        (span->carried || a.lineNumber > span->lineNumber))
      return false;
    if (a.fromPage && a.elementIndex >= span->element && a.aboveCursor < 2) return false;
    if (a.fromPage && a.ownLinesOnly && a.elementIndex > span->element) return false;
  }
  return a.width > 0 && a.height > 0;
}

// Whether the area is consulted and stands beside the span's line between top and bottom.
bool OnSpanLine(const DocxWrapArea& a, const DocxWrapSpan* span, double top, double bottom) {
  return Consulted(a, span) && a.y < bottom - kTouch && a.y + a.height > top;
}

}  // namespace docx_wrap_area_detail

namespace docx_wrap_area_detail {

// The page before's copy of an area of the render's resumed paragraph
// holds from the line its anchor is met on again (from the first, when
// that page was laid out again round it); true when there was one (the
// area is that page's, not this one's).
bool MeetPriorArea(DocxDocument* d, const DocxWrapArea& met) {
  if (!d->rendering || !d->wrapOtherPrior) return false;
  for (int32_t i = 0; d->wrapOtherAreas && i < d->wrapOtherCount; ++i) {
    DocxWrapArea& prior = d->wrapOtherAreas[i];
    if ((prior.lineNumber == kNotMetYet || prior.aboveCursor >= 2) && prior.elementIndex == met.elementIndex &&
        std::fabs(prior.x - met.x) < 0.5 && std::fabs(prior.y - met.y) < 0.5 &&
        std::fabs(prior.width - met.width) < 0.5 && std::fabs(prior.height - met.height) < 0.5) {
      if (prior.lineNumber == kNotMetYet) prior.lineNumber = met.lineNumber;
      return true;
    }
  }
  return false;
}

int InsertArea(DocxDocument* d, int32_t paragraphRelative, int32_t suppress, double x, double y, double height,
               double width, int32_t side) {
  if (!Finite(x) || !Finite(y) || !Finite(height) || !Finite(width)) return VK_SUCCESS;
  DocxWrapArea area;
  std::memset(&area, 0, sizeof area);
  area.x = x;
  area.y = y;
  area.height = height;
  area.width = width;
  area.elementIndex = d->currentElementIndex;
  area.paragraphRelative = paragraphRelative;
  area.lineNumber = LineOfParagraph(d);
  area.side = side;
  if (MeetPriorArea(d, area)) return VK_SUCCESS;
  // The element laid out again after its area raised the page's re-layout.
  for (int32_t i = 0; d->wrapAreas && i < d->wrapAreaCount; ++i) {
    DocxWrapArea& kept = d->wrapAreas[i];
    if (kept.aboveCursor >= 2 && kept.elementIndex == area.elementIndex && kept.x == x && kept.y == y &&
        kept.width == width && kept.height == height) {
      if (kept.aboveCursor == 3) kept.ownLinesOnly = 1;
      kept.aboveCursor = 2;
      return VK_SUCCESS;
    }
  }
  const DocxSectionProps* section = d->currentSection;
  const bool oneColumn = !section || section->columnCount <= 1;
  // An anchor met after lines of its paragraph (behind the text) is an area
  // those lines did not flow round: the page is laid out again round it.
  const bool behindLines = d->para.lineCount > 0 && d->partKind == 0 && !d->inTableCell && !d->nestedLayout;
  if ((d->para.lineCount == 0 ? y < d->y : behindLines) && oneColumn && d->paginating && !d->rendering && !suppress) {
    area.aboveCursor = 1;
    area.behindLines = d->para.lineCount > 0;
    d->wrapAreasOnce = 1;
  }
  return InsertSorted(d, area);
}

}  // namespace docx_wrap_area_detail

int DocxLayout_InsertWrapArea(DocxDocument* d, int32_t paragraphRelative, int32_t suppress, double x, double y,
                              double height, double width) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return docx_wrap_area_detail::InsertArea(d, paragraphRelative, suppress, x, y, height, width, kDocxWrapBothSides);
}

namespace docx_wrap_area_detail {

// The areas of page's header and footer set, placed on the page, to take.
template <typename Take>
int EachPagePart(const DocxDocument* d, int32_t page, const DocxSectionProps* section, Take take) {
  if (!section || !section->hasHeaderOrFooter) return VK_SUCCESS;
  for (int kind = 1; kind <= 2; ++kind) {
    const int32_t index = DocxSection_PartSlot(d, page, section, kind);
    if (index < 0) return VK_SUCCESS;
    const DocxHdrFtrRef& slot = section->references[index];
    // Footers were laid out from their distance; they stand at the page's foot.
    const double shift =
        kind == 1 ? 0 : section->pageHeight - section->footerDistance - slot.height - section->footerDistance;
    const double mirrorShift = DocxSection_MirrorShift(d, page, section);
    for (int32_t i = 0; slot.wrapAreas && i < slot.wrapAreaCount; ++i) {
      DocxWrapArea area = slot.wrapAreas[i];
      area.y += shift;
      if (area.movesWithMargins) area.x += mirrorShift;
      area.elementIndex = -1;  // every element of the page flows round it
      area.lineNumber = 0;
      area.fromPage = 0;
      const int status = take(area);
      if (status != VK_SUCCESS) return status;
    }
  }
  return VK_SUCCESS;
}

int AppendOther(DocxDocument* d, const DocxWrapArea& area, int32_t capacity) {
  if (d->wrapOtherCount >= capacity) return VK_SUCCESS;
  d->wrapOtherAreas[d->wrapOtherCount++] = area;
  return VK_SUCCESS;
}

bool OtherReserved(DocxDocument* d, int32_t count) {
  DocxWrapArea_FreeOther(d);
  d->wrapOtherReady = 1;
  if (count <= 0) return true;
  d->wrapOtherAreas = static_cast<DocxWrapArea*>(V_LocalAllocInit(count, sizeof(DocxWrapArea), VK_SRC));
  return d->wrapOtherAreas != nullptr;
}

}  // namespace docx_wrap_area_detail

int DocxWrapArea_InsertPageParts(DocxDocument* d, int32_t page, const DocxSectionProps* section) {
  using namespace docx_wrap_area_detail;
  if (!d) return VK_ERR_INVALID_PARAMETER;
  if (!d->paginating || d->rendering) return VK_SUCCESS;
  const int status = EachPagePart(d, page, section, [d](const DocxWrapArea& area) { return InsertSorted(d, area); });
  if (status != VK_SUCCESS) return status;
  d->wrapAreasActive = d->wrapAreaCount > 0 ? 1 : d->wrapAreasActive;
  return VK_SUCCESS;
}

int DocxWrapArea_LoadNextPageParts(DocxDocument* d, int32_t page, const DocxSectionProps* section) {
  using namespace docx_wrap_area_detail;
  if (!d) return VK_ERR_INVALID_PARAMETER;
  int32_t count = 0;
  EachPagePart(d, page, section, [&count](const DocxWrapArea&) {
    ++count;
    return VK_SUCCESS;
  });
  const int32_t known =
      d->paginating && !d->rendering ? std::max(0, std::min(d->para.lateKnownCount, d->lateAreaCapacity)) : 0;
  count = std::min(count, kMaxAreas) + known;
  if (!OtherReserved(d, count)) return VK_ERR_NO_MEMORY;
  d->wrapOtherPrior = 0;
  if (count == 0) return VK_SUCCESS;
  EachPagePart(d, page, section, [d, count](const DocxWrapArea& area) { return AppendOther(d, area, count); });
  for (int32_t i = 0; i < known; ++i) {
    DocxWrapArea area;
    std::memset(&area, 0, sizeof area);
    const DocxLateArea& late = d->lateAreas[i];
    area.x = late.box[0], area.y = late.box[1], area.height = late.box[2], area.width = late.box[3];
    area.side = late.side;
    area.elementIndex = d->currentElementIndex;
    area.late = kDocxLateBeside;
    AppendOther(d, area, count);
  }
  // In the page list's order.
  std::stable_sort(d->wrapOtherAreas, d->wrapOtherAreas + d->wrapOtherCount,
                   [](const DocxWrapArea& a, const DocxWrapArea& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  return VK_SUCCESS;
}

int DocxWrapArea_LoadPrior(DocxDocument* d, const DocxWrapArea* areas, int32_t count, int32_t element) {
  using namespace docx_wrap_area_detail;
  if (!d || count < 0 || (count > 0 && !areas)) return VK_ERR_INVALID_PARAMETER;
  count = std::min(count, kMaxAreas);
  if (!OtherReserved(d, count)) return VK_ERR_NO_MEMORY;
  d->wrapOtherPrior = 1;
  for (int32_t i = 0; i < count; ++i) {
    DocxWrapArea area = areas[i];
    // Later elements' areas came after the paragraph was broken; its own
    // came line by line.
    area.fromPage = area.elementIndex == element ? 0 : 1;
    // One its anchor placed as the lines were broken holds from where the
    // render meets that anchor again (InsertArea): known earlier, it would
    // move lines that did not flow round it.
    if (!area.fromPage && area.late == kDocxLateNone && area.aboveCursor < 2) area.lineNumber = kNotMetYet;
    AppendOther(d, area, count);
  }
  return VK_SUCCESS;
}

void DocxWrapArea_FreeOther(DocxDocument* d) {
  if (!d) return;
  V_LocalFree(d->wrapOtherAreas, VK_SRC);
  d->wrapOtherAreas = nullptr;
  d->wrapOtherCount = 0;
  d->wrapOtherPrior = 0;
  d->wrapOtherReady = 0;
}

int32_t DocxWrapArea_SetLate(DocxDocument* d, int32_t at, const double box[4], int32_t side, int32_t level) {
  if (!d || !box || at < 0 || at >= kDocxMaxLateKnown) return 0;
  if (at >= d->lateAreaCapacity) {
    const int32_t capacity = std::min(kDocxMaxLateKnown, std::max({16, at + 1, d->lateAreaCapacity * 2}));
    auto* areas = static_cast<DocxLateArea*>(V_LocalAllocInit(capacity, sizeof(DocxLateArea), VK_SRC));
    auto* level_areas = static_cast<DocxWrapArea*>(V_LocalAllocInit(capacity, sizeof(DocxWrapArea), VK_SRC));
    if (!areas || !level_areas) {
      V_LocalFree(areas, VK_SRC);
      V_LocalFree(level_areas, VK_SRC);
      return 0;
    }
    if (d->lateAreas) std::memcpy(areas, d->lateAreas, sizeof(DocxLateArea) * d->lateAreaCapacity);
    DocxWrapArea_FreeLate(d);
    d->lateAreas = areas;
    d->lateLevelAreas = level_areas;
    d->lateAreaCapacity = capacity;
  }
  DocxLateArea& area = d->lateAreas[at];
  std::memcpy(area.box, box, sizeof area.box);
  area.side = side;
  area.level = level;
  return 1;
}

void DocxWrapArea_FreeLate(DocxDocument* d) {
  if (!d) return;
  V_LocalFree(d->lateAreas, VK_SRC);
  V_LocalFree(d->lateLevelAreas, VK_SRC);
  d->lateAreas = nullptr;
  d->lateLevelAreas = nullptr;
  d->lateAreaCapacity = 0;
}

int DocxLayout_AddWrapArea(DocxDocument* d, double x, double y, double height, double width) {
  using namespace docx_wrap_area_detail;
  if (!d) return VK_ERR_INVALID_PARAMETER;
  if (!Finite(x) || !Finite(y) || !Finite(height) || !Finite(width)) return VK_SUCCESS;
  const int32_t count = d->wrapAreas ? d->wrapAreaCount : 0;
  // A list already numbered up to here is not extended twice.
  if (count > 0 && d->wrapAreas[0].lineNumber > 0 && d->wrapAreas[0].lineNumber == count + 1) return VK_SUCCESS;
  if (count >= kMaxAreas) return VK_SUCCESS;
  auto* grown = static_cast<DocxWrapArea*>(V_LocalReallocInit(
      d->wrapAreas, sizeof(DocxWrapArea) * count, sizeof(DocxWrapArea) * (count + 1), VK_SRC));
  if (!grown) {
    FreeList(d);
    return VK_ERR_NO_MEMORY;
  }
  d->wrapAreas = grown;
  DocxWrapArea& area = grown[count];
  area.x = x;
  area.y = y;
  area.height = height;
  area.width = width;
  area.lineNumber = count + 1;
  d->wrapAreaCount = count + 1;
  d->wrapAreaCapacity = (count + 1 + kBlock - 1) / kBlock;
  return VK_SUCCESS;
}

void DocxDrawing_ReadWrapPolygon(pugi::xml_node_struct* polygon, const DocxDrawingObject* object, double box[4]) {
  if (!polygon || !object || !box) return;
  bool seen = false;
  int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (pugi::xml_node child = pugi::xml_node(polygon).first_child(); child; child = child.next_sibling()) {
    const bool start = std::strcmp(child.name(), "wp:start") == 0;
    if (!start && std::strcmp(child.name(), "wp:lineTo") != 0) continue;
    const int64_t px = child.attribute("x").as_llong(0), py = child.attribute("y").as_llong(0);
    if (start || !seen) {
      minX = maxX = px;
      minY = maxY = py;
      seen = true;
      continue;
    }
    if (px < minX) minX = px;
    if (px > maxX) maxX = px;
    if (py < minY) minY = py;
    if (py > maxY) maxY = py;
  }
  if (!seen) return;
  constexpr double kSquare = 21600.0;
  box[0] += static_cast<double>(minX) * object->width / kSquare;
  box[1] += static_cast<double>(minY) * object->height / kSquare;
  const double spanX = static_cast<double>(maxX - minX) * object->width / kSquare;
  const double spanY = static_cast<double>(maxY - minY) * object->height / kSquare;
  if (spanX > 0 && spanX < object->width) box[2] = spanX;
  if (spanY > 0 && spanY < object->height) box[3] = spanY;
}

void DocxWrapArea_FitSpan(const DocxWrapArea* areas, int32_t count, const DocxWrapSpan* span, DocxWrapFit* out) {
  using namespace docx_wrap_area_detail;
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  out->kind = kDocxWrapFits;
  if (!span) return;
  out->x = span->x;
  if (!areas || count <= 0) return;
  double x = span->x;
  const double top = span->top, bottom = span->top + span->height;
  // Sorted by x: one pass moves the span past the areas in its way; a
  // second catches a wide earlier area that the move reached.
  for (int pass = 0; pass < 4; ++pass) {
    bool moved = false;
    for (int32_t i = 0; i < count; ++i) {
      const DocxWrapArea& a = areas[i];
      if (!OnSpanLine(a, span, top, bottom)) continue;
      const double areaBottom = a.y + a.height;
      const double areaRight = a.x + a.width;
      const int32_t side = SideOnLine(a, span);
      if (side == kDocxWrapBothSides) {
        if (!(a.x < x + span->width && areaRight > x)) continue;
      } else {
        // One side is closed: text on the other side of the area is in its way too.
        if (!(a.x < span->right && areaRight > span->left)) continue;
        if (side == kDocxWrapLeftOnly && !(a.x < x + span->width)) continue;
        if (side == kDocxWrapRightOnly && !(areaRight > x)) continue;
      }
      const double room = span->right - areaRight;
      const bool fitsRight = side != kDocxWrapLeftOnly && areaRight + span->width <= span->right + 1e-6;
      const bool narrowAtStart = room < kDocxWrapMinRoom && a.x <= span->left;
      if (fitsRight && !narrowAtStart) {
        x = areaRight;
        out->shifted = 1;
        moved = true;
        continue;
      }
      if (!span->lineEmpty) {
        out->kind = kDocxWrapNextLine;
        out->limit = a.x;
        out->x = x;
        return;
      }
      out->kind = kDocxWrapMoveDown;
      out->down = areaBottom - top;
      out->x = span->left;
      return;
    }
    if (!moved) break;
  }
  out->x = x;
  // The nearest area right of the span on its line (the first, as they are
  // sorted by x) ends the room the line's text is aligned in, as one that
  // stopped it would.
  for (int32_t i = 0; i < count; ++i) {
    const DocxWrapArea& a = areas[i];
    if (OnSpanLine(a, span, top, bottom) && a.x >= x + span->width - 1e-6 && a.x < span->right) {
      out->limit = a.x;
      break;
    }
  }
}

double DocxWrapArea_ClearDown(const DocxWrapArea* areas, int32_t count, const DocxWrapSpan* span, int32_t clear) {
  using namespace docx_wrap_area_detail;
  if (!areas || count <= 0 || !span || clear < kDocxClearAll || clear > kDocxClearRight) return 0;
  const double middle = (span->left + span->right) / 2;
  double top = span->top;
  // Each pass goes below the areas it meets; an area further down that the
  // moved line then meets takes another (bounded by the area count).
  for (int32_t pass = 0; pass <= count; ++pass) {
    double below = top;
    for (int32_t i = 0; i < count; ++i) {
      const DocxWrapArea& a = areas[i];
      if (!Consulted(a, span)) continue;
      const double areaBottom = a.y + a.height;
      if (!(a.y < top + span->height - kTouch && areaBottom > top + kTouch)) continue;
      if (!(a.x < span->right && a.x + a.width > span->left)) continue;
      const double centre = a.x + a.width / 2;
      if (clear == kDocxClearLeft && !(centre < middle)) continue;
      if (clear == kDocxClearRight && !(centre >= middle)) continue;
      below = std::max(below, areaBottom);
    }
    if (!(below > top)) break;
    top = below;
  }
  return top - span->top;
}

int DocxWrapArea_RegisterObject(DocxDocument* d, DocxDrawingObject* object, const double box[4],
                                const double distances[4], const double extents[4], int32_t topAndBottom,
                                int32_t side) {
  if (!d || !object || !box || !distances || !extents) return VK_ERR_INVALID_PARAMETER;
  const double left = distances[0] + extents[0], right = distances[2] + extents[2];
  const double above = distances[1] + extents[1], below = distances[3] + extents[3];
  double x = box[0] - left;
  double width = box[2] + left + right;
  const double y = box[1] - above;
  const double height = box[3] + above + below;
  const DocxSectionProps* section = d->currentSection;
  // A wrap edge left of the page (a wide distance) is not this.
  bool acrossPage = false;
  if (topAndBottom) {
    // Across the whole line, whatever the object's width: in a section of
    // columns across its column (and the object where it reaches out).
    const int32_t column = d->currentColumn;
    if (section && section->columnCount > 1 && section->columns && column >= 1 && column <= section->columnCount) {
      const double columnLeft = DocxSection_LeftMargin(d, section) + d->columnOffsetX;
      const double columnRight = columnLeft + section->columns[column - 1].width;
      x = std::min(x, columnLeft);
      width = std::max(x + width, columnRight) - x;
    } else {
      x = -1;
      width = (section ? section->pageWidth : 0) + 2;
      acrossPage = true;
    }
  }
  object->wrapFromLeft = x <= DocxSection_LeftMargin(d, section) + 0.5 ? 1 : 0;
  const bool header = d->marginalMode && (d->partKind == 1 || d->partKind == 2);
  // Headers and footers are laid out once, at the pagination's start.
  const int32_t sided = topAndBottom || side < kDocxWrapBothSides || side > kDocxWrapLargerSide ? 0 : side;
  if (header) {
    const int32_t before = d->wrapAreas ? d->wrapAreaCount : 0;
    const int status = DocxLayout_AddWrapArea(d, x, y, height, width);
    if (status == VK_SUCCESS && d->wrapAreaCount > before) {
      DocxWrapArea& area = d->wrapAreas[d->wrapAreaCount - 1];
      area.side = sided;
      // An area across the whole page stays where it is.
      area.movesWithMargins = !acrossPage && DocxSection_MovesWithMargins(object->relativeFromH);
    }
    return status;
  }
  if (d->partKind != 0 || d->inTableCell || d->nestedLayout) return VK_SUCCESS;
  if (object->lateState == 1) {
    // Kept for the page the object's line lands on.
    object->lateArea[0] = x, object->lateArea[1] = y, object->lateArea[2] = height, object->lateArea[3] = width;
    object->lateSide = sided;
    return VK_SUCCESS;
  }
  const int status =
      docx_wrap_area_detail::InsertArea(d, object->paragraphRelative, 0, x, y, height, width, sided);
  if (status == VK_SUCCESS) d->wrapAreasActive = 1;
  return status;
}

namespace docx_wrap_area_detail {

// The paragraph's lines carried to the page level pages after its first
// were broken again knowing this object's area.
bool KnownToCarriedLines(const DocxDocument* d, const DocxDrawingObject& object, int32_t level) {
  if (level < 1) return false;
  const int32_t known = std::max(0, std::min(d->para.lateKnownCount, d->lateAreaCapacity));
  for (int32_t i = 0; i < known; ++i) {
    const DocxLateArea& late = d->lateAreas[i];
    const double* k = late.box;
    if (late.level == level && k[0] == object.lateArea[0] && k[1] == object.lateArea[1] &&
        k[2] == object.lateArea[2] && k[3] == object.lateArea[3])
      return true;
  }
  return false;
}

}  // namespace docx_wrap_area_detail

int32_t DocxWrapArea_KnownAt(const DocxDocument* d, const DocxDrawingObject* object, int32_t level) {
  return d && object && docx_wrap_area_detail::KnownToCarriedLines(d, *object, level) ? 1 : 0;
}

int DocxWrapArea_PlaceLateObjects(DocxDocument* d, int32_t element, int32_t lineNumber, int32_t startPage) {
  using namespace docx_wrap_area_detail;
  DocxPageRecord* page = d ? d->CurrentPageRecord() : nullptr;
  if (!page || startPage < 1 || startPage > d->pageNumber) return VK_ERR_INVALID_PARAMETER;
  DocxPageRecord& here = *page;
  DocxPageRecord& from = d->pageTable[startPage - 1];
  int status = VK_SUCCESS;
  // The paragraph's objects may still be listed where it started, or have
  // moved with it when it went down whole.
  for (DocxPageRecord* record : {&from, &here}) {
    int32_t kept = 0;
    for (int32_t i = 0; record->anchoredObjects && i < record->anchoredObjectCount; ++i) {
      DocxDrawingObject object = record->anchoredObjects[i];
      const bool due = object.lateState == 1 && object.elementIndex == element && object.lateLine <= lineNumber;
      if (!due || status != VK_SUCCESS) {
        record->anchoredObjects[kept++] = object;
        continue;
      }
      object.lateState = 2;
      if (record != &here) {
        const int32_t at = here.anchoredObjects ? here.anchoredObjectCount : 0;
        if (at >= kDocxMaxPageObjects) {  // bounded like any page's list: it stays where it was
          record->anchoredObjects[kept++] = object;
          continue;
        }
        if ((status = DocxDrawingObject_GrowList(&here.anchoredObjects, at, VK_SRC)) != VK_SUCCESS) {
          record->anchoredObjects[kept++] = object;
          continue;
        }
        here.anchoredObjects[at] = object;
        here.anchoredObjectCount = at + 1;
      } else {
        record->anchoredObjects[kept++] = object;
      }
      if (object.lateArea[3] > 0 && object.lateArea[2] > 0) {
        DocxWrapArea area;
        std::memset(&area, 0, sizeof area);
        area.x = object.lateArea[0], area.y = object.lateArea[1];
        area.height = object.lateArea[2], area.width = object.lateArea[3];
        area.elementIndex = element;
        area.lineNumber = object.lateLine;
        area.side = object.lateSide;
        area.late = KnownToCarriedLines(d, object, d->pageNumber - startPage) ? kDocxLateBeside : kDocxLatePush;
        if (Finite(area.x) && Finite(area.y) && Finite(area.height) && Finite(area.width) &&
            (status = InsertSorted(d, area)) == VK_SUCCESS)
          d->wrapAreasActive = 1;
      }
    }
    if (record->anchoredObjects) record->anchoredObjectCount = kept;
    if (&from == &here) break;
  }
  return status;
}

double DocxWrapArea_LatePush(const DocxDocument* d, int32_t element, double y, double height,
                             int32_t brokenBeside) {
  if (!d || !d->wrapAreas || d->wrapAreaCount <= 0) return y;
  const DocxSectionProps* section = d->currentSection;
  const double left = DocxSection_LeftMargin(d, section);
  const double right = section ? section->pageWidth - DocxSection_RightMargin(d, section) : 1e12;
  // Each pass moves below one area at least; the areas are few.
  for (int32_t pass = 0; pass < d->wrapAreaCount && pass < 64; ++pass) {
    bool moved = false;
    for (int32_t i = 0; i < d->wrapAreaCount; ++i) {
      const DocxWrapArea& a = d->wrapAreas[i];
      if (!a.late || a.elementIndex != element || !(a.width > 0) || !(a.height > 0)) continue;
      if (brokenBeside && a.late == kDocxLateBeside) continue;
      if (!(a.y < y + height - docx_wrap_area_detail::kTouch && a.y + a.height > y)) continue;
      if (!(a.x < right && a.x + a.width > left)) continue;
      y = a.y + a.height;
      moved = true;
    }
    if (!moved) break;
  }
  return y;
}

int DocxWrapArea_RegisterTable(DocxDocument* d, double x, double y, double width, double height,
                               const double distances[4], int32_t side) {
  if (!d || !distances) return VK_ERR_INVALID_PARAMETER;
  if (d->partKind != 0 || d->marginalMode || d->inTableCell || d->nestedLayout || !(width > 0) || !(height > 0))
    return VK_SUCCESS;
  if (side < kDocxWrapBothSides || side > kDocxWrapLargerSide) side = kDocxWrapBothSides;
  const int status = docx_wrap_area_detail::InsertArea(d, 0, 0, x - distances[0], y - distances[1],
                                                       height + distances[1] + distances[3],
                                                       width + distances[0] + distances[2], side);
  if (status == VK_SUCCESS) d->wrapAreasActive = 1;
  return status;
}

int DocxWrapArea_ClosePage(DocxDocument* d, int32_t keepElement) {
  using namespace docx_wrap_area_detail;
  if (!d) return VK_ERR_INVALID_PARAMETER;
  if (!d->wrapAreas || d->wrapAreaCount <= 0) return VK_SUCCESS;
  DocxPageRecord* page = d->CurrentPageRecord();
  if (!page) return VK_SUCCESS;
  DocxPageRecord& record = *page;
  int32_t kept = 0;
  int status = VK_SUCCESS;
  for (int32_t i = 0; i < d->wrapAreaCount; ++i) {
    const DocxWrapArea area = d->wrapAreas[i];
    if (keepElement >= 0 && area.elementIndex == keepElement) {
      d->wrapAreas[kept++] = area;
      continue;
    }
    if (status == VK_SUCCESS)
      status = AppendToRecordList(&record.wrapAreas, &record.wrapAreaCount, &record.wrapAreaCapacity, area);
  }
  d->wrapAreaCount = kept;
  d->wrapAreasOnce = 0;
  return status;
}

void DocxWrapArea_DropFrom(DocxDocument* d, int32_t element) {
  if (d) docx_wrap_area_detail::DropAreasFrom(d->wrapAreas, &d->wrapAreaCount, element);
}

void DocxWrapArea_ShiftElement(DocxDocument* d, int32_t element, double shift) {
  if (!d || !d->wrapAreas) return;
  for (int32_t i = 0; i < d->wrapAreaCount; ++i) {
    DocxWrapArea& area = d->wrapAreas[i];
    if (area.elementIndex == element && area.paragraphRelative) area.y += shift;
  }
}

int DocxWrapArea_StartRender(DocxDocument* d) {
  using namespace docx_wrap_area_detail;
  if (!d) return VK_ERR_INVALID_PARAMETER;
  const DocxPageState& page = d->resumeState;
  if (!page.wrapAreas || page.wrapAreaCount <= 0) return VK_SUCCESS;
  FreeList(d);
  const int32_t capacity = (page.wrapAreaCount + kBlock - 1) / kBlock;
  d->wrapAreas = static_cast<DocxWrapArea*>(V_LocalAllocInit(capacity * kBlock, sizeof(DocxWrapArea), VK_SRC));
  if (!d->wrapAreas) return VK_ERR_NO_MEMORY;
  std::memcpy(d->wrapAreas, page.wrapAreas, sizeof(DocxWrapArea) * page.wrapAreaCount);
  for (int32_t i = 0; i < page.wrapAreaCount; ++i) d->wrapAreas[i].fromPage = 1;
  d->wrapAreaCount = page.wrapAreaCount;
  d->wrapAreaCapacity = capacity;
  d->wrapAreasActive = 1;
  return VK_SUCCESS;
}

int32_t DocxWrapArea_Active(const DocxDocument* d) {
  return d && d->wrapAreasActive && d->wrapAreas && d->wrapAreaCount > 0 ? 1 : 0;
}

namespace docx_wrap_area_detail {

// Bound the walk over the page's elements when it is checked: deeper or
// larger pages are not laid out again.
constexpr int32_t kMaxRelayoutNodes = 200000;
constexpr int32_t kMaxRelayoutDepth = 64;

// Elements whose second layout would count something twice (notes, fields,
// sections, text boxes, VML shapes and their lists) or that resume inside.
// With boxes, DrawingML text boxes of plain content pass (they keep no list
// of their own) and a choice's VML fallback is not read.
bool RepeatableNode(const pugi::xml_node& node, int32_t* budget, int32_t depth, bool boxes = false) {
  if (depth > kMaxRelayoutDepth) return false;
  static const char* const kRefused[] = {"w:sectPr",   "w:footnoteReference", "w:endnoteReference", "w:fldChar",
                                         "w:fldSimple", "w:commentReference", "w:pict",             "w:object",
                                         "w:sdt",      "wps:txbx",            "w:txbxContent",      "mc:AlternateContent"};
  const size_t refused = boxes ? 9 : sizeof kRefused / sizeof kRefused[0];
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (--*budget < 0) return false;
    if (boxes && std::strcmp(child.name(), "mc:Fallback") == 0) continue;
    for (size_t i = 0; i < refused; ++i)
      if (std::strcmp(child.name(), kRefused[i]) == 0) return false;
    if (child.first_child() && !RepeatableNode(child, budget, depth + 1, boxes)) return false;
  }
  return true;
}

// A plain paragraph, or a table in the flow (no position of its own, at any
// depth) whose content is plain as well: laying it out again changes nothing
// but where its rows go.
bool RepeatableElement(const pugi::xml_node& element, int32_t* budget, bool boxes = false) {
  if (std::strcmp(element.name(), "w:p") == 0) return RepeatableNode(element, budget, 0, boxes);
  if (std::strcmp(element.name(), "w:tbl") != 0 || !RepeatableNode(element, budget, 0)) return false;
  // Within the budget the walk above kept to.
  return !element.find_node([](const pugi::xml_node& n) {
    return std::strcmp(n.name(), "w:tblpPr") == 0 || std::strcmp(n.name(), "w:framePr") == 0;
  });
}

// The page from its first element up to element index (itself too when
// startsThere) can be laid out again: one column, starting at an element's
// first line, plain paragraphs and flow tables only.
bool PageRepeatable(const DocxDocument* d, const DocxPageRecord& record, int32_t index, bool startsThere,
                    bool ownBoxes = false) {
  const DocxSectionProps* section = d->currentSection;
  if (!section || section->columnCount > 1 || record.section != section || !record.firstNode) return false;
  if (record.firstChild || record.firstLine > 1 || record.firstRow || record.firstSplit || record.firstResume)
    return false;
  if (record.firstElement > index || (record.firstElement == index && !startsThere)) return false;
  if (d->elementCounter != index || d->currentColumn != 1) return false;
  if (d->footnoteCounter != (record.footnoteStateSaved ? record.footnoteNumber : 0)) return false;
  // List counters move in this pass only when measuring: else the page's
  // snapshot brings them back.
  const bool countersMove = d->measuring || d->secondOutputMode;
  if (countersMove && d->abstractNums && d->abstractNumCount > 0 &&
      (!record.numberingSnapshot || record.numberingSnapshotCount != d->abstractNumCount))
    return false;
  int32_t budget = kMaxRelayoutNodes;
  pugi::xml_node element(record.firstNode);
  for (int32_t i = record.firstElement; i <= index; ++i, element = element.next_sibling()) {
    // A floating table whose area lies above the cursor: the text before it wraps round it.
    if (i == index && !startsThere && element && std::strcmp(element.name(), "w:tbl") == 0) continue;
    if (!element || !RepeatableElement(element, &budget, ownBoxes && i == index)) return false;
  }
  return true;
}

// Body objects of elements from first on leave the list (those of headers
// stay); those listed from a table's cells go with their table, which lists
// them again when laid out again.
void DropObjectsFrom(DocxDrawingObject* list, int32_t* count, int32_t first) {
  if (!list) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < *count; ++i) {
    const DocxDrawingObject& o = list[i];
    if (o.storyKind != 0 || (o.cellRow > 0 ? o.cellTable : o.elementIndex) < first) list[kept++] = o;
  }
  *count = kept;
}

}  // namespace docx_wrap_area_detail

void DocxWrapArea_ForgetElement(DocxDocument* d, int32_t element) {
  if (!d) return;
  docx_wrap_area_detail::DropAreasFrom(d->wrapAreas, &d->wrapAreaCount, element);
  docx_wrap_area_detail::DropObjectsFrom(d->anchoredObjects, &d->anchoredObjectCount, element);
  // Those already placed on the open page come again with the element.
  if (DocxPageRecord* open = d->paginating && !d->rendering ? d->CurrentPageRecord() : nullptr)
    docx_wrap_area_detail::DropObjectsFrom(open->anchoredObjects, &open->anchoredObjectCount, element);
}

int32_t DocxWrapArea_ParagraphRepeatable(pugi::xml_node_struct* paragraph) {
  const pugi::xml_node node(paragraph);
  if (!node || std::strcmp(node.name(), "w:p") != 0) return 0;
  int32_t budget = docx_wrap_area_detail::kMaxRelayoutNodes;
  return docx_wrap_area_detail::RepeatableNode(node, &budget, 0) ? 1 : 0;
}

namespace docx_wrap_area_detail {

// Whether element index registered an area above the cursor (behind the
// text only, when behindOnly).
bool HasAreaAbove(const DocxDocument* d, int32_t index, bool behindOnly) {
  for (int32_t i = 0; d->wrapAreas && i < d->wrapAreaCount; ++i) {
    const auto& a = d->wrapAreas[i];
    if (a.aboveCursor == 1 && a.elementIndex == index && (!behindOnly || a.behindLines)) return true;
  }
  return false;
}

// The current page, open while paginating, can be laid out again round the
// above-cursor areas element index registered (once a page).
bool RepeatsRoundAreas(const DocxDocument* d, int32_t index) {
  const DocxPageRecord* record = d->paginating && !d->rendering ? d->CurrentPageRecord() : nullptr;
  if (!record || d->wrapRelayoutPage == d->pageNumber) return false;
  // A paragraph's own anchor behind its text: the paragraph may open the
  // page, and its DrawingML text boxes are laid out again.
  const bool own = HasAreaAbove(d, index, true);
  return PageRepeatable(d, *record, index, own, own);
}

}  // namespace docx_wrap_area_detail

bool DocxWrapArea_ObjectWaits(const DocxDrawingObject* list, int32_t count, int32_t element) {
  for (int32_t i = 0; list && i < count; ++i)
    if (list[i].lateState == 1 && list[i].elementIndex == element) return true;
  return false;
}

int32_t DocxWrapArea_RelayoutBeforeBreak(const DocxDocument* d, int32_t index) {
  using namespace docx_wrap_area_detail;
  if (!d || !d->wrapAreasOnce || d->currentElementIndex != index) return 0;
  const DocxPageRecord* record = d->CurrentPageRecord();
  // Text of earlier elements on the page, and every object of the
  // paragraph on it (one waiting for a later page's line moves on).
  if (!record || record->firstElement >= index) return 0;
  if (DocxWrapArea_ObjectWaits(d->anchoredObjects, d->anchoredObjectCount, index) ||
      DocxWrapArea_ObjectWaits(record->anchoredObjects, record->anchoredObjectCount, index))
    return 0;
  return HasAreaAbove(d, index, false) && RepeatsRoundAreas(d, index) ? 1 : 0;
}

int32_t DocxWrapArea_Relayout(DocxDocument* d, int32_t index, int32_t pageBefore, DocxNodePtr* restartNode,
                              int32_t* restartIndex) {
  using namespace docx_wrap_area_detail;
  if (!d || !restartNode || !restartIndex) return 0;
  DocxPageRecord* open = d->paginating && !d->rendering ? d->CurrentPageRecord() : nullptr;
  bool repeat = false;
  if (d->wrapAreasOnce) {
    repeat = d->pageNumber == pageBefore && RepeatsRoundAreas(d, index);
    d->wrapAreasOnce = 0;
    if (repeat) d->wrapRelayoutPage = d->pageNumber;
    for (int32_t i = 0; d->wrapAreas && i < d->wrapAreaCount; ++i)
      if (d->wrapAreas[i].aboveCursor == 1) d->wrapAreas[i].aboveCursor = repeat ? 2 : 0;
  }
  if (!open) return 0;
  DocxPageRecord& record = *open;
  // A paragraph that moved whole onto a new page (alone or with the
  // keep-with-next chain before it) was broken beside the areas of the page
  // it left: the page is laid out again from its start, once.
  if (!repeat && d->pageNumber > pageBefore && pageBefore >= 1 && record.firstElement <= index &&
      d->wrapRelayoutElement != index + 1 &&
      (d->pageTable[pageBefore - 1].wrapAreaCount > 0 || (d->wrapAreas && d->wrapAreaCount > 0)) &&
      PageRepeatable(d, record, index, true)) {
    repeat = true;
    d->wrapRelayoutElement = index + 1;
  }
  if (!repeat) return 0;
  const int32_t first = record.firstElement;
  // The page's elements register their areas and objects again, except the
  // areas the page is laid out round.
  int32_t kept = 0;
  for (int32_t i = 0; d->wrapAreas && i < d->wrapAreaCount; ++i)
    if (d->wrapAreas[i].elementIndex < first || d->wrapAreas[i].aboveCursor == 2) {
      // The whole page now flows round it.
      if (d->wrapAreas[i].aboveCursor == 2) d->wrapAreas[i].ownLinesOnly = 0;
      d->wrapAreas[kept++] = d->wrapAreas[i];
    }
  if (d->wrapAreas) d->wrapAreaCount = kept;
  DropObjectsFrom(d->anchoredObjects, &d->anchoredObjectCount, first);
  DropObjectsFrom(record.anchoredObjects, &record.anchoredObjectCount, first);  // moved along with their paragraph
  if (first < index && d->pageNumber >= 2) {
    // A moved chain left its earlier paragraphs' objects and areas behind.
    DocxPageRecord& left = d->pageTable[d->pageNumber - 2];
    DropObjectsFrom(left.anchoredObjects, &left.anchoredObjectCount, first);
    DropAreasFrom(left.wrapAreas, &left.wrapAreaCount, first);
  }
  if (record.numberingSnapshot && record.numberingSnapshotCount == d->abstractNumCount)
    DocxCopyAbstractNumCounters(record.numberingSnapshot, d->abstractNumCount, d->abstractNums);
  // Framed paragraphs at the page's start stack as they did when it opened.
  if (record.stackElement == first + 1) {
    const int status = DocxText_RestoreFrameStack(d, &record.stackFrame, record.stackOffset);
    // The page's areas and objects are gone already: the pass cannot go on.
    if (status != VK_SUCCESS) return status < 0 ? status : VK_ERR_NO_MEMORY;
  }
  d->y = d->headerBlockHeight;
  d->spacingDebt = 0;
  d->columnOffsetX = 0;
  if (d->flowState) d->flowState->lineCount = 0;
  // Whether the page's first line fills over its areas is found again.
  if (d->wrapOverAreasPage == d->pageNumber) d->wrapOverAreasPage = 0;
  *restartNode = record.firstNode;
  *restartIndex = first;
  return 1;
}
