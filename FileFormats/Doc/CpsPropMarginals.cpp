// Header and footer measuring: the story is laid out at the page width once,
// its line ends marked for the drawing, and a story taller than half the
// page is cut at the character where it overflows.
#include "CpsPropLayout.h"
#include "Read.h"
#include "vkfil.h"

namespace {

bool HasBorder(const DocBorderSpec& b) { return b.style != 255 && b.style != 0; }

double BorderExtent(const DocBorderSpec& b) { return b.width + b.space * kDocLayoutDpi / 72.0; }

}  // namespace

int32_t CpsProp_MeasureMarginalStory(DocReader* reader, const DocSection* section, DocMarginalStory* target,
                                     DocStory* content, int32_t isHeader) {
  (void)isHeader;
  if (!reader || !section || !target || !content) return VK_ERR_INVALID_PARAMETER;
  target->height = target->secondHeight = 0;
  if (!content->chars || content->charCount <= 0 || !content->paras || content->paraCount <= 0) return VK_SUCCESS;
  int32_t numPages = 0;
  int32_t status = CpsProp_ParseFieldCodes(content, 0, content->charCount, &numPages);
  if (status != VK_SUCCESS) return status;
  if (numPages && reader->layout && reader->units.unitMode) reader->layout->allPages = 1;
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
  int32_t i = 0;
  while (i < content->charCount) {
    const int32_t p = paraOf(i);
    const DocParaRecord& para = content->paras[p];
    int32_t end = i;
    while (end < content->charCount && paraOf(end) == p) ++end;
    const double width = (section->pageWidth - para.leftIndent - para.rightIndent) / unit;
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
    const int32_t next = end < content->charCount ? paraOf(end) : -1;
    double after = para.spaceAfter;
    if (next >= 0 && para.contextualSpacing && content->paras[next].style == para.style) after = 0;
    if (HasBorder(para.borders[3]) && (next < 0 || !Doc_SameBorders(content->paras[next].borders, para.borders)))
      after += BorderExtent(para.borders[3]) * kDocTwipsPerPixel;
    height += after / kDocTwipsPerPixel;
    second += after / kDocTwipsPerPixel;
    previous = p;
    if ((status = Doc_CallStatusCallback(reader->status)) != VK_SUCCESS) return status;
  }
  target->height = height;
  target->secondHeight = second;
  return VK_SUCCESS;
}
