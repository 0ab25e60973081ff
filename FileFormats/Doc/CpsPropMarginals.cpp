// Header and footer measuring: the story is laid out at the page width once,
// its line ends marked for the drawing, and a story taller than half the
// page is cut at the character where it overflows.
#include "CpsPropLayout.h"
#include "Read.h"
#include "vkfil.h"

namespace {

bool HasBorder(const DocBorderSpec& b) { return b.style != 255 && b.style != 0; }

double BorderExtent(const DocBorderSpec& b) { return b.width + b.space * kDocLayoutDpi / 72.0; }

int32_t ParaOf(const DocStory* story, int32_t i) {
  const int32_t p = story->chars[i].paragraph;
  return p >= 0 && p < story->paraCount ? p : 0;
}

// A row's extent in a header: its height and its table borders, full at the
// table's edges and half between rows.
double RowExtent(const DocTableRowLayout& row) {
  const double top = row.tableBorders[0].style != 255 ? row.tableBorders[0].pixels : 0;
  const double bottom = row.tableBorders[2].style != 255 ? row.tableBorders[2].pixels : 0;
  return row.computedHeight + top * (row.firstRow ? 1 : 0.5) + bottom * (row.lastRow ? 1 : 0.5);
}

}  // namespace

int32_t CpsProp_MeasureFrameBlock(DocReader* reader, DocStory* story, const DocSection* section, int32_t first,
                                  int32_t last, double* height, double x, double y, double width, int32_t,
                                  double tabOrigin) {
  if (!reader || !story || !story->chars || !story->paras || story->paraCount <= 0 || !height || first < 0 ||
      first >= story->charCount || last < first)
    return VK_ERR_INVALID_PARAMETER;
  if (last >= story->charCount) last = story->charCount - 1;
  const int32_t fullSpacing = reader->layout ? reader->layout->fullSpacing : 0;
  double total = 0;
  int32_t previous = -1;
  for (int32_t i = first; i <= last;) {
    const int32_t p = ParaOf(story, i);
    DocParaRecord& para = story->paras[p];
    int32_t end = i;
    while (end <= last && ParaOf(story, end) == p) ++end;
    const bool sameStyle = previous >= 0 && para.contextualSpacing && story->paras[previous].style == para.style;
    if (DocChar_Extra(story->chars[i]).listLabel && para.spaceBeforeAuto) para.spaceBefore = 0;
    double before = para.spaceBefore;
    if (sameStyle) {
      before = 0;
    } else if (!fullSpacing && previous >= 0) {
      const double after = story->paras[previous].spaceAfter;
      before = before > after ? before - after : 0;
    }
    // The block's first line stands at the frame's top, as the drawing puts
    // it: the first paragraph's space before is not part of the frame's
    // height...
    if (previous >= 0) total += before / kDocTwipsPerPixel;
    for (bool firstLine = true; i < end; firstLine = false) {
      DocLineRequest q;
      q.start = i;
      q.paragraphLimit = end;
      q.paragraph = p;
      // Lines start at the frame's left (x) and end at its right edge.
      q.available = x + width;
      q.leftOffset = x;
      q.tabOrigin = tabOrigin;
      q.frameLine = 1;
      q.firstLine = firstLine ? 1 : 0;
      q.section = section;
      q.top = y + total;
      double line[2];
      const int32_t lastOfLine = CpsProp_BuildLine(reader, story, &q, line);
      if (lastOfLine < 0) return lastOfLine;
      story->chars[lastOfLine].lineEnd = 1;
      total += line[0];
      i = lastOfLine + 1 > i ? lastOfLine + 1 : i + 1;
    }
    const int32_t next = end <= last ? ParaOf(story, end) : -1;
    // ... nor is the last paragraph's space after: the frame ends with its text.
    if (next >= 0 && !(para.contextualSpacing && story->paras[next].style == para.style))
      total += para.spaceAfter / kDocTwipsPerPixel;
    previous = p;
  }
  *height += total;
  return Doc_CallStatusCallback(reader->status);
}

int32_t CpsProp_MeasureMarginalStory(DocReader* reader, const DocSection* section, DocMarginalStory* target,
                                     DocStory* content, int32_t isHeader) {
  if (!reader || !section || !target || !content) return VK_ERR_INVALID_PARAMETER;
  target->height = target->secondHeight = 0;
  if (!content->chars || content->charCount <= 0 || !content->paras || content->paraCount <= 0) return VK_SUCCESS;
  int32_t numPages = 0;
  int32_t status = CpsProp_ParseFieldCodes(content, 0, content->charCount, &numPages);
  if (status == VK_SUCCESS && !reader->docCoreOutput)
    status = CpsProp_HideDocVariableResults(content, 0, content->charCount);
  if (status != VK_SUCCESS) return status;
  if (numPages && reader->layout && reader->units.unitMode) reader->layout->allPages = 1;
  // A header story ends with a paragraph mark of its own after its last
  // paragraph's: it closes the story and takes no line.
  int32_t count = content->charCount;
  if (count >= 2 && content->chars[count - 1].ch == 0x0D && content->chars[count - 2].ch == 0x0D) --count;
  const bool fine = reader->units.unitMode == kDocFineUnitMode;
  const double unit = fine ? kDocTwipsPerFineUnit : kDocTwipsPerPixel;
  const double half = section->pageHeight / kDocTwipsPerPixel * 0.5;
  const int32_t fullSpacing = reader->layout ? reader->layout->fullSpacing : 0;
  double height = 0, second = 0;
  int32_t previous = -1;
  const auto paraOf = [&](int32_t i) {
    const int32_t p = content->chars[i].paragraph;
    return p >= 0 && p < content->paraCount ? p : 0;
  };
  double frameBound = 0;
  int32_t i = 0;
  while (i < count) {
    const int32_t p = paraOf(i);
    const DocParaRecord& para = content->paras[p];
    int32_t end = i;
    while (end < count && paraOf(end) == p) ++end;
    const double width = (section->pageWidth - para.leftIndent - para.rightIndent) / unit;
    DocCharRecord& at = content->chars[i];
    // A table row: its height whole, or the cut when it passes half the page.
    if (at.rowStart && at.rowLayouts && at.rowLayoutCount > 0 && at.rowLayouts[0].lastChar >= i) {
      const DocTableRowLayout& row = at.rowLayouts[0];
      const double extent = RowExtent(row);
      if (height + extent > half) {
        at.truncated = 1;
        break;
      }
      height += extent;
      second += extent;
      i = row.lastChar + 1;
      previous = p;
      continue;
    }
    // A framed block: measured at its frame's place; in a header a frame
    // that does not move with the text holds the header open to its bottom.
    if (DocChar_Extra(at).frame.positioned) {
      DocCharExtra& atExtra = *at.extra;
      DocFrameRecord& frame = atExtra.frame;
      int32_t blockEnd = i;
      while (blockEnd + 1 < count && content->chars[blockEnd].kind != kDocCharFrameParaMark) ++blockEnd;
      // A negative width is no size, as in the body.
      const double frameWidth = frame.width > 0 ? frame.width / unit : width;
      atExtra.frameFirst = i;
      atExtra.frameLast = blockEnd;
      content->chars[blockEnd].lineEnd = 1;
      double x = 0, y = 0, measured = 0;
      CpsProp_FramePosition(reader, &frame, section, &x, &y, frameWidth, height, width);
      status = CpsProp_MeasureFrameBlock(reader, content, section, i, blockEnd, &measured, x, y, frameWidth, p);
      if (status != VK_SUCCESS) return status;
      if (frame.height == 0) {
        const double twips = measured * kDocTwipsPerPixel;
        frame.height = static_cast<int16_t>(twips > 32767 ? 32767 : twips);
      }
      if (isHeader && frame.pcVert != 2) {
        double bottom = (frame.height + frame.dyaFromText) / kDocTwipsPerPixel + y;
        if ((frame.pcVert == 1 || frame.pcVert == 3) && section->headerDistance < section->topMargin)
          bottom += (section->topMargin - section->headerDistance) / kDocTwipsPerPixel;
        if (bottom > frameBound) frameBound = bottom;
      }
      i = blockEnd + 1;
      previous = p;
      continue;
    }
    double before = para.spaceBefore;
    if (previous >= 0 && !fullSpacing) {
      const DocParaRecord& prev = content->paras[previous];
      if (para.contextualSpacing && para.style == prev.style)
        before = 0;
      else
        before = before > prev.spaceAfter ? before - prev.spaceAfter : 0;
    }
    if (HasBorder(para.borders[0]) &&
        (previous < 0 || !Doc_SameBorders(content->paras[previous].borders, para.borders)))
      before += BorderExtent(para.borders[0]) * kDocTwipsPerPixel;
    height += before / kDocTwipsPerPixel;
    second += before / kDocTwipsPerPixel;
    bool first = true;
    while (i < end) {
      DocLineRequest q;
      q.start = i;
      q.paragraphLimit = end;
      q.paragraph = p;
      q.available = width;
      q.firstLine = first ? 1 : 0;
      q.section = section;
      double line[2];
      const int32_t last = CpsProp_BuildLine(reader, content, &q, line);
      if (last < 0) return last;
      if (height + line[0] > half) {
        content->chars[i].truncated = 1;
        target->height = height;
        target->secondHeight = second;
        return VK_SUCCESS;
      }
      content->chars[last].lineEnd = 1;
      height += line[0];
      second += line[1];
      i = last + 1 > i ? last + 1 : i + 1;
      first = false;
    }
    const int32_t next = end < count ? paraOf(end) : -1;
    double after = para.spaceAfter;
    if (next >= 0 && para.contextualSpacing && content->paras[next].style == para.style) after = 0;
    if (HasBorder(para.borders[3]) && (next < 0 || !Doc_SameBorders(content->paras[next].borders, para.borders)))
      after += BorderExtent(para.borders[3]) * kDocTwipsPerPixel;
    height += after / kDocTwipsPerPixel;
    second += after / kDocTwipsPerPixel;
    previous = p;
    if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
  }
  if (frameBound > height) height = second = frameBound;
  target->height = height;
  target->secondHeight = second;
  return VK_SUCCESS;
}
