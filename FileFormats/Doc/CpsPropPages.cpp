// Page records, the text margins a page's header and footer leave, and the
// position of framed paragraphs.
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "CpsPropLayout.h"
#include "DocFloatingObject.h"
#include "DocTextTypes.h"
#include "FIBPropStream.h"
#include "LineGrid.h"
#include "Read.h"
#include "vkfil.h"

using namespace docread;

int32_t CpsProp_AddPageRecord(DocReader* reader, DocLayout* table, int32_t* count, int32_t first,
                              DocSection* section, const DocStory* story) {
  if (!table || !count || *count < 0 || first < 0) return VK_ERR_INVALID_PARAMETER;
  if (!table->pages || *count >= table->pageCapacity) {
    if (table->pageCapacity > (1 << 26)) return VK_ERR_INVALID_PARAMETER;
    const int32_t capacity = table->pages ? table->pageCapacity + 100 : 100;
    int32_t status = VK_SUCCESS;
    auto* grown = static_cast<DocPageRecord*>(Alloc(sizeof(DocPageRecord) * capacity, &status));
    if (!grown) {
      Free(table->pages);
      table->pages = nullptr;
      table->pageCapacity = 0;
      return -1;
    }
    if (table->pages) {
      std::memcpy(grown, table->pages, sizeof(DocPageRecord) * table->pageCapacity);
      Free(table->pages);
    }
    table->pages = grown;
    table->pageCapacity = capacity;
  }
  if (*count > 0) {
    int32_t last = first;
    if (story && story->chars && first > 0 && first < story->charCount) {
      const DocCharRecord& c = story->chars[first];
      const DocCharRecord& before = story->chars[first - 1];
      const bool pictures = c.kind == kDocCharPicture && before.kind == kDocCharPicture;
      if (!pictures && (c.kind == kDocCharLineEnd || before.kind == kDocCharLineEnd)) last = first - 1;
    }
    table->pages[*count - 1].lastChar = last;
  }
  DocPageRecord& page = table->pages[*count];
  page = DocPageRecord{};
  page.section = section;
  page.firstChar = page.lastChar = first;
  if (section && section->firstPageIndex == 0) section->firstPageIndex = *count + 1;
  ++*count;
  return Doc_CallStatusCallback(reader ? reader->status : nullptr);
}

int32_t CpsProp_MarginalSlot(const DocSection* section, int32_t firstA, int32_t firstB, int32_t page, bool header) {
  if (section && section->titlePage && (firstA == 1 || firstB == 1))
    return header ? kDocFirstHeader : kDocFirstFooter;
  if (section && section->facingPages && page > 0 && page % 2 == 0)
    return header ? kDocEvenHeader : kDocEvenFooter;
  return header ? kDocDefaultHeader : kDocDefaultFooter;
}

int32_t CpsProp_TextMargins(const DocReader* reader, const DocSection* section, double* top, double* bottom,
                            int32_t firstA, int32_t firstB, int32_t page) {
  if (!section || !top || !bottom) return 1;
  *top = section->topMargin / kDocTwipsPerPixel;
  *bottom = section->bottomMargin / kDocTwipsPerPixel;
  if (!reader || !reader->layout || reader->layout->headersPresent != 1) return 1;
  // The header and footer the page shows (DocPage draws the same ones).
  const DocMarginalStory& header = section->marginals[CpsProp_MarginalSlot(section, firstA, firstB, page, true)];
  const DocMarginalStory& footer = section->marginals[CpsProp_MarginalSlot(section, firstA, firstB, page, false)];
  double t = (section->headerDistance + header.height * kDocTwipsPerPixel) / kDocTwipsPerPixel;
  double b = (section->footerDistance + footer.height * kDocTwipsPerPixel) / kDocTwipsPerPixel;
  t = std::fmax(t, section->topMargin / kDocTwipsPerPixel);
  b = std::fmax(b, section->bottomMargin / kDocTwipsPerPixel);
  if (header.height == 0) t = section->topMargin / kDocTwipsPerPixel;
  if (footer.height == 0) b = section->bottomMargin / kDocTwipsPerPixel;
  *top = t;
  *bottom = b;
  return 1;
}

void CpsProp_BodyMargins(const DocReader* reader, const DocSection* section, double* top, double* bottom,
                         int32_t firstA, int32_t firstB, int32_t page) {
  if (!section || !top || !bottom) return;
  CpsProp_TextMargins(reader, section, top, bottom, firstA, firstB, page);
  if (section->exactTop) *top = std::fabs(static_cast<double>(section->topMargin)) / kDocTwipsPerPixel;
  if (section->gridType == 0 || section->linePitch <= 0) return;
  // On a line grid the body holds whole grid rows, centred in the room the
  // margins leave, as LibreOffice lays such pages out.
  const double room = section->pageHeight / kDocTwipsPerPixel - *top - *bottom;
  const double margin = LineGrid_CentringMargin(room, section->linePitch / kDocTwipsPerPixel);
  *top += margin;
  *bottom += margin;
}

void CpsProp_FramePosition(const DocReader* reader, const DocFrameRecord* frame, const DocSection* section, double* x,
                           double* y, double width, double paragraphTop, double available) {
  if (!frame || !section || !x || !y) return;
  const double u = !reader || reader->units.unitMode == kDocFineUnitMode ? kDocTwipsPerFineUnit : kDocTwipsPerPixel;
  const double pageWidth = static_cast<uint16_t>(section->pageWidth);
  const double k = section->columnOffset / u;
  // x counts from the left margin, as the drawing places the frame: page
  // positions lose the margin.
  const double margin = section->leftMargin / u;
  if (frame->pcHorz == 2) {
    switch (frame->hAlign) {
      case 1: *x = static_cast<int32_t>(pageWidth) / 2 / u - margin - width / 2; break;
      // Flush with the page's edges: the column offset, less the width, would
      // put a frame off the page or inside an earlier column.
      case 0: *x = -margin; break;
      case 2: *x = pageWidth / u - margin - width; break;
      default: *x = (frame->dxaAbs - section->leftMargin) / u; break;
    }
  } else {
    // Relative to the margin or to the column alike: from the current
    // column, so a later column's frame keeps clear of the text an earlier
    // column has placed already (LibreOffice counts a margin's frame from
    // the margin and lays that text around it again).
    switch (frame->hAlign) {
      case 1: *x = std::trunc(available / 2 + k) - width / 2; break;
      case 0: *x = k; break;
      // The column's right edge: the page's right margin, less the column
      // offset, would land a later column's frame a column too far left.
      case 2: *x = std::trunc(available + k) - width; break;
      default: *x = (section->columnOffset + frame->dxaAbs) / u; break;
    }
  }
  switch (frame->pcVert) {
    case 1: *y = (frame->dyaAbs - section->topMargin) / kDocTwipsPerPixel; break;
    case 2: *y = paragraphTop + frame->dyaAbs / kDocTwipsPerPixel; break;
    default: *y = frame->dyaAbs / kDocTwipsPerPixel; break;
  }
}

int32_t CpsProp_AppendExclusion(DocReader* reader, const DocExclusion* area) {
  if (!reader || !area) return VK_ERR_INVALID_PARAMETER;
  if (reader->exclusionCount >= reader->exclusionCapacity) {
    if (reader->exclusionCapacity > (1 << 24)) return VK_ERR_INVALID_PARAMETER;
    // Doubling keeps a page of many areas linear in copying.
    const int32_t capacity = reader->exclusionCapacity < 8 ? 16 : reader->exclusionCapacity * 2;
    int32_t status = VK_SUCCESS;
    auto* grown = static_cast<DocExclusion*>(Alloc(sizeof(DocExclusion) * capacity, &status));
    if (!grown) {
      CpsProp_FreeExclusions(reader);
      return -1;
    }
    if (reader->exclusions) std::memcpy(grown, reader->exclusions, sizeof(DocExclusion) * reader->exclusionCount);
    Free(reader->exclusions);
    reader->exclusions = grown;
    reader->exclusionCapacity = capacity;
  }
  reader->exclusions[reader->exclusionCount++] = *area;
  return VK_SUCCESS;
}

void CpsProp_FreeExclusions(DocReader* reader) {
  if (!reader) return;
  Free(reader->exclusions);
  reader->exclusions = nullptr;
  reader->exclusionCount = reader->exclusionCapacity = 0;
  reader->wrapShift = 0;
}

// How far past the column a frame's span reaches (fine units), beyond any
// line's width.
constexpr double kSpanReach = 1e7;

int32_t CpsProp_AddFrameExclusion(DocReader* reader, const DocSection* section, const DocStory* story, int32_t first,
                                  int32_t last, double paragraphTop, double available) {
  if (!reader || !section || !story || !story->chars || first < 0 || first >= story->charCount)
    return VK_ERR_INVALID_PARAMETER;
  // A hostile file's frames get no more areas on a page than its shapes do.
  if (reader->exclusionCount >= kDocMaxPageExclusions) return VK_SUCCESS;
  if (last >= story->charCount) last = story->charCount - 1;
  const bool fine = reader->units.unitMode == kDocFineUnitMode;
  const double u = fine ? kDocTwipsPerFineUnit : kDocTwipsPerPixel;
  const DocFrameRecord& frame = DocChar_Extra(story->chars[first]).frame;
  double width = frame.width / u;
  // A negative width is no size, as the frame's layout takes it.
  if (frame.width <= 0) {
    width = 0;
    for (int32_t i = first; i <= last; ++i) width += story->chars[i].fineWidth;
  }
  double x = 0, y = 0;
  CpsProp_FramePosition(reader, &frame, section, &x, &y, width, paragraphTop, available);
  DocExclusion area{};
  const double toPixels = fine ? kDocTwipsPerFineUnit / kDocTwipsPerPixel : 1.0;
  // Lines count from their column's left edge, the frame from the margin.
  const double fromColumn = x - section->columnOffset / u;
  area.top = area.top2 = y;
  if (frame.wrap == 1) {
    // A frame without wrapping keeps the text above and below it, as a shape
    // wrapped top and bottom does: its area spans the line.
    // It reaches past any paragraph's text, one with a negative right indent
    // included, and down to the frame's distance from the text.
    area.left = area.leftPixels = -1;
    area.width = std::fmax(available, 0.0) + kSpanReach;
    area.widthPixels = std::fmax(available, 0.0) * toPixels + kSpanReach;
    area.height = area.height2 =
        (std::fabs(static_cast<double>(frame.height)) + std::fmax(frame.dyaFromText, 0)) / kDocTwipsPerPixel;
    area.span = 1;
  } else {
    area.left = fromColumn;
    area.leftPixels = fromColumn * toPixels;
    area.width = width;
    area.widthPixels = width * toPixels;
    area.height = area.height2 = frame.height / kDocTwipsPerPixel;
  }
  area.anchor = first;
  // The frame's box across, from the page's left edge: compared with a
  // column of a section of other margins on the same page.
  const DocCharExtra& box = DocChar_Extra(story->chars[first]);
  area.spanLeft = section->leftMargin + box.frameBox[0] * kDocTwipsPerPixel;
  area.spanRight = section->leftMargin + box.frameBox[2] * kDocTwipsPerPixel;
  return CpsProp_AppendExclusion(reader, &area);
}

void CpsProp_RestoreShapesFrom(DocReader* reader, const DocStory* story, int32_t first) {
  if (!reader || !story || !story->chars || first < 0) return;
  for (int32_t e = 0; e < reader->exclusionCount; ++e) {
    const DocExclusion& a = reader->exclusions[e];
    if (!a.fromShape || a.anchor < first || a.anchor >= story->charCount) continue;
    const DocCharRecord& c = story->chars[a.anchor];
    if (c.kind != kDocCharObject || !DocChar_Extra(c).object) continue;
    auto* f = static_cast<DocFloatingObject*>(DocChar_Extra(c).object);
    f->yaTop = a.shapeTop;
    f->yaBottom = a.shapeBottom;
    f->posV = a.shapePosV;
  }
}

void CpsProp_AreasToColumn(DocReader* reader, const DocStory* story, double shift, double columnLeft,
                           double columnRight, int32_t moved) {
  if (!reader || !story || !story->chars || !std::isfinite(shift)) return;
  if (moved >= 0) CpsProp_RestoreShapesFrom(reader, story, moved);
  const double pixels = shift / kDocTwipsPerPixel;
  const double units = reader->units.unitMode == kDocFineUnitMode ? shift / kDocTwipsPerFineUnit : pixels;
  const auto reaches = [&](double from, double to) {
    return std::isfinite(from) && std::isfinite(to) && to > columnLeft && from < columnRight;
  };
  CpsProp_KeepExclusions(reader, [&](DocExclusion& a) {
    const DocCharRecord* c = a.anchor >= 0 && a.anchor < story->charCount ? &story->chars[a.anchor] : nullptr;
    const DocCharExtra* extra = c && c->kind != kDocCharObject ? &DocChar_Extra(*c) : nullptr;
    // Built in the old column, then moved: placed again from the new one.
    if (c && moved >= 0 && a.anchor >= moved) {
      if (c->kind == kDocCharObject && DocChar_Extra(*c).object) return false;
      if (c->rowStart && c->rowLayouts && !(extra && extra->frame.positioned)) return false;
    }
    // A span over its column's lines: kept for an object standing over the new column too.
    if (a.span) return reaches(a.spanLeft, a.spanRight);
    a.left += units;
    a.leftPixels += pixels;
    return true;
  });
}

int32_t CpsProp_AddCharExclusion(DocReader* reader, const DocStory* story, int32_t index, double top, double left) {
  if (!reader || !story || !story->chars || index < 0 || index >= story->charCount) return VK_ERR_INVALID_PARAMETER;
  const DocCharRecord& c = story->chars[index];
  DocExclusion area{};
  area.left = left;
  area.leftPixels = reader->units.unitMode == kDocFineUnitMode ? left * kDocTwipsPerFineUnit / kDocTwipsPerPixel : left;
  area.top = area.top2 = top;
  area.width = c.fineWidth;
  area.widthPixels = c.width;
  const DocParaRecord* para =
      story->paras && c.paragraph >= 0 && c.paragraph < story->paraCount ? &story->paras[c.paragraph] : nullptr;
  if (para && para->lineRule == 3) {
    area.height = area.height2 = para->lineValue / 1440.0 * kDocLayoutDpi;
  } else {
    area.height = c.height;
    area.height2 = c.lineHeight;
  }
  // The text beside a dropped capital keeps its distance from it.
  const double fromText = para && para->dropCapKind != 0 ? para->dropCapFromText : 0;
  area.width += Doc_HorizontalFromTwips(reader->units, fromText);
  area.widthPixels += fromText / kDocTwipsPerPixel;
  area.anchor = index;
  return CpsProp_AppendExclusion(reader, &area);
}

namespace {

DocFloatingObject* FloatingAt(DocStory* story, int32_t index) {
  if (index < 0 || index >= story->charCount || story->chars[index].kind != kDocCharObject) return nullptr;
  return static_cast<DocFloatingObject*>(DocChar_Extra(story->chars[index]).object);
}

}  // namespace

int32_t CpsProp_SectionNumber(const DocReader* reader, const DocSection* section) {
  const DocLayout* layout = reader ? reader->layout : nullptr;
  if (!layout || !layout->sections || !section || section < layout->sections ||
      section >= layout->sections + layout->sectionCount)
    return 0;
  return static_cast<int32_t>(section - layout->sections) + 1;
}

bool CpsProp_ShapeWraps(const DocFloatingObject* f) {
  return f && (f->wr == 1 || f->wr == 2 || f->wr == 4 || f->wr == 5);
}

bool CpsProp_AreaListed(const DocReader* reader, int32_t index) {
  if (!reader || !reader->exclusions) return false;
  for (int32_t e = 0; e < reader->exclusionCount; ++e)
    if (reader->exclusions[e].anchor == index) return true;
  return false;
}

int32_t CpsProp_ShapeColumn(const DocSection* section) {
  return section && section->currentColumn >= 1 && section->currentColumn <= kDocMaxSectionColumns
             ? section->currentColumn - 1
             : 0;
}

namespace {

bool Within(double v, double from, double extent) { return v >= from && v <= from + extent; }

// Text on one side of a shape only (wrk 1 left, 2 right): the area reaches
// over the other side to the edge of the text.
void WidenToWrapSide(DocExclusion* area, bool textLeft, bool textRight, double available) {
  const double ratio = kDocTwipsPerFineUnit / kDocTwipsPerPixel;
  const double right = area->left + area->width;
  if (textRight && area->left > -1) {
    area->widthPixels += area->leftPixels + 1;
    area->width = right + 1;
    area->left = area->leftPixels = -1;
  } else if (textLeft && right < available + 1) {
    area->width = available + 1 - area->left;
    area->widthPixels = available * ratio + 1 - area->leftPixels;
  }
}

// Steps 2 to 4 for one shape: place it, build its area, move it below the
// earlier areas it overlaps, and ask for a new layout when it starts above
// the line.
int32_t AddOneShape(DocReader* reader, const DocSection* section, DocStory* story, int32_t index,
                    DocFloatingObject* f, double available, double lineTop, double lineBottom, double anchorTop,
                    bool lineRelative, int32_t* relayout) {
  if (reader->exclusionCount >= kDocMaxPageExclusions) return VK_SUCCESS;
  f->posY = anchorTop;
  const int32_t column = CpsProp_ShapeColumn(section);
  f->column = column;
  f->section = CpsProp_SectionNumber(reader, section);
  // A shape placed from its character starts at the character's x, which
  // the line has recorded (pixels from the margin).
  const double charX = f->posRelH == 4 ? f->posX * kDocTwipsPerPixel / kDocTwipsPerFineUnit : 0;
  const DocPointD at = DocShapes_ComputeFloatingPosition(section, column, story, index, anchorTop, charX,
                                                         kDocFineUnitMode, kDocTwipsPerFineUnit, kDocTwipsPerPixel);
  const double fine = kDocTwipsPerFineUnit, px = kDocTwipsPerPixel;
  DocExclusion area{};
  double top;
  // The area counts from where the position does: the body's top for a
  // shape placed from its paragraph or line, the page's top otherwise.
  const bool fromBody = DocShapes_PlacedFromBody(f);
  if (fromBody) {
    top = at.y - f->wrapTop / px;
    if (lineRelative && f->posRelV == 4) top += lineBottom - lineTop;
  } else {
    top = at.y - (section->topMargin + f->wrapTop) / px;
  }
  area.top = area.top2 = top;
  // Lines count from their column's left edge, the shape from the page's.
  const double x = at.x - (static_cast<double>(section->leftMargin) + section->columnOffset) / fine;
  if (f->wr == 1) {
    area.left = -1;
    area.leftPixels = -1;
    area.width = available + 1;
    area.widthPixels = available * fine / px + 1;
    area.span = 1;
    area.spanLeft = at.x * fine;
    area.spanRight = area.spanLeft + f->width;
  } else {
    area.left = x - f->wrapLeft / fine;
    area.leftPixels = x * fine / px - f->wrapLeft / px;
    const double span = static_cast<double>(f->wrapLeft) + f->wrapRight + f->width;
    area.width = span / fine;
    area.widthPixels = span / px;
  }
  area.height = area.height2 = f->height / px + 2 * f->wrapBottom / px;
  area.allowOverlap = f->allowOverlap;
  area.anchor = index;
  area.shapeTop = f->yaTop;
  area.shapeBottom = f->yaBottom;
  area.shapePosV = f->posV;
  area.fromShape = 1;
  for (int32_t e = 0; e < reader->exclusionCount; ++e) {
    const DocExclusion& earlier = reader->exclusions[e];
    if (earlier.allowOverlap && area.allowOverlap) continue;
    const bool vertical = Within(area.top, earlier.top, earlier.height) ||
                          Within(area.top + area.height, earlier.top, earlier.height);
    if (!vertical || !Within(area.left, earlier.left, earlier.width)) continue;
    const double overlap = (earlier.top + earlier.height - area.top) * px;
    const auto moved = [overlap](int32_t v) {
      const double d = std::trunc(v + overlap);
      if (!(d == d)) return v;
      return d > 2147483647.0 ? 2147483647 : d < -2147483648.0 ? -2147483647 - 1 : static_cast<int32_t>(d);
    };
    f->yaTop = moved(f->yaTop);
    f->yaBottom = moved(f->yaBottom);
    // Absolute in the frame it had: an absolute position keeps its code (1
    // with its relation, or 0 with the anchor's), an alignment becomes
    // absolute with its relation (0 would count from the anchor's frame, a
    // margin-placed shape falling to its paragraph).
    if (f->posV >= 2) f->posV = 1;
    area.top = earlier.top + earlier.height;
    area.top2 = earlier.top2 + earlier.height2;
  }
  // The area keeps the shape's own box, so shapes move apart and shift by it;
  // the side without text is blocked line by line.
  if (f->wr != 1 && f->wrk >= 1 && f->wrk <= 3) area.wrapSide = f->wrk;
  const double baseHeight = story->chars[index].baseHeight;
  if (lineBottom - baseHeight > area.top) {
    const double rightEdge = section->columnWidths[column] / fine;
    if (section->columnCount <= 1 || area.left < rightEdge) {
      if (relayout) *relayout = 1;
    }
  }
  return CpsProp_AppendExclusion(reader, &area);
}

}  // namespace

static_assert(std::is_trivially_copyable<DocFloatingObject>::value, "a header object's placement is saved whole");
static_assert(std::is_trivially_copyable<DocSection>::value, "a page's drawing copies its section whole");

std::atomic<int32_t> g_docMarginalAreaScans{0};

namespace {

bool TradesMargins(const DocSection* section, int32_t page) {
  return section->mirrorMargins && page > 0 && page % 2 == 0;
}

// The other page's pair: the margins trade places and the gutter goes with
// the inside one, unless it is kept on the right.
DocPageMargins TradedMargins(const DocSection* s) {
  const int16_t keptLeft = s->rightToLeftGutter ? s->leftGutter : s->rightGutter;
  const int16_t keptRight = s->rightToLeftGutter ? s->rightGutter : s->leftGutter;
  return {static_cast<int16_t>(s->rightMargin - s->rightGutter + keptLeft),
          static_cast<int16_t>(s->leftMargin - s->leftGutter + keptRight), keptLeft, keptRight};
}

void SetMargins(DocSection* s, const DocPageMargins& m) {
  s->leftMargin = m.left;
  s->rightMargin = m.right;
  s->leftGutter = m.leftGutter;
  s->rightGutter = m.rightGutter;
}

}  // namespace

DocPageMargins CpsProp_PageMargins(const DocSection* section, int32_t page) {
  if (!section) return {0, 0, 0, 0};
  return TradesMargins(section, page)
             ? TradedMargins(section)
             : DocPageMargins{section->leftMargin, section->rightMargin, section->leftGutter, section->rightGutter};
}

void CpsProp_SectionForPage(const DocSection* section, int32_t page, DocSection* out) {
  if (!section || !out) return;
  *out = *section;
  SetMargins(out, CpsProp_PageMargins(section, page));
}

void CpsProp_MirrorMarginsFor(DocSection* section, int32_t page, uint8_t* traded) {
  if (!section || !traded) return;
  const bool trade = TradesMargins(section, page);
  // Trading twice gives the stored pair back.
  if ((*traded != 0) != trade) SetMargins(section, TradedMargins(section));
  *traded = trade ? 1 : 0;
}

void CpsProp_RestoreStoredMargins(DocLayout* layout, uint8_t* traded) {
  for (int32_t k = 0; layout && layout->sections && traded && k < layout->sectionCount; ++k)
    CpsProp_MirrorMarginsFor(&layout->sections[k], 1, &traded[k]);
}

int32_t CpsProp_AddMarginalAreas(DocReader* reader, DocSection* section, DocStory* header, double bodyTop,
                                 double available) {
  if (!reader || !section || !header || !header->chars) return VK_SUCCESS;
  g_docMarginalAreaScans.fetch_add(1, std::memory_order_relaxed);
  // Objects placed from the header's paragraph count from the header's top
  // (its first line); the areas count from the body's top.
  const double anchorTop = section->headerDistance / kDocTwipsPerPixel - bodyTop;
  for (int32_t i = 0; i < header->charCount; ++i) {
    DocFloatingObject* f = FloatingAt(header, i);
    if (!CpsProp_ShapeWraps(f)) continue;
    const int32_t before = reader->exclusionCount;
    const DocFloatingObject saved = *f;
    const int32_t status = AddOneShape(reader, section, header, i, f, available, 0, 0, anchorTop, false, nullptr);
    // The header keeps its own placement; only the body's area is wanted.
    *f = saved;
    if (status != VK_SUCCESS) return status;
    if (reader->exclusionCount > before) {
      DocExclusion& a = reader->exclusions[reader->exclusionCount - 1];
      // No character of the body anchors it.
      a.anchor = -1;
      // An object wholly beside the body's column (a page number in the
      // margin) leaves the body's lines alone, as LibreOffice does.
      const double columnLeft = static_cast<double>(section->leftMargin) + section->columnOffset;
      const double columnRight = columnLeft + available * kDocTwipsPerFineUnit;
      const bool beside = a.span ? !(a.spanRight > columnLeft && a.spanLeft < columnRight)
                                 : (a.left + a.width <= 0 || a.left >= available);
      if (beside) --reader->exclusionCount;
    }
  }
  return VK_SUCCESS;
}

DocExclusion CpsProp_ExclusionForLine(const DocExclusion& area, double indent, double available) {
  DocExclusion line = area;
  // An area wholly left of the column (an earlier column's object) blocks
  // neither side of its lines.
  if (area.left + area.width <= std::fmin(indent, 0.0)) return line;
  bool textLeft = area.wrapSide == 1, textRight = area.wrapSide == 2;
  if (area.wrapSide == 3) {
    // Areas count from the margin, lines from their paragraph's indent; even
    // sides keep the text on the left, as LibreOffice does.
    const double left = area.left - indent, right = indent + available - (area.left + area.width);
    textRight = right > left + 1;
    textLeft = !textRight;
  }
  if (textLeft || textRight) WidenToWrapSide(&line, textLeft, textRight, indent + available);
  return line;
}

int32_t CpsProp_AddShapeExclusions(DocReader* reader, const DocSection* section, DocStory* story, int32_t* index,
                                   int32_t, int32_t* listed, double available, double lineTop, double lineBottom,
                                   double anchorTop, double lineHeight, int32_t* relayout) {
  if (!reader || !section || !story || !story->chars || !index || *index < 0 || *index >= story->charCount)
    return VK_ERR_INVALID_PARAMETER;
  int32_t i = *index;
  const bool already = CpsProp_AreaListed(reader, i);
  if (already && listed) *listed = 1;
  if (already || (listed && *listed)) {
    while (i < story->charCount && story->chars[i].kind == kDocCharObject) ++i;
    *index = i;
    return VK_SUCCESS;
  }
  DocFloatingObject* f = FloatingAt(story, i);
  if (CpsProp_ShapeWraps(f)) {
    const int32_t status =
        AddOneShape(reader, section, story, i, f, available, lineTop, lineBottom, anchorTop, true, relayout);
    if (status != VK_SUCCESS) return status;
  }
  for (++i; i < story->charCount && story->chars[i].kind == kDocCharObject; ++i) {
    DocFloatingObject* next = FloatingAt(story, i);
    if (!CpsProp_ShapeWraps(next)) continue;
    const int32_t status = AddOneShape(reader, section, story, i, next, available, lineTop, lineBottom,
                                       lineTop + lineHeight, false, relayout);
    if (status != VK_SUCCESS) return status;
  }
  *index = i;
  return VK_SUCCESS;
}

int32_t CpsProp_RestartPage(DocReader* reader, DocStory* story, DocPageRestart* out, DocLineNotes* notes,
                            DocParaRecord* working, const DocSection* section, int32_t page) {
  if (!reader || !reader->layout || !out || page < 1 || page > reader->layout->pageCount ||
      !reader->layout->pages || page > reader->layout->pageCapacity)
    return VK_ERR_INVALID_PARAMETER;
  const DocPageRecord& record = reader->layout->pages[page - 1];
  out->paragraph = record.paragraph < 2 ? 0 : record.paragraph - 1;
  out->sectionNumber = record.sectionNumber;
  out->chunk = record.chunk;
  out->firstChar = record.firstChar;
  if (notes) *notes = DocLineNotes{};
  if (working) *working = DocParaRecord{};
  (void)section;
  const double shift = reader->pendingShift;
  for (int32_t e = 0; e < reader->exclusionCount; ++e) {
    DocExclusion& area = reader->exclusions[e];
    if (!area.pendingShift) continue;
    area.left += shift;
    area.leftPixels += shift * kDocTwipsPerFineUnit / kDocTwipsPerPixel;
    area.pendingShift = 0;
  }
  reader->pendingShift = 0;
  if (reader->exclusionCount > 0 && story && story->chars) {
    int32_t stop = reader->restartStop;
    if (stop > story->charCount) stop = story->charCount;
    for (int32_t k = record.firstChar < 0 ? 0 : record.firstChar; k < stop; ++k) {
      DocCharRecord& c = story->chars[k];
      c.lineEnd = 0;
      c.wrapFlags[0] = 0;
    }
  }
  reader->restartStop = 0;
  return VK_SUCCESS;
}
