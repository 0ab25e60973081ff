// Paragraph spacing, borders and line heights shared by pagination and drawing.
#include "DocFlow.h"

#include <cmath>
#include <new>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"

namespace {

// Styles 0 and 255 both count as no border, and so does a width that is not positive.
bool HasBorder(const DocBorderSpec& b) { return b.style != 255 && b.style != 0 && b.width > 0; }
// The width is added as it is, while the space is converted from points: a space of 72 adds
// exactly kDocLayoutDpi pixels.
double BorderExtent(const DocBorderSpec& b) { return b.width + b.space * kDocLayoutDpi / 72.0; }

// Only the flag of p counts, not its neighbour's, so the result can differ when the two are
// swapped. A negative neighbour means there is none.
bool Contextual(const DocStory* s, int32_t p, int32_t other) {
  return other >= 0 && s->paras[p].contextualSpacing && s->paras[p].style == s->paras[other].style;
}

}  // namespace

int32_t DocFlow_Paragraph(const DocStory* story, int32_t index) {
  // Indexes up to charCount + 1 are accepted, two records past the text. A record whose paragraph
  // number is out of range is assigned to the last paragraph.
  if (!story || !story->chars || story->paraCount <= 0 || index < 0 || index >= story->charCount + 2) return 0;
  const int32_t p = story->chars[index].paragraph;
  return p >= 0 && p < story->paraCount ? p : story->paraCount - 1;
}

bool DocFlow_BreakEndsParagraph(const DocStory* story, int32_t k) {
  if (!story || !story->chars || k + 1 >= story->charCount) return true;
  return DocFlow_Paragraph(story, k + 1) != DocFlow_Paragraph(story, k);
}

bool DocFlow_LineEndsParagraph(const DocStory* story, int32_t j) {
  if (!story || !story->chars || j < 0 || j + 1 >= story->charCount || story->chars[j].ch == 0x0D) return true;
  // A page break that closes the paragraph leaves no text after the line. With text ending at 10,
  // the break at 11 and a new paragraph at 12, the line ending at 10 is the paragraph's last.
  return story->chars[j + 1].kind == kDocCharPageBreak && DocFlow_BreakEndsParagraph(story, j + 1);
}

int32_t DocFlow_ParagraphFirst(const DocStory* story, int32_t p) {
  if (!story || p <= 0 || p >= story->paraCount) return 0;
  // The limit is exclusive: if paragraph 0 has limit 40, paragraph 1 starts at character 40.
  const int32_t first = story->paras[p - 1].limit;
  return first < 0 ? 0 : first;
}

// The cases are tried in order: start of the story, top of a column, suppressed spacing, full
// spacing, then collapsed spacing. A paragraph at a column top that has pageBreakBefore skips the
// second case and is judged by the later ones.
double DocFlow_SpaceBefore(const DocLayout* layout, const DocStory* s, int32_t p, int32_t previous,
                           int32_t firstInColumn) {
  if (!s || p < 0 || p >= s->paraCount) return 0;
  const DocParaRecord& para = s->paras[p];
  double before = 0;
  if (previous < 0) {
    before = para.spaceBeforeAuto ? 0 : para.spaceBefore;
  } else if (firstInColumn && !para.pageBreakBefore) {
    before = 0;
  } else if (Contextual(s, p, previous) || (para.spaceBeforeAuto && s->chars && s->chars[DocFlow_ParagraphFirst(s, p)].listParagraph)) {
    before = 0;
  } else if (layout && layout->fullSpacing) {
    before = para.spaceBefore;
  } else {
    // The previous paragraph's space after is laid out separately, so only the excess is added:
    // 240 before and 160 after add 80, making 240 in all, while 100 before and 160 after add
    // nothing.
    const double after = s->paras[previous].spaceAfter;
    before = para.spaceBefore > after ? para.spaceBefore - after : 0;
  }
  double pixels = before > 0 ? before / kDocTwipsPerPixel : 0;
  // Neighbours with identical borders share one box, so the top edge takes room only where the box
  // begins. It is added even when the spacing itself was suppressed.
  if (HasBorder(para.borders[0]) && (previous < 0 || !Doc_SameBorders(s->paras[previous].borders, para.borders)))
    pixels += BorderExtent(para.borders[0]);
  return pixels;
}

double DocFlow_SpaceAfter(const DocStory* s, int32_t p, int32_t next) {
  if (!s || p < 0 || p >= s->paraCount) return 0;
  const DocParaRecord& para = s->paras[p];
  double pixels = 0;
  if (!Contextual(s, p, next) && para.spaceAfter > 0) pixels = para.spaceAfter / kDocTwipsPerPixel;
  // The counterpart of the top edge: the bottom border takes room only at the last paragraph of a
  // run with identical borders, or when nothing follows.
  if (HasBorder(para.borders[3]) && (next < 0 || !Doc_SameBorders(s->paras[next].borders, para.borders)))
    pixels += BorderExtent(para.borders[3]);
  return pixels;
}

double DocFlow_LineHeight(const DocStory* s, int32_t first, int32_t last, const DocSection* section, double* ascent,
                          double* descent, int32_t* tallest) {
  double h = 0, a = 0, d = 0;
  if (tallest) *tallest = -1;
  // A bad range returns 0 with tallest at -1 but leaves ascent and descent unwritten, so callers
  // should initialise them.
  if (!s || !s->chars || first < 0 || last >= s->charCount + 2 || last < first) return 0;
  const int32_t tallestAt = CpsProp_TallestChar(s, first, last, section, &h, &a, &d);
  if (tallest) *tallest = tallestAt;
  double below = 0;
  // The part of the line below a picture adds to the height but replaces the descent instead of
  // adding to it.
  if (tallestAt >= 0 && CpsProp_PictureLineDescent(s, tallestAt, first, last, &below)) {
    h += below;
    d = below;
  }
  const double formula = CpsProp_FormulaLineExtra(s, first, last);
  h += formula;
  d += formula;
  if (h <= 0) {
    // An empty line (a lone paragraph mark) keeps its mark's height.
    const DocCharRecord& c = s->chars[last];
    h = c.height > 0 ? CpsProp_LineHeight(s, last, 1, nullptr, kDocLayoutDpi, section, CpsProp_StoryLineMode(s)) : 0;
    if (c.ascentPart > a) a = c.ascentPart;
    if (c.descentPart > d) d = c.descentPart;
  }
  if (!std::isfinite(h) || h < 0) h = 0;
  if (ascent) *ascent = a;
  if (descent) *descent = d;
  return h;
}

namespace {

bool KeptFor(const DocKeptLine& k, int32_t last, const DocSection* section) {
  // Section values are compared, not the pointer, so a line measured under one section can serve
  // another with the same grid.
  if (k.last != last || k.hasSection != (section != nullptr)) return false;
  return !section || (k.gridType == section->gridType && k.linePitch == section->linePitch &&
                      k.gridSnapping == section->gridSnapping);
}

}  // namespace

void DocFlow_KeepLineHeight(DocLayout* layout, const DocStory* story, int32_t first, int32_t last,
                            const DocSection* section, double height, double ascent, double descent, int32_t tallest) {
  // Kept lines are keyed by first character alone. Indexes repeat from story to story, so only the
  // main story is stored.
  if (!layout || !story || story != &layout->stories[kDocStoryMain]) return;
  if (!layout->keptLines) layout->keptLines.reset(new (std::nothrow) DocKeptLines);
  if (!layout->keptLines) return;
  DocKeptLine k{};
  k.last = last;
  k.tallest = tallest;
  k.height = height;
  k.ascent = ascent;
  k.descent = descent;
  k.hasSection = section != nullptr;
  if (section) {
    k.linePitch = section->linePitch;
    k.gridType = section->gridType;
    k.gridSnapping = section->gridSnapping;
  }
  try {
    // A line measured again from the same first character replaces the earlier entry.
    layout->keptLines->byFirst[first] = k;
  } catch (const std::bad_alloc&) {
    // Not kept: the drawing measures the line itself.
  }
}

double DocFlow_KeptLineHeight(const DocLayout* layout, const DocStory* story, int32_t first, int32_t last,
                              const DocSection* section, double* ascent, double* descent, int32_t* tallest) {
  if (layout && layout->keptLines && story == &layout->stories[kDocStoryMain]) {
    const auto at = layout->keptLines->byFirst.find(first);
    // The last character must match too: a line kept as 100 to 140 is not used for one from 100 to
    // 130, which is measured afresh below.
    if (at != layout->keptLines->byFirst.end() && KeptFor(at->second, last, section)) {
      if (ascent) *ascent = at->second.ascent;
      if (descent) *descent = at->second.descent;
      if (tallest) *tallest = at->second.tallest;
      return at->second.height;
    }
  }
  return DocFlow_LineHeight(story, first, last, section, ascent, descent, tallest);
}

double DocFlow_RowHeight(const DocTableRowLayout* row) {
  if (!row || row->lastChar < row->firstChar) return 0;
  // As the table drawing draws it.
  double h = row->computedHeightFine > 0 ? row->computedHeightFine : row->computedHeight;
  // A negative stated height is exact and a positive one is a minimum. With a computed height of
  // 40, -30 gives 30, 20 gives 40 and 50 gives 50; 0 keeps 40 and adds the borders.
  if (row->specifiedHeight < 0) h = -row->specifiedHeight;
  else if (row->specifiedHeight > h) h = row->specifiedHeight;
  // A stated height holds its borders.
  if (row->specifiedHeight == 0) {
    h += DocFlow_RowTopBorder(*row);
    h += DocFlow_RowBottomBorder(*row);
  }
  if (!std::isfinite(h) || h < 0) return 0;
  return h;
}

// For a row over characters 100 to 180 with a continuation starting at 150, the result is 149 from
// 100 and 180 from 150. A character without row layouts is returned unchanged.
int32_t DocFlow_RowLastOnPage(const DocStory* s, int32_t first) {
  if (!s || !s->chars || first < 0 || first >= s->charCount) return first;
  const DocCharRecord& c = s->chars[first];
  if (!c.rowLayouts || c.rowLayoutCount < 1) return first;
  // A last character that lies before first or beyond the text is not used; the row then counts as
  // that single character.
  const int32_t last = c.rowLayouts[0].lastChar >= first && c.rowLayouts[0].lastChar < s->charCount
                           ? c.rowLayouts[0].lastChar
                           : first;
  // Inside a top-level row only a continuation carries the row-start mark.
  for (int32_t k = first + 1; k <= last; ++k)
    if (s->chars[k].rowStart && s->chars[k].rowLayouts && s->chars[k].rowLayoutCount >= 1) return k - 1;
  return last;
}
