// Line building: characters are added until the line is full; tabs reach
// their stops, a tiny overflow is tolerated, and the line ends at the last
// break opportunity, or inside a word too long for the line.
#include <cmath>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "Read.h"

namespace {

bool EndsLine(const DocCharRecord& c) { return c.ch == 0x0B || c.ch == 0x0A || c.kind == kDocCharLineEnd; }

bool RaisesHeight(const DocStory* s, int32_t k, int32_t end, int32_t cellMode) {
  const DocCharRecord& c = s->chars[k];
  if (cellMode && (c.kind == kDocCharCellMark || c.kind == kDocCharCellParaMark)) return false;
  if (c.ch == 0x20 && k + 1 <= end && EndsLine(s->chars[k + 1])) return false;
  return true;
}

}  // namespace

int32_t CpsProp_BuildLine(DocReader* reader, DocStory* story, const DocLineRequest* q, double heights[2]) {
  if (!story || !story->chars || !q || !heights || !story->paras || story->paraCount <= 0)
    return VK_ERR_INVALID_PARAMETER;
  const int32_t start = q->start;
  int32_t limit = story->charCount;
  if (q->chunkLimit >= 0 && q->chunkLimit < limit) limit = q->chunkLimit;
  if (q->paragraphLimit >= 0 && q->paragraphLimit < limit) limit = q->paragraphLimit;
  if (start < 0 || start >= story->charCount) return VK_ERR_INVALID_PARAMETER;
  heights[0] = heights[1] = 0;
  if (start >= limit) return start;
  const int32_t p = q->paragraph >= 0 && q->paragraph < story->paraCount ? q->paragraph : 0;
  const DocParaRecord& para = story->paras[p];
  double available = q->available;
  double x = q->leftOffset;
  if ((para.firstLineKind == 1 && q->firstLine) || (para.firstLineKind == 2 && !q->firstLine))
    x += para.firstLineIndent / kDocTwipsPerFineUnit;
  double line = x;
  bool noBreak = false;
  double shift = 0;
  int32_t lastBreak = -1, overflowAt = -1, hardEnd = -1;
  double word = 0;
  int32_t i = start;
  for (; i < limit; ++i) {
    DocCharRecord& c = story->chars[i];
    if (c.kind == kDocCharTab && reader) {
      const double fine = CpsProp_TabAdvance(reader, story, i, 1, 0, line, 0);
      c.fineWidth = fine < 0 ? 0 : fine;
      c.width = c.fineWidth * kDocTwipsPerFineUnit / kDocTwipsPerPixel;
      if (c.tabStop >= 0 && para.tabs && c.tabStop < para.tabCount) {
        const DocTabStop& stop = para.tabs[c.tabStop];
        const double at = stop.position / kDocTwipsPerFineUnit;
        if (stop.alignment == 2 && at > available) {
          available = at + 0.5;
          if (q->cellMode) noBreak = true;
        }
      }
    }
    // Text resumes after an exclusion area the line's band crosses; a line
    // with no room beside it moves below it.
    if (reader && reader->exclusions) {
      const double bandTop = q->top, bandBottom = q->top + (heights[0] > c.height ? heights[0] : c.height);
      for (int32_t e = 0; e < reader->exclusionCount; ++e) {
        const DocExclusion& a = reader->exclusions[e];
        if (!(a.top < bandBottom && a.top + a.height > bandTop)) continue;
        if (line < a.left || line >= a.left + a.width) continue;
        const double resume = a.left + a.width;
        if (resume >= available) {
          const double below = a.top + a.height - bandTop;
          if (below > shift) shift = below;
          continue;
        }
        c.wrapFlags[0] = 1;
        c.resume[0] = resume;
        c.resume[1] = a.leftPixels + a.widthPixels;
        line = resume;
        e = -1;  // the areas are tried again from the first
      }
    }
    if (EndsLine(c) && !noBreak) {
      hardEnd = i;
      break;
    }
    if (line + c.fineWidth > available && c.ch != 0x20 && !noBreak) {
      const double overflow = line + c.fineWidth - available, w = word + c.fineWidth;
      const bool tolerated = w > 0 && available > 0 && overflow / w > 0.0075 && overflow / w < 0.0085 &&
                             overflow / available > 0.0005 && overflow / available < 0.0006;
      if (!tolerated) {
        overflowAt = i;
        break;
      }
    }
    if (c.kind != kDocCharText && c.kind != kDocCharOpenParen) {
      lastBreak = i;
      word = 0;
    } else {
      word += c.fineWidth;
    }
    line += c.fineWidth;
  }
  int32_t end;
  if (hardEnd >= 0) {
    end = hardEnd;
  } else if (overflowAt >= 0) {
    const DocCharRecord& c = story->chars[overflowAt];
    if (c.kind == kDocCharPicture) {
      end = overflowAt == start ? start : lastBreak >= start ? lastBreak : overflowAt - 1;
    } else if (lastBreak >= start) {
      end = lastBreak;
    } else if (overflowAt == start || c.fineWidth >= available) {
      end = start;
    } else {
      end = Doc_IsEastAsianChar(c.ch) ? overflowAt - 1 : overflowAt;
    }
  } else {
    end = limit - 1;
  }
  // A picture takes the line end (or field end and line end) after it.
  if (story->chars[end].kind == kDocCharPicture && end + 1 < limit) {
    const DocCharRecord& next = story->chars[end + 1];
    if (EndsLine(next) || (q->cellMode && next.kind == kDocCharCellParaMark)) {
      ++end;
    } else if (next.ch == 0x15 && end + 2 < limit && EndsLine(story->chars[end + 2])) {
      end += 2;
    }
  }
  for (int32_t k = start; k <= end; ++k) {
    const DocCharRecord& c = story->chars[k];
    if (k > start && !RaisesHeight(story, k, end, q->cellMode)) continue;
    if (k == start && c.kind == kDocCharTab) continue;
    if (c.height < heights[0]) continue;
    heights[0] = CpsProp_LineHeight(story, k, 1, nullptr, kDocLayoutDpi, q->section, 0);
    heights[1] = CpsProp_LineHeight(story, k, 0, nullptr, kDocLayoutDpi, q->section, 0);
    const DocRunRecord* run = story->runs && c.run >= 0 && c.run < story->runCount ? &story->runs[c.run] : nullptr;
    if (c.kind == kDocCharPicture && run && run->underline) {
      heights[0] += c.descentPart;
      heights[1] += c.descentPart;
    }
  }
  if (shift > 0) {
    heights[0] += shift;
    heights[1] += shift;
    if (reader) reader->wrapShift += shift;
    story->chars[end].lineShift = shift;
  } else {
    story->chars[end].lineShift = heights[0];
  }
  return end;
}
