// Page records, the text margins a page's header and footer leave, and the
// position of framed paragraphs.
#include <cmath>
#include <cstring>

#include "CpsPropLayout.h"
#include "FIBPropStream.h"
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

int32_t CpsProp_TextMargins(const DocReader* reader, const DocSection* section, double* top, double* bottom,
                            int32_t firstA, int32_t firstB) {
  if (!section || !top || !bottom) return 1;
  *top = section->topMargin / kDocTwipsPerPixel;
  *bottom = section->bottomMargin / kDocTwipsPerPixel;
  if (!reader || !reader->layout || reader->layout->headersPresent != 1) return 1;
  const bool first = section->titlePage && (firstA == 1 || firstB == 1);
  const DocMarginalStory& header = section->marginals[first ? kDocFirstHeader : kDocDefaultHeader];
  const DocMarginalStory& footer = section->marginals[first ? kDocFirstFooter : kDocDefaultFooter];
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

void CpsProp_FramePosition(const DocReader* reader, const DocFrameRecord* frame, const DocSection* section, double* x,
                           double* y, double width, double paragraphTop, double available) {
  if (!frame || !section || !x || !y) return;
  const double u = !reader || reader->units.unitMode == kDocFineUnitMode ? kDocTwipsPerFineUnit : kDocTwipsPerPixel;
  const double pageWidth = static_cast<uint16_t>(section->pageWidth);
  const double k = section->columnOffset / u;
  const double q = (pageWidth - section->rightMargin - section->columnOffset) / u;
  if (frame->pcHorz == 2) {
    switch (frame->hAlign) {
      case 1: *x = static_cast<int32_t>(pageWidth) / 2 / u - width / 2; break;
      case 0: *x = k - width; break;
      case 2: *x = std::trunc(q); break;
      default: *x = (frame->dxaAbs - section->leftMargin) / u; break;
    }
  } else {
    switch (frame->hAlign) {
      case 1: *x = std::trunc(available / 2 + k) - width / 2; break;
      case 0: *x = k; break;
      case 2: *x = std::trunc(q) - width; break;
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
    const int32_t capacity = reader->exclusionCapacity + 10;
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

int32_t CpsProp_AddFrameExclusion(DocReader* reader, const DocSection* section, const DocStory* story, int32_t first,
                                  int32_t last, double paragraphTop, double available) {
  if (!reader || !section || !story || !story->chars || first < 0 || first >= story->charCount)
    return VK_ERR_INVALID_PARAMETER;
  if (last >= story->charCount) last = story->charCount - 1;
  const bool fine = reader->units.unitMode == kDocFineUnitMode;
  const double u = fine ? kDocTwipsPerFineUnit : kDocTwipsPerPixel;
  const DocFrameRecord& frame = story->chars[first].frame;
  double width = frame.width / u;
  if (frame.width == 0) {
    width = 0;
    for (int32_t i = first; i <= last; ++i) width += story->chars[i].fineWidth;
  }
  double x = 0, y = 0;
  CpsProp_FramePosition(reader, &frame, section, &x, &y, width, paragraphTop, available);
  DocExclusion area{};
  const double toPixels = fine ? kDocTwipsPerFineUnit / kDocTwipsPerPixel : 1.0;
  area.left = x;
  area.leftPixels = x * toPixels;
  area.top = area.top2 = y;
  area.width = width;
  area.widthPixels = width * toPixels;
  area.height = area.height2 = frame.height / kDocTwipsPerPixel;
  area.anchor = first;
  return CpsProp_AppendExclusion(reader, &area);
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
  area.anchor = index;
  return CpsProp_AppendExclusion(reader, &area);
}
