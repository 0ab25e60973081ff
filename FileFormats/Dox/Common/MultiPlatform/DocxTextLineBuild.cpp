// Line building: words laid out on lines, flowing round wrap areas, tabs,
// and the body calls that feed runs to it.
#include "DocxText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DmlShape.h"
#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxDrawingObject.h"
#include "DocxFlow.h"
#include "DocxLayout.h"
#include "DocxMeasureCache.h"
#include "DocxSection.h"
#include "DocxTextLine.h"
#include "DocxTool.h"
#include "DocxVmlRead.h"
#include "LineGrid.h"

namespace docx_text_detail {

// ---- Flowing round wrap areas ----------------------------------------------

// Bounds the moves of one line below areas and the lines one word opens.
constexpr int32_t kMaxWrapMoves = 64;

// Page x where the line's text starts before alignment.
double LineLeftX(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line) {
  if (d->para.framed) return d->para.frameLeft;
  const DocxSectionProps* section = d->currentSection;
  const double x = DocxSection_LeftMargin(d, section) + d->columnOffsetX + para->indentLeft;
  return line->lineNumber == 1 ? DocxText_FirstLineStart(para, x) : x;
}

// The line's height under its rule. An at-least height is a minimum of
// the whole line, a drawing included: a picture taller than it adds
// nothing more. On a document grid the whole line, drawing and all, takes
// whole rows.
double RuledLineHeight(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line) {
  const double raise = ObjectRaise(para, line);
  if (para->lineRule == kDocxAtLeastLineRule) return SpacedHeight(d, para, line->fontHeight + raise);
  return GridHeight(d, para, RuleHeight(d, para, line->fontHeight) + raise);
}

// The height the line will have once finished, from what it holds now.
double PredictedHeight(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line) {
  DocxTextLine copy = *line;
  ApplyShiftedExtents(&copy);
  return RuledLineHeight(d, para, &copy);
}

// The part of the line that text takes beside areas: a proportional rule's
// extra height below the text does not count.
double WrapTextHeight(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line) {
  if (para->lineRule != 0) return PredictedHeight(d, para, line);
  DocxTextLine copy = *line;
  ApplyShiftedExtents(&copy);
  return copy.fontHeight + ObjectRaise(para, &copy);
}

// Where the paragraph's first line will start, as the placement computes it.
double PredictParagraphTop(const DocxDocument* d, const DocxParaProps* para) {
  const double top = d->headerBlockHeight;
  double y = d->reader.pageBreakBefore ? top : d->y;
  const bool atTop = y <= top && !d->cellShowWindow;
  const bool sameStyle = std::strcmp(para->styleId, d->para.previousStyleName) == 0;
  double debt = d->spacingDebt;
  if (!atTop && sameStyle && d->para.contextual) {
    y -= debt;
    debt = 0;
  }
  double before = SpaceBeforePx(d, para);
  if (sameStyle && para->contextualSpacing) before = 0;
  double gap = DocxText_SpacingGap(debt, before, d->autoSpacingCompat);
  if (atTop) gap = KeepsSpacingAtPageTop(d) ? before : 0;
  return (atTop ? top : y) + gap + d->para.divTopSum;
}

bool WrapOn(const DocxDocument* d, const DocxParaProps* para) {
  return d->para.wrapMode != 0 && para && !para->frame.active &&
         (DocxWrapArea_Active(d) || (d->wrapOtherPrior && d->wrapOtherCount > 0) || d->para.lateKnownCount > 0 ||
          d->para.lateDeep);
}

double WrapParagraphTop(DocxDocument* d, const DocxParaProps* para) {
  if (d->para.wrapMode == 1) {
    d->para.wrapTop = PredictParagraphTop(d, para);
    d->para.wrapMode = 2;
  }
  return d->para.wrapTop;
}

// The predicted top of a line: the lines before it with their moves.
double WrapLineTop(DocxDocument* d, const DocxParaProps* para, DocxTextLine* line) {
  if (line->topKnown) return line->top;
  const double paragraphTop = WrapParagraphTop(d, para);
  DocxTextLine* start = line;
  while (start->prevLine && !start->prevLine->topKnown) start = start->prevLine;
  for (DocxTextLine* l = start; l; l = l->nextLine) {
    const DocxTextLine* p = l->prevLine;
    l->top = p ? p->top + p->moveDistance + PredictedHeight(d, para, p) : paragraphTop;
    l->topKnown = 1;
    if (l == line) break;
  }
  return line->top;
}

// A span of width (and at least height) about to go on the line at its
// used width: moved right of the areas in its way, or the empty line moved
// below them. 1 when the span must go to a new line.
// Lines broken beside late areas only: a carried line that passes the foot
// of the page it was carried to starts the page after (the deep carries,
// bounded); its level is its page's distance from the paragraph's first.
// The carried top becomes the line's top on its page.
int32_t DeepLevel(DocxDocument* d, const DocxTextLine* line, double predicted, double height, double* top) {
  DocxParaLayout& layout = d->para;
  const double pageTop = d->headerBlockHeight, pageBottom = pageTop + d->bodyBottom;
  int32_t level = 1;
  for (int32_t k = 0; k < layout.lateDeepCount && line->lineNumber >= layout.lateDeepLine[k]; ++k) {
    level = k + 2;
    *top = pageTop + (predicted - layout.lateDeepTop[k]);
  }
  const int32_t last = layout.lateDeepCount > 0 ? layout.lateDeepLine[layout.lateDeepCount - 1] : layout.wrapCarryLine;
  if (level == layout.lateDeepCount + 1 && layout.lateDeepCount < kDocxMaxLateLevels && line->moveDistance == 0 &&
      line->lineNumber > last && !DocxText_LineFits(*top, height, 0, pageBottom)) {
    layout.lateDeepLine[layout.lateDeepCount] = line->lineNumber;
    layout.lateDeepTop[layout.lateDeepCount] = predicted;
    ++layout.lateDeepCount;
    ++level;
    *top = pageTop;
  }
  return level;
}

// The late areas of the paragraph on the page level pages after its first
// (into d->lateLevelAreas): while paginating those its second breaking
// knows, in a render those the pagination placed there.
int32_t DeepAreas(DocxDocument* d, int32_t level) {
  const int32_t count = d->rendering ? d->resumeState.lateDeepCount : d->para.lateKnownCount;
  int32_t n = 0;
  for (int32_t i = 0; i < count && i < d->lateAreaCapacity; ++i) {
    const DocxLateArea& late = d->lateAreas[i];
    if (late.level != level) continue;
    DocxWrapArea& area = d->lateLevelAreas[n++];
    std::memset(&area, 0, sizeof area);
    area.x = late.box[0], area.y = late.box[1], area.height = late.box[2], area.width = late.box[3];
    area.side = late.side;
    area.elementIndex = d->currentElementIndex;
    area.late = kDocxLateBeside;
  }
  return n;
}

// The line's top where it will stand, and the areas it flows round: a line
// predicted past the foot of the page its paragraph is broken on goes to the
// next page's top (single-column body text only). The foot of the line's page.
// deep: the lines broken over further pages may stand beside their late areas.
double WrapLineSite(DocxDocument* d, const DocxParaProps* para, DocxTextLine* line, double height, double* top,
                  const DocxWrapArea** areas, int32_t* count, int32_t* carried, bool deep) {
  DocxParaLayout& layout = d->para;
  const double pageBottom = d->headerBlockHeight + d->bodyBottom;
  const double breakBottom = layout.wrapBottom > 0 ? layout.wrapBottom : pageBottom;
  *top = WrapLineTop(d, para, line);
  *areas = d->wrapAreas;
  *count = d->wrapAreaCount;
  *carried = 0;
  const DocxSectionProps* section = d->currentSection;
  const bool carries = (d->paginating || d->rendering) && (!section || section->columnCount <= 1) &&
                       d->bodyBottom > 0;
  const double lineHeight = std::max(WrapTextHeight(d, para, line), height);
  if (carries && layout.wrapCarryLine == 0 && line->moveDistance == 0 &&
      (line->lineNumber > 1 || *top > d->headerBlockHeight + 0.5) &&
      !DocxText_LineFits(*top, lineHeight, 0, breakBottom)) {
    layout.wrapCarryLine = line->lineNumber;
    layout.wrapCarryTop = *top;
  }
  const bool prior = d->rendering && d->wrapOtherReady && d->wrapOtherPrior;
  if (!carries || layout.wrapCarryLine == 0 || line->lineNumber < layout.wrapCarryLine) {
    if (prior) {
      *areas = d->wrapOtherAreas;
      *count = d->wrapOtherCount;
    }
    return breakBottom;
  }
  *carried = 1;
  const double predicted = *top;
  *top = d->headerBlockHeight + (*top - layout.wrapCarryTop);
  if (layout.lateDeep && deep) {
    const int32_t level = DeepLevel(d, line, predicted, lineHeight, top);
    *count = DeepAreas(d, level);
    *areas = d->lateLevelAreas;
    return pageBottom;
  }
  if (!prior) {
    if (!d->wrapOtherReady &&
        DocxWrapArea_LoadNextPageParts(d, d->pageNumber + 1, d->currentSection) != VK_SUCCESS)
      DocxWrapArea_FreeOther(d);
    *areas = d->wrapOtherAreas;
    *count = d->wrapOtherCount;
  }
  return pageBottom;
}

// The line was broken beside the next page's areas: its moves belong there.
bool BrokenForNextPage(const DocxDocument* d, const DocxTextLine* line) {
  return d->para.wrapCarryLine > 0 && line->lineNumber >= d->para.wrapCarryLine;
}

// A move below areas that takes the page's first line past the foot: no
// page holds the line beside them, and drawn below the foot it was lost.
// It stays at the top and fills over them, and so do the page's other
// lines (each would otherwise open a page of its own under areas that
// come back on every page). A line broken for the next page leaves the
// current page's lines alone.
// Breaking and pagination share it, so both put the line at the same place.
bool FirstLineOverAreas(DocxDocument* d, DocxTextLine* line, double movedTop, double height, double bottom,
                        bool carried) {
  if (!(movedTop + height > bottom + 0.5)) return false;
  line->overAreas = 1;
  line->moveDistance = 0;
  line->movedDown = 0;
  if (!carried) d->wrapOverAreasPage = d->pageNumber;
  return true;
}

bool MovesFirstLineOffPage(DocxDocument* d, DocxTextLine* line, const DocxWrapSpan& span, double down,
                           double bottom) {
  const bool pageTop = span.top - line->moveDistance - 0.5 <= d->headerBlockHeight && d->currentColumn <= 1;
  return pageTop && FirstLineOverAreas(d, line, span.top + down, span.height, bottom, span.carried != 0);
}

int WrapPlace(DocxDocument* d, const DocxParaProps* para, DocxTextLine* line, double width, double height) {
  if (!WrapOn(d, para) || line->availWidth < 0 || line->overAreas) return 0;
  if (d->wrapOverAreasPage > 0 && d->wrapOverAreasPage == d->pageNumber) return 0;
  const double left = LineLeftX(d, para, line);
  for (int32_t tries = 0; tries < kMaxWrapMoves; ++tries) {
    double top = 0;
    const DocxWrapArea* areas = nullptr;
    int32_t count = 0, carried = 0;
    const double bottom = WrapLineSite(d, para, line, height, &top, &areas, &count, &carried, true);
    DocxWrapSpan span;
    span.left = left;
    span.right = left + line->availWidth;
    span.top = top + line->moveDistance;
    span.height = std::max(WrapTextHeight(d, para, line), height);
    span.x = left + line->usedWidth;
    span.width = width;
    span.lineEmpty = line->pieces == nullptr;
    span.element = d->currentElementIndex;
    span.lineNumber = line->lineNumber;
    span.carried = carried;
    if (span.top > bottom) return 0;
    if (line->clearKind && !line->pieces) {
      const double down = DocxWrapArea_ClearDown(areas, count, &span, line->clearKind);
      line->clearKind = 0;
      if (down > 0 && MovesFirstLineOffPage(d, line, span, down, bottom)) return 0;
      if (down > 0) {
        line->moveDistance += down;
        line->movedDown = 1;
        line->usedWidth = line->gridExcess = 0;
        continue;
      }
    }
    DocxWrapFit fit;
    DocxWrapArea_FitSpan(areas, count, &span, &fit);
    if (fit.kind == kDocxWrapFits) {
      line->justifyWidth = fit.limit > 0 ? std::max(0.0, fit.limit - left) : 0;
      if (fit.shifted) {
        if (line->pieces) line->wrapGap = 1;
        line->usedWidth = fit.x - left;
        line->wrapShifted = 1;
      }
      return 0;
    }
    if (fit.kind == kDocxWrapNextLine) {
      line->justifyWidth = std::max(0.0, fit.limit - left);
      return 1;
    }
    if (!(fit.down > 0) || MovesFirstLineOffPage(d, line, span, fit.down, bottom)) return 0;
    line->moveDistance += fit.down;
    line->movedDown = 1;
    line->usedWidth = line->gridExcess = 0;
  }
  return 0;
}

// A paragraph without lines beside floating objects: its mark goes below
// the first one that leaves it too little room, and the paragraph with it.
void PushMarkBelow(DocxDocument* d, const DocxParaProps* para, DocxTextLine* line) {
  const double height = WrapTextHeight(d, para, line);
  double top = 0;
  const DocxWrapArea* areas = nullptr;
  int32_t count = 0, carried = 0;
  WrapLineSite(d, para, line, height, &top, &areas, &count, &carried, false);
  if (!areas || count <= 0) return;
  const DocxSectionProps* section = d->currentSection;
  const double margin = DocxSection_LeftMargin(d, section);
  DocxMarkPlace place;
  place.top = top;
  place.height = height;
  place.indentLeft = para->indentLeft;
  place.left = !section || section->columnCount <= 1 ? DocxText_FirstLineStart(para, para->indentLeft)
                                                      : para->indentLeft;
  place.textWidth = d->para.areaWidth - (place.left + para->indentRight);
  place.columnX = d->columnOffsetX;
  place.resolution = d->resolution;
  // Left to right, as the page's list keeps them.
  constexpr int32_t kMaxMarkObjects = 256;
  DocxMarkObject objects[kMaxMarkObjects];
  const int32_t n = std::min(count, kMaxMarkObjects);
  for (int32_t i = 0; i < n; ++i)
    objects[i] = {areas[i].y, areas[i].x - margin, areas[i].height, areas[i].width};
  const int32_t below = DocxParser_MarkPushObject(&place, objects, n);
  if (below < 0) return;
  const double down = objects[below].top + objects[below].height - top;
  if (!(down > 0) || !std::isfinite(down)) return;
  line->moveDistance += down;
  line->movedDown = 1;
}

// Upper-cases ASCII of a private copy only: the run text is shared.
char* CapsCopy(const char* text, int32_t length) {
  char* copy = DocxText_TerminatedCopy(text, length);
  if (!copy) return nullptr;
  for (int32_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(copy[i]);
    if (c < 0x80) copy[i] = static_cast<char>(std::toupper(c));
  }
  return copy;
}

}  // namespace docx_text_detail

// w:balanceSingleByteDoubleByteWidth: a run of spaces widens by how much
// narrower the run's space is than the East Asian face's (both at 100 times
// the size, so that whole-pixel widths compare); 1 for a monospaced face.
double DocxText_SpaceBalanceFactor(double space, double eastAsianSpace, double em) {
  if (!(space > 0) || space == em) return 1;
  if (0.89 * eastAsianSpace >= space) return 2.7;
  if (space <= 0.91 * eastAsianSpace) return 2.4;
  return 1.61;
}

namespace docx_text_detail {

double SpaceBalanceFactor(DocxDocument* d, const DocxRunMeasure& m, const DocxRunProps* run) {
  DrawFontDesc large = m.desc;
  large.height *= 100;
  large.logHeight = -static_cast<int32_t>(large.height + 0.5);
  DrawFontDesc eastAsian = large;
  if (run->fontEastAsia[0]) {
    std::strncpy(eastAsian.faceName, run->fontEastAsia, sizeof eastAsian.faceName - 1);
    eastAsian.faceName[sizeof eastAsian.faceName - 1] = 0;
  }
  DrawTextSize space{}, wide{}, em{};
  DrawObjs_MeasureText(d->measureEngine, " ", 1, &large, &space);
  DrawObjs_MeasureText(d->measureEngine, " ", 1, &eastAsian, &wide);
  DrawObjs_MeasureText(d->measureEngine, "M", 1, &large, &em);
  return DocxText_SpaceBalanceFactor(space.width, wide.width, em.width);
}

// The height the runs of a line's text pieces give it, hidden ones too (as
// they raise the line they are laid out on).
void PiecesHeight(DocxDocument* d, DocxTextPiece* pieces, DocxTextLine* into) {
  for (DocxTextPiece* piece = pieces; piece; piece = piece->next)
    if (piece->text && !piece->object) RaiseHeight(d, into, &piece->run);
}

// A word continued from earlier runs went down from line to next: next
// takes the height of the runs its start was written in (their w:position
// extents too), and line the height it had when it could last break there.
void CarryHeight(DocxDocument* d, DocxTextLine* line, DocxTextLine* next) {
  DocxTextLine moved{};
  PiecesHeight(d, next->pieces, &moved);
  if (moved.fontHeight > next->fontHeight) {
    next->fontHeight = moved.fontHeight;
    next->ascent = moved.ascent;
    next->leading = moved.leading;
  }
  next->raised = std::max(next->raised, moved.raised);
  next->lowered = std::max(next->lowered, moved.lowered);
  SetHeights(line, line->breakHeights);
}

bool HoldsEastAsian(const char* text, int32_t length, int32_t* known) {
  if (*known < 0) *known = DocxHasEastAsianText(text, length) != 0 ? 1 : 0;
  return *known == 1;
}


// Marks and selectors that belong to the character before them.
bool JoinsPrevious(uint32_t c) {
  static const uint32_t kRanges[][2] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
                                        {0x064B, 0x065F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200D},
                                        {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xFE00, 0xFE0F},
                                        {0xFE20, 0xFE2F}, {0xE0100, 0xE01EF}};
  for (const auto& range : kRanges)
    if (c >= range[0] && c <= range[1]) return true;
  return false;
}

// Punctuation a line may not start with, and opening brackets it may not end on.
bool ClosesText(uint32_t c) {
  static const char kClosing[] = ",.;:!?)]}";
  if (c < 0x80) return c != 0 && std::strchr(kClosing, static_cast<int>(c)) != nullptr;
  switch (c) {
    case 0x3001: case 0x3002: case 0x3009: case 0x300B: case 0x300D: case 0x300F: case 0x3011: case 0x3015:
    case 0x3017: case 0x3019: case 0x301B: case 0x30FB: case 0x30FC: case 0xFF01: case 0xFF09: case 0xFF0C:
    case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F: case 0xFF3D: case 0xFF5D: case 0xFF61: case 0xFF63:
    case 0xFF64: case 0x2019: case 0x201D: case 0x2026:
      return true;
    default:
      return false;
  }
}

bool OpensText(uint32_t c) {
  switch (c) {
    case '(': case '[': case '{': case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010: case 0x3014:
    case 0x3016: case 0x3018: case 0x301A: case 0xFF08: case 0xFF3B: case 0xFF5B: case 0xFF62: case 0x2018:
    case 0x201C:
      return true;
    default:
      return false;
  }
}

uint32_t CharAt(const char* text, int32_t at, int32_t end) {
  return at < end ? DocxUtf8Decode(text + at, DocxUtf8CharLength(text + at, end - at)) : 0;
}

// Start of the character before at (start at most).
int32_t CharBefore(const char* text, int32_t start, int32_t at) {
  int32_t before = start;
  for (int32_t i = start; i < at;) {
    before = i;
    i += DocxUtf8CharLength(text + i, at - i);
  }
  return before;
}

// The start of the whole character (base and marks) that ends before at
// (start at most); end bounds the characters read.
int32_t BaseBefore(const char* text, int32_t start, int32_t end, int32_t at) {
  int32_t base = CharBefore(text, start, at);
  while (base > start && JoinsPrevious(CharAt(text, base, end))) base = CharBefore(text, start, base);
  return base;
}

// A cut of text[start, end) between characters moved where a line may
// end: never before a mark that belongs to the character before it (the cut
// takes the marks along while they fit in room, else goes before their
// base), never before closing punctuation nor after an opening bracket.
// Answers start when no such cut is left on the line; *fitted is the width
// of text[start, cut).
int32_t SettleCut(const char* text, int32_t start, int32_t end, int32_t cut, double room, DocxRunMeasure* user,
                  double* fitted) {
  int32_t after = cut;
  while (after < end && JoinsPrevious(CharAt(text, after, end))) after += DocxUtf8CharLength(text + after, end - after);
  if (after != cut)
    cut = MeasureSpan(user, text + start, after - start) <= room ? after : BaseBefore(text, start, end, cut);
  while (cut > start && cut < end &&
         (ClosesText(CharAt(text, cut, end)) || OpensText(CharAt(text, BaseBefore(text, start, end, cut), end))))
    cut = BaseBefore(text, start, end, cut);
  *fitted = cut > start ? MeasureSpan(user, text + start, cut - start) : 0;
  return cut;
}

// Whether the last character of text[start, end), its marks aside, is East Asian.
bool EndsEastAsian(const char* text, int32_t start, int32_t end) {
  const int32_t last = BaseBefore(text, start, end, end);
  return end > start && DocxHasEastAsianText(text + last, DocxUtf8CharLength(text + last, end - last)) != 0;
}

int LayOutWords(DocxDocument* d, DocxRunProps* run, const char* text, int32_t length, const char* link) {
  DocxParaLayout& layout = d->para;
  DocxParaProps* para = d->currentPara;
  DocxTextLine* line = layout.tail;
  if (!line) {
    line = NewLine(&layout, AvailableWidth(d, para, true));
    if (!line) return VK_ERR_NO_MEMORY;
  }
  // The line the run starts on takes the run's height at once (the wrap
  // areas beside it depend on it), but gives it back when the run's first
  // word moves down and leaves it no piece: a long East Asian stretch would
  // leave a Latin line as tall as the East Asian face.
  DocxTextLine* const first = line;
  const DocxLineHeights before = HeightsOf(line);
  bool firstTook = false;
  RaiseHeight(d, line, run);
  DocxRunMeasure user;
  InitRunMeasure(&user, d, run);
  const int32_t formShade = d->formTextFlag && !d->formShadingOff ? 1 : 0;
  int32_t p = 0;
  int32_t wordInk = 0, wordEnd = 0;  // the word being cut over lines keeps its ends
  double oneSpace = -1, oneSpaceExcess = 0, balance = -1;
  int32_t eastAsian = -1;  // whether the text holds East Asian characters, found once
  while (p < length) {
    if (layout.renderLineLimit > 0 && layout.lineCount >= layout.renderLineLimit) return VK_SUCCESS;
    // A word: up to and with a hyphen, or up to a space with the spaces after it.
    if (p >= wordInk) {
      wordEnd = p;
      while (wordEnd < length && text[wordEnd] != ' ' && text[wordEnd] != '-') ++wordEnd;
      if (wordEnd < length && text[wordEnd] == '-') {
        wordInk = ++wordEnd;
      } else {
        wordInk = wordEnd;
        while (wordEnd < length && text[wordEnd] == ' ') ++wordEnd;
      }
    }
    const int32_t end = wordEnd, ink = wordInk;
    // A long word is probed by its start first: measuring the whole rest
    // again on every line it is cut into would take quadratic time.
    const int32_t probe = ink - p > kProbeBytes ? kProbeBytes : ink - p;
    double inkWidth = probe > 0 ? MeasureSpan(&user, text + p, probe) : 0;
    int32_t measured = probe;
    if (probe < ink - p && (line->availWidth < 0 || inkWidth <= line->availWidth)) {
      inkWidth = MeasureSpan(&user, text + p, ink - p);
      measured = ink - p;
    }
    // Words fit by their widths on the breaking grid, and stand at their own.
    const double inkExcess = measured > 0 ? GridExcessSpan(&user, text + p, measured) : 0;
    const double inkFit = inkWidth + inkExcess;
    double full = inkWidth, fullExcess = inkExcess;
    if (end - ink == 1) {
      // Most words end in one space, of the run's one font: measured once.
      if (oneSpace < 0) {
        oneSpace = MeasureSpan(&user, text + ink, 1);
        oneSpaceExcess = GridExcessSpan(&user, text + ink, 1);
      }
      full += oneSpace;
      fullExcess += oneSpaceExcess;
    } else if (end > ink) {
      double spaces = MeasureSpan(&user, text + ink, end - ink);
      double spacesExcess = GridExcessSpan(&user, text + ink, end - ink);
      if (d->widthBalance && d->eastAsianLayout) {
        if (balance < 0) balance = SpaceBalanceFactor(d, user, run);
        spaces *= balance;
        spacesExcess *= balance;
      }
      full += spaces;
      fullExcess += spacesExcess;
    }
    const bool bounded = line->availWidth >= 0;
    // The grid's excess counts beside other words only: not for the rest of
    // a word the line holds alone (continued from the run before, with no
    // break on the line), which is cut by its exact width like one whole.
    const auto holdsOneWord = [&](const DocxTextLine* l) {
      return l->pieces && p == 0 && !l->endsAtBreak && !l->breakAfter && !l->wrapShifted;
    };
    // A word goes to a new line when it passes the line's end or cannot
    // stand beside the page's wrap areas.
    bool overflowOpened = false;
    int32_t eastAsianCut = -1;
    double eastAsianFitted = 0;
    for (int32_t round = 0; round < kMaxWrapMoves; ++round) {
      const bool blocked = !run->vanish && WrapPlace(d, para, line, inkWidth, 0) == 1;
      const double fit = holdsOneWord(line) ? inkWidth : line->gridExcess + inkFit;
      const bool overflow = bounded && line->usedWidth + fit > line->availWidth;
      if (!(blocked || overflow) || !line->pieces) break;
      // East Asian text breaks between its characters: the word fills the
      // line up to the last one that fits, when that one is East Asian.
      if (!blocked && !run->vanish && HoldsEastAsian(text, length, &eastAsian)) {
        const double room = line->availWidth - line->usedWidth - line->gridExcess;
        double fitted = 0;
        int32_t cut = room > 0 ? DocxText_FitIndex(text, p, ink, room, MeasureSpan, &user, &fitted) : p;
        if (cut > p && cut < ink && fitted <= room) cut = SettleCut(text, p, ink, cut, room, &user, &fitted);
        if (cut > p && cut < ink && fitted <= room && EndsEastAsian(text, p, cut)) {
          eastAsianCut = cut;
          eastAsianFitted = fitted;
          break;
        }
      }
      // Passing the line's end opens one line: a word that still does not fit
      // there (its start moved along with it) is cut below, not moved again.
      if (!blocked && overflowOpened) break;
      overflowOpened = overflowOpened || !blocked;
      DropPendingTab(line);
      DocxTextLine* next = NewLine(&layout, AvailableWidth(d, para, false));
      if (!next) return VK_ERR_NO_MEMORY;
      // A word continued from the run before goes down with its start, unless
      // its start is all the line holds (moving it would leave the line empty).
      const bool carried = p == 0 && !line->endsAtBreak && line->breakAfter;
      if (carried) MovePieces(line, next);
      if (!next->pieces) next->usedWidth = next->gridExcess = 0;
      if (line == first && !firstTook) SetHeights(first, before);
      if (carried) CarryHeight(d, line, next);
      line = next;
      RaiseHeight(d, line, run);
    }
    // Beside other text a word fits by the breaking grid, as it did above; a
    // word alone on its line is cut by its exact width, so one the grid alone
    // makes longer than the line stays whole.
    const bool oneWord = holdsOneWord(line);
    const bool alone = (!line->pieces && !line->wrapShifted) || oneWord;
    const double need = alone ? inkWidth : inkFit;
    const double taken = alone ? line->usedWidth : line->usedWidth + line->gridExcess;
    if (bounded && taken + need > line->availWidth && (!alone || oneWord || need > line->availWidth)) {
      const double room = line->availWidth - taken;
      // Longer than a line: cut at the last whole character that fits. One
      // that fits by its exact width after all (the grid's excess alone
      // passes the end) stays whole, with its spaces and its excess.
      double fitted = eastAsianFitted;
      int32_t cut = eastAsianCut > p ? eastAsianCut
                    : need > room ? DocxText_FitIndex(text, p, ink, room, MeasureSpan, &user, &fitted)
                                  : ink;
      // East Asian text cut alone on its line keeps marks and punctuation
      // with their characters too, unless that would leave the line empty.
      if (cut != eastAsianCut && cut > p && cut < ink && HoldsEastAsian(text, length, &eastAsian)) {
        double settledWidth = 0;
        const int32_t settled = SettleCut(text, p, ink, cut, room, &user, &settledWidth);
        if (settled > p) {
          cut = settled;
          fitted = settledWidth;
        }
      }
      if (cut < ink) {
        firstTook = firstTook || line == first;
        const int status = AddPiece(line, run, text + p, cut - p, fitted, link);
        if (status != VK_SUCCESS) return status;
        line->lastPiece->formShade = formShade;
        line->endsAtBreak = 1;
        p = cut;
        if (p < length) {
          line = NewLine(&layout, AvailableWidth(d, para, false));
          if (!line) return VK_ERR_NO_MEMORY;
          RaiseHeight(d, line, run);
        }
        const int callback = DocxCallStatusCallback(d->status);
        if (callback != VK_SUCCESS) return callback;
        continue;
      }
    }
    if (run->vanish) full = fullExcess = 0;
    firstTook = firstTook || line == first;
    const int status = AddPiece(line, run, text + p, end - p, full, link);
    if (status != VK_SUCCESS) return status;
    line->lastPiece->gridExcess = fullExcess;
    line->gridExcess += fullExcess;
    line->lastPiece->formShade = formShade;
    line->lastPiece->trailingWidth = full > inkWidth ? full - inkWidth : 0;
    line->endsAtBreak = IsBreakByte(text[end - 1]);
    p = end;
  }
  return VK_SUCCESS;
}

// The face East Asian characters take: the run's w:eastAsia one, but the
// ASCII face where it is still the default and the ASCII and hAnsi faces
// agree (the font description's rule), or where it is empty.
const char* EastAsianFace(const DocxRunProps* run) { return DocxEastAsianFaceOf(run); }

// Text of the complex scripts in a run that is not marked complex script
// takes the run's complex-script face, size, bold and italic, and East
// Asian text the run's East Asian face, as Word and LibreOffice choose the
// face by the characters' script.
int LayOutScripts(DocxDocument* d, DocxRunProps* run, const char* text, int32_t length, const char* link) {
  if (run->complexScript || run->rightToLeft) return LayOutWords(d, run, text, length, link);
  const char* eastAsianFace = EastAsianFace(run);
  const bool ownEastAsianFace = std::strcmp(eastAsianFace, run->fontAscii) != 0;
  int32_t script = -1;
  if (DocxText_ScriptStretch(text, length, ownEastAsianFace, &script) == length && script != 1 && script != 2)
    return LayOutWords(d, run, text, length, link);
  // [0] complex script, [1] East Asian.
  auto* scripted = static_cast<DocxRunProps*>(V_LocalAlloc(2, sizeof(DocxRunProps), VK_SRC));
  if (!scripted) return VK_ERR_NO_MEMORY;
  std::memcpy(&scripted[0], run, sizeof *scripted);
  scripted[0].complexScript = 1;
  std::memcpy(&scripted[1], run, sizeof *scripted);
  std::memcpy(scripted[1].fontAscii, eastAsianFace, sizeof scripted[1].fontAscii);
  // Under a document grid the lines keep the ASCII face's height (the font
  // metrics of a run are its ASCII face's): the East Asian face's taller
  // lines would take two grid rows where LibreOffice's take one.
  if (OnDocumentGrid(d) && d->currentSection->gridType != 0)
    std::memcpy(scripted[1].heightFace, run->heightFace[0] ? run->heightFace : run->fontAscii,
                sizeof scripted[1].heightFace);
  int status = VK_SUCCESS;
  for (int32_t at = 0; at < length && status == VK_SUCCESS;) {
    const int32_t n = DocxText_ScriptStretch(text + at, length - at, ownEastAsianFace, &script);
    status = LayOutWords(d, script == 1 ? &scripted[0] : script == 2 ? &scripted[1] : run, text + at, n, link);
    at += n;
  }
  V_LocalFree(scripted, VK_SRC);
  return status;
}

int AddRunText(void*, DocxDocument* d, DocxFlowContext* flow, DocxRunProps* run, const char* text, int32_t length,
               int32_t startOffset, int32_t) {
  if (!d || !run || !text || length <= 0 || startOffset >= length) return VK_SUCCESS;
  if (startOffset < 0) startOffset = 0;
  text += startOffset;
  length -= startOffset;
  const char* link = flow && DocxText_LinkTarget(flow->hyperlinkKind, flow->hyperlinkTarget) ? flow->hyperlinkTarget
                                                                                            : nullptr;
  // Line ends are blanks on the page wherever the text comes from: a field's
  // result or a footnote's mark may hold one that no text element blanked.
  if (run->caps || DocxText_HasLineEnds(text, length)) {
    char* copy = run->caps ? CapsCopy(text, length) : DocxText_TerminatedCopy(text, length);
    if (!copy) return VK_ERR_NO_MEMORY;
    DocxText_BlankLineEnds(copy, length);
    const int status = LayOutScripts(d, run, copy, length, link);
    V_LocalFree(copy, VK_SRC);
    return status;
  }
  return LayOutScripts(d, run, text, length, link);
}

int FlushPendingText(void*, DocxDocument* d, DocxFlowContext*) {
  // Text is laid out as it comes; nothing waits.
  if (d && d->pendingText) {
    V_LocalFree(d->pendingText, VK_SRC);
    d->pendingText = nullptr;
  }
  return VK_SUCCESS;
}

// A manual line break: the next text starts a line of its own.
int AppendLine(void*, DocxDocument* d, int32_t, void*, DocxRunProps* run, int32_t, double) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  DocxParaLayout& layout = d->para;
  if (!layout.tail) {
    if (!NewLine(&layout, AvailableWidth(d, d->currentPara, true))) return VK_ERR_NO_MEMORY;
    if (run) RaiseHeight(d, layout.tail, run);
  }
  layout.tail->manualBreak = 1;
  ResolveTab(d, layout.tail);
  DocxTextLine* line = NewLine(&layout, AvailableWidth(d, d->currentPara, false));
  if (!line) return VK_ERR_NO_MEMORY;
  if (run) RaiseHeight(d, line, run);
  line->heightPending = 1;
  line->endsAtBreak = 1;
  line->clearKind = d->breakClear;
  return VK_SUCCESS;
}

// A page or column break inside the paragraph: the line ends, and the page
// or column after it.
int EndLineAtBreak(DocxDocument* d, bool column) {
  DocxParaLayout& layout = d->para;
  if (!layout.tail) {
    if (!NewLine(&layout, AvailableWidth(d, d->currentPara, true))) return VK_ERR_NO_MEMORY;
    RaiseHeight(d, layout.tail, d->currentRun);
  }
  (column ? layout.tail->columnBreakAfter : layout.tail->pageBreakAfter) = 1;
  layout.tail->manualBreak = 1;
  ResolveTab(d, layout.tail);
  if (!column) ResolveTab(d, layout.tail);
  DocxTextLine* line = NewLine(&layout, AvailableWidth(d, d->currentPara, false));
  if (!line) return VK_ERR_NO_MEMORY;
  RaiseHeight(d, line, d->currentRun);
  line->endsAtBreak = 1;
  return VK_SUCCESS;
}

int PageBreak(void*, DocxDocument* d) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  const int status = EndLineAtBreak(d, false);
  if (status == VK_SUCCESS) d->para.pageBreakInText = 1;
  return status;
}

// A tab while lines are broken: the line continues at the next stop.
// Width of the text after a decimal tab up to its first non-digit after a
// digit; the whole width when there is none.
double DecimalPartWidth(DocxDocument* d, DocxTextLine* line, const DocxLineTab& tab) {
  bool digit = false;
  for (DocxTextPiece* p = tab.before ? tab.before->next : line->pieces; p; p = p->next)
    for (int32_t i = 0; i < p->length; ++i) {
      const bool isDigit = p->text[i] >= '0' && p->text[i] <= '9';
      if (isDigit) digit = true;
      if (digit && !isDigit) {
        DocxRunMeasure m;
        InitRunMeasure(&m, d, &p->run);
        return p->x - tab.start + (i > 0 ? MeasureSpan(&m, p->text, i) : 0);
      }
    }
  return line->usedWidth - tab.start;
}

// Aligns the text after the line's pending tab at its stop.
void ResolveTab(DocxDocument* d, DocxTextLine* line) {
  if (line->pendingTab <= 0) return;
  DocxLineTab& tab = line->tabs[line->pendingTab - 1];
  line->pendingTab = 0;
  const double width = line->usedWidth - tab.start;
  const double decimal = tab.kind == 3 ? DecimalPartWidth(d, line, tab) : width;
  const double shift = DocxText_TabAlignShift(tab.kind, tab.stop - tab.start, width, decimal);
  for (DocxTextPiece* p = tab.before ? tab.before->next : line->pieces; p; p = p->next) p->x += shift;
  line->usedWidth += shift;
  tab.textStart = tab.start + shift;
}

// Text that no longer fits after a pending tab flows on from the tab's start.
void DropPendingTab(DocxTextLine* line) {
  if (line->pendingTab > 0) line->tabs[line->pendingTab - 1].textStart = line->tabs[line->pendingTab - 1].start;
  line->pendingTab = 0;
}

int32_t TabKindOf(const DocxParaProps* para, double stop, int32_t isDefault) {
  if (isDefault) return 0;
  const int32_t count = para->tabCount < 0 ? 0 : para->tabCount > kDocxMaxTabStops ? kDocxMaxTabStops : para->tabCount;
  for (int32_t i = 0; i < count; ++i) {
    const DocxTabStop& tab = para->tabStops[i];
    if (tab.fromListLevel || std::fabs(tab.position - stop) > 1e-9) continue;
    switch (tab.kind) {
      case 2: return 2;
      case 3:
      case 4: return 1;
      case 5: return 3;
      default: return 0;
    }
  }
  return 0;  // the hanging or first-line indent as a stop
}

// A tab while lines are broken: the line continues at the next stop; text
// after a right, centre or decimal stop is aligned once it is complete.
double NextTabStop(void*, DocxDocument* d, DocxParaProps* para, int32_t* kind, int32_t* defaultUsed, double,
                   double x) {
  if (!d || !para) return x;
  DocxParaLayout& layout = d->para;
  if (!layout.tail) {
    if (!NewLine(&layout, AvailableWidth(d, para, true))) return x;
    RaiseHeight(d, layout.tail, d->currentRun);
  }
  DocxTextLine* line = layout.tail;
  ResolveTab(d, line);
  const double start = line->lineNumber == 1 ? DocxText_FirstLineStart(para, para->indentLeft) : para->indentLeft;
  int32_t leader = 0, isDefault = 0;
  const double stop = DocxText_NextStop(para, d->defaultTab, d->noTabHangingIndent, start, line->usedWidth, &leader,
                                        &isDefault);
  if (kind) *kind = leader;
  if (defaultUsed) *defaultUsed = isDefault;
  const double at = stop - start;
  const int32_t alignment = at > line->usedWidth ? TabKindOf(para, stop, isDefault) : 0;
  if (!line->tabs)
    line->tabs = static_cast<DocxLineTab*>(V_LocalAllocInit(kDocxLineTabs, sizeof(DocxLineTab), VK_SRC));
  if (line->tabs && line->tabCount < kDocxLineTabs) {
    DocxLineTab& tab = line->tabs[line->tabCount++];
    tab.start = line->usedWidth;
    tab.stop = at > line->usedWidth ? at : line->usedWidth;
    tab.textStart = tab.stop;
    tab.kind = alignment;
    tab.leader = leader;
    tab.before = line->lastPiece;
    RecordTabRun(&tab, d->currentRun);
    if (alignment != 0) {
      tab.textStart = tab.start;
      line->pendingTab = line->tabCount;
    }
  }
  // The excess counts from where the text stands: reset only where the line
  // jumps to the stop (text before a pending stop keeps counting).
  if ((alignment == 0 || line->pendingTab == 0) && at > line->usedWidth) {
    line->usedWidth = at;
    line->gridExcess = 0;
  }
  // The text after a tab may start the next line.
  line->endsAtBreak = 1;
  MarkBreak(line, line->lastPiece);
  line->firstJustified = line->lastPiece;
  return x;
}
int ApplyTab(void*, DocxDocument*, DocxFlowContext*) { return VK_SUCCESS; }
int Metrics(void*, DocxDocument* d, DocxRunProps* run, int32_t size, DrawTextMetrics* out) {
  return d && d->GetFontMetrics(run, size, out) ? VK_SUCCESS : VK_ERR_NOT_AVAILABLE;
}
int DocumentNothing(void*, DocxDocument*) { return VK_SUCCESS; }
// Mode 1 is a column break met while the runs are read: the line ends, and
// pagination moves to the next column after it (the reader's count is undone).
int ColumnBreakLine(void*, DocxDocument* d, int32_t mode) {
  if (mode != 1 || !d) return VK_SUCCESS;
  if (d->currentColumn > 1) --d->currentColumn;
  d->columnBreak[0] = d->columnBreak[1] = 0;
  return EndLineAtBreak(d, true);
}
int CollectNothing(void*, DocxDocument*, int32_t, int32_t) { return VK_SUCCESS; }
// Inserted text: the same walk of the runs as the builder road's.
int RunsOf(void* user, DocxDocument* d, DocxNode node, DocxFlowContext* flow) {
  return DocxBody_DrawNothingCalls()->LayoutRunsOf(user, d, node, flow);
}

const DocxBodyCalls kTextCalls = {nullptr,     AddRunText,     FlushPendingText, AppendLine, NextTabStop,
                                  ApplyTab,    Metrics,        PageBreak,        ColumnBreakLine, CollectNothing,
                                  RunsOf,      DocxDrawing_ParseDrawing, DocxVml_ParseShapes,
                                  DocxVml_ParseShape};

// Line height under w:spacing's line rule.
}  // namespace docx_text_detail


int DocxText_AddInlineObject(DocxDocument* d, const DocxDrawingObject* object, double width, double height,
                             double left, double bottom) {
  using namespace docx_text_detail;
  if (!d || !object || !d->currentPara) return VK_ERR_INVALID_PARAMETER;
  DocxParaLayout& layout = d->para;
  DocxTextLine* line = layout.tail;
  if (!line) {
    if (!(line = NewLine(&layout, AvailableWidth(d, d->currentPara, true)))) return VK_ERR_NO_MEMORY;
    RaiseHeight(d, line, d->currentRun);
  }
  DocxRunProps* run = d->currentRun;
  const bool hidden = run && run->vanish;
  // An inline object avoids the page's wrap areas as a word does.
  const bool blocked = !hidden && WrapPlace(d, d->currentPara, line, width, height) == 1;
  if (!hidden && line->pieces &&
      ((line->availWidth >= 0 && line->usedWidth + width > line->availWidth) || blocked)) {
    if (!(line = NewLine(&layout, AvailableWidth(d, d->currentPara, false)))) return VK_ERR_NO_MEMORY;
    RaiseHeight(d, line, run);
    WrapPlace(d, d->currentPara, line, width, height);
  }
  auto* piece = static_cast<DocxTextPiece*>(V_LocalAllocInit(1, sizeof(DocxTextPiece), VK_SRC));
  if (!piece) return VK_ERR_NO_MEMORY;
  piece->text = static_cast<char*>(V_LocalAllocInit(1, 1, VK_SRC));
  piece->object = static_cast<DocxDrawingObject*>(V_LocalAlloc(1, sizeof(DocxDrawingObject), VK_SRC));
  if (!piece->text || !piece->object) {
    V_LocalFree(piece->text, VK_SRC);
    V_LocalFree(piece->object, VK_SRC);
    V_LocalFree(piece, VK_SRC);
    return VK_ERR_NO_MEMORY;
  }
  std::memcpy(piece->object, object, sizeof *object);
  if (run) std::memcpy(&piece->run, run, sizeof *run);
  piece->objectLeft = left;
  piece->objectBottom = bottom;
  piece->width = hidden ? 0 : width;
  AppendPiece(line, piece);
  if (!hidden && height > line->objectHeight) line->objectHeight = height;
  MarkBreak(line, piece);
  line->endsAtBreak = 1;
  return VK_SUCCESS;
}

const DocxBodyCalls* DocxText_Calls() { return &docx_text_detail::kTextCalls; }

DocxTextLabelMark DocxText_MarkLabel(const DocxDocument* d) {
  DocxTextLabelMark mark{nullptr, nullptr, 0};
  if (!d || !d->para.tail) return mark;
  mark.line = d->para.tail;
  mark.lastPiece = d->para.tail->lastPiece;
  mark.usedWidth = d->para.tail->usedWidth;
  return mark;
}

double DocxText_EndLabelAtMark(DocxDocument* d, const DocxTextLabelMark& mark) {
  if (!d || !d->para.tail) return 0;
  DocxTextLine* line = d->para.tail;
  // A label opening the paragraph's first line starts at 0; one broken
  // onto a line of its own (too wide for the line) stays where it is.
  if (mark.line && mark.line != line) return 0;
  if (!mark.line && (line->prevLine || line->tabCount > 0)) return 0;
  const double from = mark.line ? mark.usedWidth : 0;
  const double width = line->usedWidth - from;
  if (!(width > 0)) return 0;
  DocxTextPiece* first = mark.lastPiece ? static_cast<const DocxTextPiece*>(mark.lastPiece)->next : line->pieces;
  double excess = 0;
  for (DocxTextPiece* p = first; p; p = p->next) {
    p->x -= width;
    excess += p->gridExcess;
  }
  line->usedWidth = from;
  line->gridExcess -= excess;
  return width;
}

int DocxText_OpenLabelLine(DocxDocument* d, DocxRunProps* label) {
  using namespace docx_text_detail;
  if (!d || !label || !d->currentPara) return VK_ERR_INVALID_PARAMETER;
  DocxParaLayout& layout = d->para;
  if (layout.tail) return VK_SUCCESS;
  DocxTextLine* line = NewLine(&layout, AvailableWidth(d, d->currentPara, true));
  if (!line) return VK_ERR_NO_MEMORY;
  RaiseHeight(d, line, label);
  // The measured mark's raise, below the ascent (the label draws nothing).
  const double raise = DocxText_MarkRaise(label->fontAscii);
  if (raise > 1 && std::isfinite(line->fontHeight)) line->fontHeight *= raise;
  return VK_SUCCESS;
}

double DocxText_MarkRaise(const char* face) {
  if (!face) return 1;
  if (DocxIsEastAsianFont(face)) return 1.3;
  return DocxIsMangalFont(face) ? 1.43 : 1;
}

double DocxText_FirstLineFontHeight(const DocxParaLayout* layout) {
  return layout && layout->head ? layout->head->fontHeight : 0;
}

double DocxText_MarkHeight(DocxDocument* d, DocxRunProps* run) {
  if (!d || !run || !d->measureEngine) return 0;
  DrawFontDesc desc;
  const int32_t pixelSize = run->pixelSize;
  // Measured larger, so that the engine's whole pixels do not round it.
  DocxDocument::MakeFontDesc(&desc, d, run, nullptr, 0, 0, d->resolution * docx_text_detail::kMetricsScale, 0, 0);
  run->pixelSize = pixelSize;
  DrawTextSize size{};
  if (DocxMeasure_Text(d, "\r", 1, &desc, &size) != 1) return 0;
  const double height = size.height / docx_text_detail::kMetricsScale * DocxText_MarkRaise(run->fontAscii);
  return std::isfinite(height) && height > 0 && height < 1e6 ? height : 0;
}

double DocxText_WrapParagraphTop(DocxDocument* d) {
  if (!d) return 0;
  if (!d->currentPara || d->para.wrapMode == 0) return d->y;
  return docx_text_detail::WrapParagraphTop(d, d->currentPara);
}

int32_t DocxText_LineGoesToLaterPage(DocxDocument* d) {
  using namespace docx_text_detail;
  if (!d || !d->paginating || d->rendering || d->partKind != 0 || d->inTableCell || d->nestedLayout ||
      d->marginalMode || d->para.wrapMode == 0 || !(d->bodyBottom > 0))
    return 0;
  const DocxParaProps* para = d->currentPara;
  const DocxSectionProps* section = d->currentSection;
  const DocxTextLine* line = d->para.tail;
  if (!para || para->frame.active || (section && section->columnCount > 1) || !line || line->lineNumber <= 1)
    return 0;
  // The tops as the placement will find them, without the line breaker's
  // caches; from the line last asked about when it is still in the list.
  const DocxTextLine* from = line;
  while (from != d->para.lateTopLine && from->prevLine) from = from->prevLine;
  const bool cached = from == d->para.lateTopLine && from;
  double top = cached ? d->para.lateTop : d->para.wrapMode == 2 ? d->para.wrapTop : PredictParagraphTop(d, para);
  if (!cached) from = d->para.head;
  for (const DocxTextLine* l = from; l && l != line; l = l->nextLine) {
    if (l->pageBreakAfter) return line->lineNumber;  // a page break in the text before it
    top += l->moveDistance + PredictedHeight(d, para, l);
  }
  d->para.lateTopLine = line;
  d->para.lateTop = top;
  top += line->moveDistance;
  const double bottom = d->headerBlockHeight + d->bodyBottom;
  return DocxText_LineFits(top, PredictedHeight(d, para, line), 0, bottom) ? 0 : line->lineNumber;
}

double DocxText_SnapToGrid(double height, int32_t gridType, int32_t linePitch, int32_t lineRule, double resolution) {
  if (gridType == 0 || lineRule == kDocxExactLineRule || linePitch <= 0 || !(height > 0)) return height;
  const double pitch = linePitch / 1440.0 * resolution;
  const double steps = std::ceil(height / pitch - 1e-9);
  // Bounded: a hostile height stays what it was rather than a grid of steps.
  return steps > 0 && steps < 1e6 ? steps * pitch : height;
}

double DocxText_GridTextLead(double textHeight, double lineHeight, int32_t gridType, int32_t linePitch,
                             int32_t lineRule, double resolution) {
  if (gridType == 0 || lineRule != 0 || linePitch <= 0 || !(textHeight > 0) || !(lineHeight > 0)) return 0;
  if (!(textHeight < 1e6) || !(lineHeight < 1e6)) return 0;
  return LineGrid_TextLead(textHeight, lineHeight,
                           DocxText_SnapToGrid(textHeight, gridType, linePitch, lineRule, resolution));
}

int32_t DocxText_LineFits(double y, double height, double noteRoom, double bottom) {
  // Lines and spacing are whole twips, as LibreOffice keeps them, and it
  // moves a line that passes the foot by one (roman.docx of the sixth mixed
  // set, page 4): a twentieth of a pixel absorbs only the sums' rounding.
  return y + height + (noteRoom > 0 ? noteRoom : 0) > bottom + 0.05 ? 0 : 1;
}

int DocxText_AddFootnoteRoom(DocxDocument* d, double height) {
  if (!d || !(height >= 0) || height > 1e7) return VK_ERR_INVALID_PARAMETER;
  DocxParaLayout& layout = d->para;
  if (!layout.tail) {
    if (!docx_text_detail::NewLine(&layout, docx_text_detail::AvailableWidth(d, d->currentPara, true)))
      return VK_ERR_NO_MEMORY;
    docx_text_detail::RaiseHeight(d, layout.tail, d->currentRun);
  }
  layout.tail->noteHeight += height;
  // The note just measured left its trailing spacing in the document.
  if (height > 0) layout.tail->noteTrailing = DocxFlow_MeasuredTrailing(d, height);
  return VK_SUCCESS;
}

int32_t DocxText_KeepChainMoves(int32_t chainOpen, int32_t chainPage, int32_t page, double chainY, double pageTop) {
  // A chain that starts at the page's top already would move without end.
  return chainOpen && chainPage == page && chainY > pageTop + 0.5 ? 1 : 0;
}

double DocxText_PositionalStop(int32_t alignment, int32_t base, double area, double indentLeft, double indentRight,
                               double origin) {
  double left = 0, right = area > 0 ? area : 0;
  if (base == 1) {
    left = indentLeft;
    right -= indentRight;
  }
  if (right < left) right = left;
  const double stop = alignment == 1 ? (left + right) * 0.5 : alignment == 2 ? right : left;
  const double at = stop - origin;
  return std::isfinite(at) ? at : 0;
}

int DocxText_PositionalTab(DocxDocument* d, int32_t alignment, int32_t leader, int32_t base) {
  using namespace docx_text_detail;
  if (!d || !d->currentPara) return VK_ERR_INVALID_PARAMETER;
  DocxParaProps* para = d->currentPara;
  DocxParaLayout& layout = d->para;
  if (!layout.tail) {
    if (!NewLine(&layout, AvailableWidth(d, para, true))) return VK_ERR_NO_MEMORY;
    if (d->currentRun) RaiseHeight(d, layout.tail, d->currentRun);
  }
  DocxTextLine* line = layout.tail;
  ResolveTab(d, line);
  const double origin = line->lineNumber == 1 ? DocxText_FirstLineStart(para, para->indentLeft) : para->indentLeft;
  const double area = DocxFlow_LineAreaWidth(d, line->lineNumber, layout.areaWidth);
  const double at = DocxText_PositionalStop(alignment, base, area, para->indentLeft, para->indentRight, origin);
  // Alignment codes as the line's tabs keep them: 1 right, 2 centre.
  const int32_t kind = at > line->usedWidth ? (alignment == 1 ? 2 : alignment == 2 ? 1 : 0) : 0;
  static const int32_t kLeaders[] = {0, 1, 2, 3, 5};  // none, dot, hyphen, underscore, middle dot
  if (!line->tabs) line->tabs = static_cast<DocxLineTab*>(V_LocalAllocInit(kDocxLineTabs, sizeof(DocxLineTab), VK_SRC));
  if (!line->tabs) return VK_ERR_NO_MEMORY;
  if (line->tabCount < kDocxLineTabs) {
    DocxLineTab& tab = line->tabs[line->tabCount++];
    tab.start = line->usedWidth;
    tab.stop = at > line->usedWidth ? at : line->usedWidth;
    tab.textStart = kind != 0 ? tab.start : tab.stop;
    tab.kind = kind;
    tab.leader = leader >= 0 && leader <= 4 ? kLeaders[leader] : 0;
    tab.before = line->lastPiece;
    RecordTabRun(&tab, d->currentRun);
    if (kind != 0) line->pendingTab = line->tabCount;
  }
  if (kind == 0 && at > line->usedWidth) {
    line->usedWidth = at;
    line->gridExcess = 0;
  }
  line->positional = 1;
  line->endsAtBreak = 1;
  MarkBreak(line, line->lastPiece);
  line->firstJustified = line->lastPiece;
  return VK_SUCCESS;
}

double DocxText_TabAlignShift(int32_t kind, double room, double width, double beforeDecimal) {
  double shift = 0;
  switch (kind) {
    case 1: shift = room - width; break;
    case 2: shift = room - width * 0.5; break;
    case 3: shift = room - beforeDecimal; break;
    default: break;
  }
  return shift > 0 ? shift : 0;
}

int32_t DocxText_LeaderCount(double gap, double characterWidth) {
  // A leader character that measures nothing would never advance.
  if (!(characterWidth > 0) || !(gap > 0)) return 0;
  const double count = std::floor(gap / characterWidth);
  return count > kDocxMaxLeaderCharacters ? kDocxMaxLeaderCharacters : static_cast<int32_t>(count);
}

uint32_t DocxText_AutoTextColour(uint32_t background) {
  double hue = 0, saturation = 0, luminance = 0;
  DmlColor_RgbToHsl(background, &hue, &saturation, &luminance);
  return luminance < 30 ? 0xFFFFFFFFu : 0xFF000000u;
}

int32_t DocxText_FitIndex(const char* text, int32_t start, int32_t end, double limit, DocxTextWidthFn width,
                          void* user, double* fitted) {
  double sum = 0;
  int32_t at = start;
  while (at < end) {
    const int32_t step = DocxUtf8CharLength(text + at, end - at);
    const double w = width(user, text + at, step);
    if (at > start && sum + w > limit) break;
    sum += w;
    at += step;
    if (sum > limit) break;  // the first character alone is wider: taken whole
  }
  if (fitted) *fitted = sum;
  return at;
}

double DocxText_NextStop(const DocxParaProps* para, double defaultTab, int32_t noHangingStop, double start, double x,
                         int32_t* leader, int32_t* isDefault) {
  const double t = start + x;
  const double hanging = para->firstLineKind == 2 ? para->indentHanging : 0;
  if (leader) *leader = 0;
  if (isDefault) *isDefault = 0;
  const int32_t count = para->tabCount < 0 ? 0 : para->tabCount > kDocxMaxTabStops ? kDocxMaxTabStops : para->tabCount;
  // Compared at 1e-5: a stop a rounding error beyond x is not beyond it.
  const int64_t at = static_cast<int64_t>(t * 100000);
  for (int32_t i = 0; i < count; ++i) {
    const DocxTabStop& tab = para->tabStops[i];
    if (tab.fromListLevel || tab.kind == 7) continue;
    if (static_cast<int64_t>(tab.position * 100000) <= at) continue;
    if (leader) *leader = tab.fill;
    if (!noHangingStop && hanging > 0 && hanging + start < tab.position && x < hanging) return hanging + start;
    const double first = para->firstLineKind == 1 ? para->indentFirstLine : 0;
    if (first != 0 && t < first && first < tab.position) return first + start;
    return tab.position;
  }
  if (isDefault) *isDefault = 1;
  double result;
  if (!(defaultTab > 0) || t < 0) {
    result = t;
  } else {
    const double product = std::ceil((t + 1) / defaultTab) * defaultTab;
    result = product > 0 ? product + 0.1 : defaultTab;
  }
  if (!noHangingStop && hanging > 0) {
    if (result > hanging && x < hanging) return hanging + start;
    if (hanging > t) return hanging;
  }
  return result;
}

int32_t DocxText_WidowBreak(int32_t lineNumber, int32_t lineCount, int32_t firstOnPage) {
  int32_t at = lineNumber;
  // No single last line on the next page: one more line goes down with it.
  if (lineCount - at + 1 == 1 && at > 1) --at;
  // No single first line at the page end: the paragraph moves whole, unless
  // it started on this page's top already.
  const int32_t from = firstOnPage > 0 ? firstOnPage : 1;
  if (at - from == 1) at = from;
  if (at <= from && firstOnPage > 0) return lineNumber;  // nothing to gain: break where it overflows
  return at;
}

double DocxText_SpacingGap(double previousAfter, double before, int32_t sumBoth) {
  if (previousAfter < 0) previousAfter = 0;
  if (before < 0) before = 0;
  if (sumBoth) return before;
  return before > previousAfter ? before - previousAfter : 0;
}

void DocxText_FreeLines(DocxParaLayout* layout) {
  if (!layout) return;
  // Pieces first: a piece moved to a later line lives in an earlier line's blocks.
  for (DocxTextLine* line = layout->head; line; line = line->nextLine) {
    for (DocxTextPiece* p = line->pieces; p;) {
      DocxTextPiece* next = p->next;
      docx_text_detail::FreePiece(p);
      p = next;
    }
  }
  for (DocxTextLine* line = layout->head; line;) {
    DocxTextLine* next = line->nextLine;
    docx_text_detail::FreeLine(line);
    line = next;
  }
  layout->head = layout->tail = layout->drawLine = nullptr;
  layout->pageBreakInText = 0;
  layout->lineCount = 0;
  layout->wrapMode = 0;
  layout->lateTopLine = nullptr;
}
