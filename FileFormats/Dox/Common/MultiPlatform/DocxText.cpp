#include "DocxText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>
#include <strings.h>

#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxConv.h"
#include "DocxDrawingObject.h"
#include "DocxFlow.h"
#include "DocxNotes.h"
#include "DocxVmlRead.h"
#include "DocxLayout.h"
#include "DocxList.h"
#include "DocxParagraphBorders.h"
#include "DocxRead.h"
#include "DocxMath.h"
#include "DocxMeasureCache.h"
#include "DocxSection.h"
#include "DocxShading.h"
#include "DocxStyle.h"
#include "DocxStructs.h"
#include "DocxTableDivisions.h"
#include "DocxTableLayout.h"
#include "DocxTableSplit.h"
#include "DocxTool.h"
#include "DocxWrapArea.h"
#include "DocxXml.h"
#include "DmlShape.h"
#include "DrawObjects.h"
#include "DrawText.h"
#include "vkstatus.h"

// One stretch of same-format text on a line, x relative to the line start.
struct DocxTextPiece {
  DocxTextPiece* next;
  char* text;
  int32_t length;
  double x;
  double width;
  double trailingWidth;  // of the spaces that end the piece
  char* link;  // the hyperlink target handed to the text drawing, or null
  DocxRunProps run;
  DocxDrawingObject* object;  // an inline drawing: no text
  double objectLeft, objectBottom;
  DocxNode mathNode;  // an m:oMath placed here instead of text
  double mathX;       // display zones: the page x they are drawn at
  double mathAscent;
  int32_t mathDisplay;
  int32_t textsInline;  // piece, text and link live in a line's piece blocks
};

// Storage of a line's text pieces, freed with the lines: each block twice
// the last, so a line of many words costs a few allocations and a line of
// one piece no more than before.
struct DocxPieceBlock {
  DocxPieceBlock* next;
  size_t used;
  size_t capacity;
};

// A tab on a line: where it began, its stop, and where the text after it
// starts once aligned (x relative to the line start).
struct DocxLineTab {
  double start, stop, textStart;
  int32_t kind;    // 0 left, 1 right, 2 centre, 3 decimal
  int32_t leader;  // w:leader: 1 dot, 2 hyphen, 3 underscore, 4 heavy, 5 middle dot
  DocxTextPiece* before;  // the last piece before the tab, or null
};

constexpr int32_t kDocxLineTabs = 63;

struct DocxTextLine {
  DocxTextLine* nextLine;
  int32_t lineNumber;
  double usedWidth;
  double availWidth;
  double lineHeight;  // under the paragraph's line rule
  double ascent;
  double fontHeight;
  double leading;  // the tallest font's line gap, counted above its ascent
  int32_t endsAtBreak;  // the last piece ends in a space or hyphen
  int32_t pageBreakAfter;  // a w:br w:type="page" ends the line
  int32_t columnBreakAfter;  // a w:br w:type="column" ends the line
  int32_t manualBreak;     // a w:br ends the line: never justified
  double raised, lowered;  // extents of text moved by w:position
  DocxTextPiece* firstJustified;  // the last piece before the line's last tab
  DocxLineTab* tabs;  // kDocxLineTabs records, made at the line's first tab
  int32_t tabCount;    // at most kDocxLineTabs; later tabs still move the text
  double noteHeight;   // room the footnotes referenced on the line take at the page's bottom
  int32_t pendingTab;  // 1 + the index of a right, centre or decimal tab whose text is not aligned yet
  DocxTextPiece* pieces;
  DocxTextPiece* lastPiece;
  DocxTextPiece* breakAfter;  // last piece ending at a break; null: none
  double objectHeight;  // the tallest inline drawing, standing on the baseline
  // Flowing round wrap areas: the line before, the predicted top of the
  // line (page y, before its move), how far it went below an area, whether
  // text was moved right of an area (with text before the gap: wrapGap),
  // and the room up to an area that ended the line (0: the whole width).
  DocxTextLine* prevLine;
  double top;
  int32_t topKnown;
  double moveDistance;
  int32_t movedDown;
  int32_t wrapShifted;
  int32_t wrapGap;
  double justifyWidth;
  DocxPieceBlock* pieceBlocks;  // the newest first
  int32_t clearKind;  // begun by a break with w:clear: starts below those areas
  int32_t positional;  // holds a w:ptab: its text stands where the tab put it
};

namespace docx_text_detail {

constexpr int kCancelled = -100;
constexpr int32_t kJustifyBoth = 5;

void ResolveTab(DocxDocument* d, DocxTextLine* line);
void DropPendingTab(DocxTextLine* line);
constexpr int32_t kProbeBytes = 1024;
// Bounds the memory of hostile input (an indent wider than the page puts
// one character on each line).
constexpr int32_t kMaxParagraphLines = 200000;

// An inline drawing taller than the text's ascent raises the line by the
// difference; the line rule's extra stays the text's. Under an auto rule
// the font's line gap stands above the ascent (as LibreOffice lays lines
// out), so a drawing grows the line only past ascent and gap.
double ObjectRaise(const DocxParaProps* para, const DocxTextLine* line) {
  if (para->lineRule == 1) return 0;
  const double top = line->ascent + (para->lineRule == 0 ? line->leading : 0);
  return line->objectHeight > top ? line->objectHeight - top : 0;
}

// How far the drawing puts the baseline below the text's ascent.
double ObjectLift(const DocxParaProps* para, const DocxTextLine* line) {
  if (para->lineRule != 0) return ObjectRaise(para, line);
  return line->objectHeight > line->ascent ? line->objectHeight - line->ascent : 0;
}

double Px(const DocxDocument* d, double halfPoints) { return halfPoints * 0.5 / 72.0 * d->resolution; }

DocxTextLine* NewLine(DocxParaLayout* layout, double avail) {
  if (layout->lineCount >= kMaxParagraphLines) return nullptr;
  auto* line = static_cast<DocxTextLine*>(V_LocalAllocInit(1, sizeof(DocxTextLine), VK_SRC));
  if (!line) return nullptr;
  line->availWidth = avail;
  line->lineNumber = layout->lineCount + 1;
  line->prevLine = layout->tail;
  if (layout->tail)
    layout->tail->nextLine = line;
  else
    layout->head = line;
  layout->tail = line;
  ++layout->lineCount;
  return line;
}

// A paragraph of the body with a w:framePr is laid out in its frame; a drop
// cap's letter stays in the text's flow.
bool Framed(const DocxDocument* d, const DocxParaProps* para) {
  return para && para->frame.active && !para->frame.dropCap && d->partKind == 0 && !d->inTableCell &&
         !d->marginalMode && !d->nestedLayout;
}

double AvailableWidth(const DocxDocument* d, const DocxParaProps* para, bool firstLine) {
  // A frame of given width holds its lines; one of automatic width grows to
  // its widest line, up to the column's width.
  if (Framed(d, para) && !para->frame.widthAbsent && para->frame.width > 0) return para->frame.width;
  // A line of a paragraph run on into a column of another width takes that column's.
  const double area = DocxFlow_LineAreaWidth(d, d->para.lineCount + 1, d->para.areaWidth);
  double width = area - (para->indentLeft + para->indentRight);
  // The first line is narrower by as much as it starts further right.
  if (firstLine) width -= DocxText_FirstLineStart(para, 0);
  return width > 0 ? width : 0;
}

// The engine's metrics are whole pixels: they are taken at 16 times the
// resolution so that line heights do not drift down a page.
constexpr double kMetricsScale = 16;

void RaiseHeight(DocxDocument* d, DocxTextLine* line, DocxRunProps* run) {
  DrawTextMetrics m;
  std::memset(&m, 0, sizeof m);
  DrawFontDesc desc;
  const int32_t pixelSize = run->pixelSize;
  DocxDocument::MakeFontDesc(&desc, d, run, nullptr, 0, 0, d->resolution * kMetricsScale, 0, 0);
  run->pixelSize = pixelSize;
  DocxMeasure_Metrics(d, &desc, &m);
  double height = m.height > 0 ? m.height / kMetricsScale : Px(d, run->size > 0 ? run->size : 20) * 1.15;
  const double ascent = m.ascent > 0 ? m.ascent / kMetricsScale : height * 0.8;
  const double gap = m.ascent > 0 && m.descent > 0 ? height - ascent - m.descent / kMetricsScale : 0;
  if (height > line->fontHeight) {
    line->fontHeight = height;
    line->ascent = ascent;
    line->leading = gap > 0 ? gap : 0;
  }
  // Text raised or lowered by w:position widens the line by what passes the
  // line's own ascent or descent (added when the line is finished).
  if (run->position != 0 && !run->vanish) {
    const double shift = std::floor(std::fabs(static_cast<double>(run->position / 2)) / 72.0 * d->resolution);
    if (run->position > 0 && ascent + shift > line->raised) line->raised = ascent + shift;
    if (run->position < 0 && height - ascent + shift > line->lowered) line->lowered = height - ascent + shift;
  }
}

// The raised and lowered extents join the line's height once, when the
// paragraph's lines are finished.
void ApplyShiftedExtents(DocxTextLine* line) {
  const double above = line->raised - line->ascent;
  const double below = line->lowered - (line->fontHeight - line->ascent);
  if (above > 0) {
    line->ascent += above;
    line->fontHeight += above;
  }
  if (below > 0) line->fontHeight += below;
  line->raised = line->lowered = 0;
}

// How a run's text measures and draws: its font (two thirds high for super-
// and subscript), small capitals, character spacing and horizontal scale.
struct DocxRunMeasure {
  DocxDocument* document;
  DrawFontDesc desc;
  DrawFontDesc small;  // lower case of small capitals, upper-cased 0.2 smaller
  int32_t smallCaps;
  double spacing;  // pixels after every character
  double scale;    // 1 unscaled
};

constexpr int64_t kMaxScale = 600;  // w:w's largest percentage

void InitRunMeasure(DocxRunMeasure* m, DocxDocument* d, DocxRunProps* run) {
  m->document = d;
  const int32_t pixelSize = run->pixelSize;
  DocxDocument::MakeFontDesc(&m->desc, d, run, nullptr, run->vertAlign == 1 || run->vertAlign == 2 ? 1 : 0, 0,
                             d->resolution, 0, 0);
  run->pixelSize = pixelSize;
  m->smallCaps = run->smallCaps && !run->caps;
  m->small = m->desc;
  if (m->smallCaps) {
    const int32_t halfPoints = static_cast<int32_t>(m->desc.height * 144.0 / d->resolution + 0.5);
    const double height = (halfPoints - static_cast<int32_t>(0.2 * halfPoints)) * 0.5 / 72.0 * d->resolution;
    m->small.height = height > 0 ? height : m->desc.height;
    m->small.logHeight = -static_cast<int32_t>(m->small.height + 0.5);
  }
  m->spacing = run->spacing / 1440.0 * d->resolution;
  m->scale = run->scale > 0 && run->scale != 100 && run->scale <= kMaxScale ? run->scale / 100.0 : 1.0;
}

bool IsLowerAscii(char c) { return c >= 'a' && c <= 'z'; }

// Calls out(user, stretch, length, desc) for every stretch of the text in
// one font: lower case of small capitals upper-cased in the smaller font.
template <class Out>
int ForEachCapsStretch(const DocxRunMeasure* m, const char* text, int32_t length, Out out) {
  if (!m->smallCaps) return out(text, length, &m->desc);
  char upper[256];
  for (int32_t i = 0; i < length;) {
    const bool lower = IsLowerAscii(text[i]);
    int32_t end = i;
    while (end < length && IsLowerAscii(text[end]) == lower && end - i < static_cast<int32_t>(sizeof upper)) ++end;
    int status;
    if (lower) {
      for (int32_t k = i; k < end; ++k) upper[k - i] = static_cast<char>(text[k] - 'a' + 'A');
      status = out(upper, end - i, &m->small);
    } else {
      status = out(text + i, end - i, &m->desc);
    }
    if (status != VK_SUCCESS) return status;
    i = end;
  }
  return VK_SUCCESS;
}

int32_t CharacterCount(const char* text, int32_t length) {
  int32_t count = 0;
  for (int32_t i = 0; i < length; i += DocxUtf8CharLength(text + i, length - i)) ++count;
  return count;
}

double MeasureSpan(void* user, const char* text, int32_t length) {
  auto* m = static_cast<DocxRunMeasure*>(user);
  double width = 0;
  ForEachCapsStretch(m, text, length, [&](const char* piece, int32_t n, const DrawFontDesc* desc) {
    DrawTextSize size{};
    DocxMeasure_Text(m->document, piece, n, desc, &size);
    if (size.width > 0) width += size.width;
    return VK_SUCCESS;
  });
  width = width * m->scale + (m->spacing != 0 ? m->spacing * CharacterCount(text, length) : 0);
  return width > 0 ? width : 0;
}

bool IsBreakByte(char c) { return c == ' ' || c == '-'; }

// Pieces after the line's last break move to a new line (a word split over
// runs goes down whole).
void MovePieces(DocxTextLine* from, DocxTextLine* to) {
  DocxTextPiece* first = from->breakAfter ? from->breakAfter->next : from->pieces;
  if (!first) return;
  const double shift = first->x;
  if (from->breakAfter) {
    from->breakAfter->next = nullptr;
    from->lastPiece = from->breakAfter;
  } else {
    from->pieces = from->lastPiece = nullptr;
  }
  from->usedWidth = shift;
  for (DocxTextPiece* p = first; p; p = p->next) {
    p->x -= shift;
    to->lastPiece = p;
    to->usedWidth = p->x + p->width;
  }
  to->pieces = first;
}

void FreePiece(DocxTextPiece* piece) {
  V_LocalFree(piece->object, VK_SRC);
  if (piece->textsInline) return;  // its line's blocks hold it
  V_LocalFree(piece->text, VK_SRC);
  V_LocalFree(piece->link, VK_SRC);
  V_LocalFree(piece, VK_SRC);
}

constexpr size_t kLargestPieceBlock = 64 * 1024;

// Room for size bytes in the line's newest block, or in a new one.
void* CarvePiece(DocxTextLine* line, size_t size) {
  constexpr size_t kAlign = alignof(DocxTextPiece);
  static_assert(sizeof(DocxPieceBlock) % kAlign == 0, "pieces follow the block header aligned");
  size = (size + kAlign - 1) / kAlign * kAlign;
  DocxPieceBlock* block = line->pieceBlocks;
  if (!block || block->capacity - block->used < size) {
    const size_t grown = block ? std::min(block->capacity * 2, kLargestPieceBlock) : 0;
    const size_t capacity = grown > size ? grown : size;
    auto* made = static_cast<DocxPieceBlock*>(V_LocalAlloc(sizeof(DocxPieceBlock) + capacity, 1, VK_SRC));
    if (!made) return nullptr;
    made->next = block;
    made->used = 0;
    made->capacity = capacity;
    line->pieceBlocks = block = made;
  }
  void* room = reinterpret_cast<char*>(block + 1) + block->used;
  block->used += size;
  return room;
}

void FreePieceBlocks(DocxTextLine* line) {
  for (DocxPieceBlock* block = line->pieceBlocks; block;) {
    DocxPieceBlock* next = block->next;
    V_LocalFree(block, VK_SRC);
    block = next;
  }
  line->pieceBlocks = nullptr;
}

// A line, its piece blocks and its tabs (its pieces freed before).
void FreeLine(DocxTextLine* line) {
  FreePieceBlocks(line);
  V_LocalFree(line->tabs, VK_SRC);
  V_LocalFree(line, VK_SRC);
}

// The piece joins the line's end, starting where the line's text ends.
void AppendPiece(DocxTextLine* line, DocxTextPiece* piece) {
  piece->x = line->usedWidth;
  if (line->lastPiece)
    line->lastPiece->next = piece;
  else
    line->pieces = piece;
  line->lastPiece = piece;
  line->usedWidth += piece->width;
}

// A piece a word: the piece, its text and its link share one stretch of
// the line's blocks, and only the fields the run copy does not cover are
// cleared.
int AddPiece(DocxTextLine* line, DocxRunProps* run, const char* text, int32_t length, double width,
             const char* link) {
  const size_t linkSize = link ? std::strlen(link) + 1 : 0;
  const size_t size = sizeof(DocxTextPiece) + static_cast<size_t>(length) + 1 + linkSize;
  auto* piece = static_cast<DocxTextPiece*>(CarvePiece(line, size));
  if (!piece) return VK_ERR_NO_MEMORY;
  char* const base = reinterpret_cast<char*>(piece);
  char* const afterRun = reinterpret_cast<char*>(&piece->run + 1);
  std::memset(base, 0, static_cast<size_t>(reinterpret_cast<char*>(&piece->run) - base));
  std::memset(afterRun, 0, sizeof(DocxTextPiece) - static_cast<size_t>(afterRun - base));
  piece->textsInline = 1;
  piece->text = base + sizeof(DocxTextPiece);
  if (link) {
    piece->link = piece->text + length + 1;
    std::memcpy(piece->link, link, linkSize);
  }
  std::memcpy(piece->text, text, static_cast<size_t>(length));
  piece->text[length] = 0;
  piece->length = length;
  piece->width = width;
  std::memcpy(&piece->run, run, sizeof *run);
  AppendPiece(line, piece);
  if (IsBreakByte(text[length - 1])) line->breakAfter = piece;
  return VK_SUCCESS;
}

// ---- Flowing round wrap areas ----------------------------------------------

double SpacedHeight(const DocxDocument* d, const DocxParaProps* para, double height);
// Bounds the moves of one line below areas and the lines one word opens.
constexpr int32_t kMaxWrapMoves = 64;

// Page x where the line's text starts before alignment.
double LineLeftX(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line) {
  if (d->para.framed) return d->para.frameLeft;
  const DocxSectionProps* section = d->currentSection;
  const double x = (section ? section->marginLeft : 0) + d->columnOffsetX + para->indentLeft;
  return line->lineNumber == 1 ? DocxText_FirstLineStart(para, x) : x;
}

// The line's height under its rule. An at-least height is a minimum of
// the whole line, a drawing included: a picture taller than it adds
// nothing more.
double RuledLineHeight(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line) {
  if (para->lineRule == 2) return SpacedHeight(d, para, line->fontHeight + ObjectRaise(para, line));
  return SpacedHeight(d, para, line->fontHeight) + ObjectRaise(para, line);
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
  double before = Px(d, para->spaceBefore);
  if (sameStyle && para->contextualSpacing) before = 0;
  double gap = DocxText_SpacingGap(debt, before, d->autoSpacingCompat);
  if (atTop) gap = d->pageNumber == 1 ? before : 0;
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

// The late areas of the paragraph on the page level pages after its first:
// while paginating those its second breaking knows, in a render those the
// pagination placed there.
int32_t DeepAreas(const DocxDocument* d, int32_t level, DocxWrapArea* out) {
  const bool render = d->rendering;
  const int32_t count = render ? d->resumeState.lateDeepCount : d->para.lateKnownCount;
  int32_t n = 0;
  for (int32_t i = 0; i < count && i < kDocxMaxLateKnown && n < kDocxMaxLateKnown; ++i) {
    const int32_t at = render ? d->resumeState.lateDeepLevel[i] : d->para.lateKnownLevel[i];
    if (at != level) continue;
    const double* box = render ? d->resumeState.lateDeepAreas[i] : d->para.lateKnown[i];
    DocxWrapArea& area = out[n++];
    std::memset(&area, 0, sizeof area);
    area.x = box[0], area.y = box[1], area.height = box[2], area.width = box[3];
    area.side = render ? d->resumeState.lateDeepSide[i] : d->para.lateKnownSide[i];
    area.elementIndex = d->currentElementIndex;
    area.late = kDocxLateBeside;
  }
  return n;
}

// The line's top where it will stand, and the areas it flows round: a line
// predicted past the foot of the page its paragraph is broken on goes to the
// next page's top (single-column body text only). The foot of the line's page.
// deep: room for kDocxMaxLateKnown areas, for the lines broken over further pages.
double WrapLineSite(DocxDocument* d, const DocxParaProps* para, DocxTextLine* line, double height, double* top,
                  const DocxWrapArea** areas, int32_t* count, int32_t* carried, DocxWrapArea* deep) {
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
    *areas = deep;
    *count = DeepAreas(d, level, deep);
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

int WrapPlace(DocxDocument* d, const DocxParaProps* para, DocxTextLine* line, double width, double height) {
  if (!WrapOn(d, para) || line->availWidth < 0) return 0;
  const double left = LineLeftX(d, para, line);
  for (int32_t tries = 0; tries < kMaxWrapMoves; ++tries) {
    double top = 0;
    const DocxWrapArea* areas = nullptr;
    int32_t count = 0, carried = 0;
    DocxWrapArea deep[kDocxMaxLateKnown];
    const double bottom = WrapLineSite(d, para, line, height, &top, &areas, &count, &carried, deep);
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
      if (down > 0) {
        line->moveDistance += down;
        line->movedDown = 1;
        line->usedWidth = 0;
        continue;
      }
    }
    DocxWrapFit fit;
    DocxWrapArea_FitSpan(areas, count, &span, &fit);
    if (fit.kind == kDocxWrapFits) {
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
    if (!(fit.down > 0)) return 0;
    line->moveDistance += fit.down;
    line->movedDown = 1;
    line->usedWidth = 0;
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
  WrapLineSite(d, para, line, height, &top, &areas, &count, &carried, nullptr);
  if (!areas || count <= 0) return;
  const DocxSectionProps* section = d->currentSection;
  const double margin = section ? section->marginLeft : 0;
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
  char* copy = static_cast<char*>(V_LocalAlloc(static_cast<size_t>(length) + 1, 1, VK_SRC));
  if (!copy) return nullptr;
  for (int32_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    copy[i] = c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
  }
  copy[length] = 0;
  return copy;
}

int LayOutWords(DocxDocument* d, DocxRunProps* run, const char* text, int32_t length, const char* link) {
  DocxParaLayout& layout = d->para;
  DocxParaProps* para = d->currentPara;
  DocxTextLine* line = layout.tail;
  if (!line) {
    line = NewLine(&layout, AvailableWidth(d, para, true));
    if (!line) return VK_ERR_NO_MEMORY;
  }
  RaiseHeight(d, line, run);
  DocxRunMeasure user;
  InitRunMeasure(&user, d, run);
  int32_t p = 0;
  int32_t wordInk = 0, wordEnd = 0;  // the word being cut over lines keeps its ends
  double oneSpace = -1;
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
    if (probe < ink - p && (line->availWidth < 0 || inkWidth <= line->availWidth))
      inkWidth = MeasureSpan(&user, text + p, ink - p);
    double full = inkWidth;
    if (end - ink == 1) {
      // Most words end in one space, of the run's one font: measured once.
      if (oneSpace < 0) oneSpace = MeasureSpan(&user, text + ink, 1);
      full += oneSpace;
    } else if (end > ink) {
      full += MeasureSpan(&user, text + ink, end - ink);
    }
    const bool bounded = line->availWidth >= 0;
    // A word goes to a new line when it passes the line's end or cannot
    // stand beside the page's wrap areas.
    bool overflowOpened = false;
    for (int32_t round = 0; round < kMaxWrapMoves; ++round) {
      const bool blocked = !run->vanish && WrapPlace(d, para, line, inkWidth, 0) == 1;
      const bool overflow = bounded && line->usedWidth + inkWidth > line->availWidth;
      if (!(blocked || overflow) || !line->pieces) break;
      // Passing the line's end opens one line: a word that still does not fit
      // there (its start moved along with it) is cut below, not moved again.
      if (!blocked && overflowOpened) break;
      overflowOpened = overflowOpened || !blocked;
      DropPendingTab(line);
      DocxTextLine* next = NewLine(&layout, AvailableWidth(d, para, false));
      if (!next) return VK_ERR_NO_MEMORY;
      // A word continued from the run before goes down with its start, unless
      // its start is all the line holds (moving it would leave the line empty).
      if (p == 0 && !line->endsAtBreak && line->breakAfter) MovePieces(line, next);
      if (!next->pieces) next->usedWidth = 0;
      line = next;
      RaiseHeight(d, line, run);
    }
    if (bounded && line->usedWidth + inkWidth > line->availWidth &&
        (line->pieces || line->wrapShifted || inkWidth > line->availWidth)) {
      const double room = line->availWidth - line->usedWidth;
      if (inkWidth > room) {
        // Longer than a line: cut at the last whole character that fits.
        double fitted = 0;
        const int32_t cut = DocxText_FitIndex(text, p, ink, room, MeasureSpan, &user, &fitted);
        const int status = AddPiece(line, run, text + p, cut - p, fitted, link);
        if (status != VK_SUCCESS) return status;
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
    if (run->vanish) full = 0;
    const int status = AddPiece(line, run, text + p, end - p, full, link);
    if (status != VK_SUCCESS) return status;
    line->lastPiece->trailingWidth = full > inkWidth ? full - inkWidth : 0;
    line->endsAtBreak = IsBreakByte(text[end - 1]);
    p = end;
  }
  return VK_SUCCESS;
}

int AddRunText(void*, DocxDocument* d, DocxFlowContext* flow, DocxRunProps* run, const char* text, int32_t length,
               int32_t startOffset, int32_t) {
  if (!d || !run || !text || length <= 0 || startOffset >= length) return VK_SUCCESS;
  if (startOffset < 0) startOffset = 0;
  text += startOffset;
  length -= startOffset;
  const char* link = flow && DocxText_LinkTarget(flow->hyperlinkKind, flow->hyperlinkTarget) ? flow->hyperlinkTarget
                                                                                            : nullptr;
  if (run->caps) {
    char* copy = CapsCopy(text, length);
    if (!copy) return VK_ERR_NO_MEMORY;
    const int status = LayOutWords(d, run, copy, length, link);
    V_LocalFree(copy, VK_SRC);
    return status;
  }
  return LayOutWords(d, run, text, length, link);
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
  return EndLineAtBreak(d, false);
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
    if (alignment != 0) {
      tab.textStart = tab.start;
      line->pendingTab = line->tabCount;
    }
  }
  if (alignment == 0 || line->pendingTab == 0) {
    if (at > line->usedWidth) line->usedWidth = at;
  }
  // The text after a tab may start the next line.
  line->endsAtBreak = 1;
  line->breakAfter = line->lastPiece;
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
double RuleHeight(const DocxDocument* d, const DocxParaProps* para, double height);

// The height under the line rule, then on the section's document grid.
double SpacedHeight(const DocxDocument* d, const DocxParaProps* para, double height) {
  const DocxSectionProps* section = d->currentSection;
  const double spaced = RuleHeight(d, para, height);
  if (!section || d->inTableCell) return spaced;
  return DocxText_SnapToGrid(spaced, section->gridType, section->gridLinePitch, para->lineRule, d->resolution);
}

double RuleHeight(const DocxDocument* d, const DocxParaProps* para, double height) {
  const double twip = d->resolution / 1440.0;
  switch (para->lineRule) {
    case 1: return para->line > 0 ? para->line * twip : height;
    case 2: {
      const double least = para->line > 0 ? para->line * twip : 0;
      return least > height ? least : height;
    }
    default: {
      const double factor = para->line > 0 && para->line < 240 * 100 ? para->line / 240.0 : 1.0;
      // Whole twips, as the reference layouts keep them: otherwise a page
      // of 40 lines loses its last line to a fraction of a pixel.
      const double twips = std::floor(height * factor / twip + 1e-6);
      return twips > 0 ? twips * twip : height * factor;
    }
  }
}

// The room the line's text is aligned in: up to an area that ended it.
double AlignWidth(const DocxTextLine* line) {
  return line->justifyWidth > 0 && line->justifyWidth < line->availWidth ? line->justifyWidth : line->availWidth;
}

// A right-to-left paragraph whose lines are set from the right: its
// pieces mirrored, as the bidirectional order puts them.
bool MirroredLine(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line) {
  return para->bidi && !d->para.framed && !line->wrapGap && !line->positional && line->tabCount == 0;
}

double StartX(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line) {
  double x = LineLeftX(d, para, line);
  // Text on both sides of an area keeps its places, as does text placed
  // by an absolute tab.
  if (line->wrapGap || line->positional) return x;
  double visible = line->usedWidth;
  if (const DocxTextPiece* last = line->lastPiece) {
    int32_t n = last->length;
    while (n > 0 && last->text[n - 1] == ' ') --n;
    if (n < last->length) {
      // Trailing spaces do not count for alignment: measure them off.
      DocxRunMeasure user;
      InitRunMeasure(&user, const_cast<DocxDocument*>(d), const_cast<DocxRunProps*>(&last->run));
      visible = last->x + (n > 0 ? MeasureSpan(&user, last->text, n) : 0);
    }
  }
  const double free = AlignWidth(line) - visible;
  if (free > 0) {
    // Start and end are the reading direction's; in a right-to-left
    // paragraph left and right are too, as Word and LibreOffice read them.
    const int32_t j = para->justification;
    const bool toRight = MirroredLine(d, para, line) ? j == 0 || j == 1 : j == 3 || j == 4;
    if (j == 2) x += static_cast<int64_t>(free * 0.5);
    if (toRight) x += free;
  }
  return x;
}

// Whether a piece reads right to left: its run says so, or its text holds
// a Hebrew or Arabic letter.
bool RightToLeftPiece(const DocxTextPiece* p) {
  if (p->run.rightToLeft) return true;
  if (!p->text) return false;
  const auto* t = reinterpret_cast<const uint8_t*>(p->text);
  for (int32_t i = 0; i + 1 < p->length; ++i) {
    uint32_t cp = 0;
    if ((t[i] & 0xE0) == 0xC0) {
      cp = ((t[i] & 0x1Fu) << 6) | (t[i + 1] & 0x3Fu);
    } else if ((t[i] & 0xF0) == 0xE0 && i + 2 < p->length) {
      cp = ((t[i] & 0x0Fu) << 12) | ((t[i + 1] & 0x3Fu) << 6) | (t[i + 2] & 0x3Fu);
    }
    if ((cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF))
      return true;
  }
  return false;
}

// Mirrored x (from the line's start) of each piece of a right-to-left line,
// in piece order: runs of left-to-right pieces keep their order inside, the
// rest is set from the right. span: the line's visible width.
void MirrorPieces(const DocxTextLine* line, double span, std::vector<double>* out) {
  out->clear();
  for (const DocxTextPiece* p = line->pieces; p; p = p->next) out->push_back(p->x);
  size_t i = 0;
  for (const DocxTextPiece* p = line->pieces; p;) {
    // A run of left-to-right text pieces, or one piece of any other kind.
    const DocxTextPiece* first = p;
    size_t count = 1;
    const bool ltr = p->text && !p->object && !p->mathNode && !RightToLeftPiece(p);
    while (ltr && p->next && p->next->text && !p->next->object && !p->next->mathNode && !RightToLeftPiece(p->next)) {
      p = p->next;
      ++count;
    }
    const double start = first->x, end = p->x + p->width;
    size_t k = i;
    for (const DocxTextPiece* q = first; k < i + count; q = q->next, ++k) (*out)[k] = span - end + (q->x - start);
    i += count;
    p = p->next;
  }
}

int FillRect(DocxDocument* d, uint32_t colour, double x, double y, double width, double height) {
  if (!(width > 0) || !(height > 0)) return VK_SUCCESS;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(d->pageEngine, colour, 0, 0, &brush);
  if (!brush) return VK_ERR_NO_MEMORY;
  const int status = d->pageEngine->DrawRectangle(nullptr, brush, x, y, width, height);
  d->pageEngine->DisposeObject(brush);
  return status;
}

// The fill behind a run's text: its highlight, else its shading.
bool RunFill(const DocxRunProps* run, uint32_t* colour) {
  if (run->highlight != 0) {
    *colour = DocxHighlightColor(static_cast<uint32_t>(run->highlight));
    return true;
  }
  if (run->shadingSet && !run->shadingAuto) {
    *colour = run->shadingFill | 0xFF000000u;
    return true;
  }
  return false;
}

// w:bdr around a piece, the corners moved by the border's space.
int DrawRunBorder(DocxDocument* d, const DocxRunBorder& border, double x, double y, double width, double height) {
  DocxBorderSide side;
  std::memset(&side, 0, sizeof side);
  side.present = 1;
  side.colour = border.colour;
  side.style = border.style;
  side.size = border.size;
  side.space = border.space;
  const double s = std::floor(static_cast<double>(border.space) * static_cast<int32_t>(d->resolution) / 72.0 + 0.5);
  const double left = x + s, top = y + s, right = x + width + 2 * s, bottom = y + height + 2 * s;
  int status = VK_SUCCESS;
  if (width > 0) {
    status = Docx_DrawBorderLine(d->pageEngine, &side, d, 0, left, top, right, top);
    if (status == VK_SUCCESS) status = Docx_DrawBorderLine(d->pageEngine, &side, d, 2, left, bottom, right, bottom);
  }
  if (status == VK_SUCCESS && height > 0) {
    status = Docx_DrawBorderLine(d->pageEngine, &side, d, 1, left, top, left, bottom);
    if (status == VK_SUCCESS) status = Docx_DrawBorderLine(d->pageEngine, &side, d, 3, right, top, right, bottom);
  }
  return status;
}

int32_t TrailingSpaces(const DocxTextPiece* p) {
  int32_t n = 0;
  while (n < p->length && p->text[p->length - 1 - n] == ' ') ++n;
  return n;
}

// A word at the point: an engine of our own keeps the last font, format and
// brush for the next word (a host's engine sees every call as before).
int DrawWord(DocxDocument* d, const char* text, int32_t n, const DrawFontDesc* desc, uint32_t colour, int32_t option,
             double x, double y) {
  if (!d->ownsPageEngine)
    return DrawObjs_DrawText(d->pageEngine, text, n, desc, colour, option, x, y, 0, 0, 0, 0, nullptr);
  if (!d->keptText) {
    d->keptText = static_cast<DrawKeptText*>(V_LocalAllocInit(1, sizeof(DrawKeptText), VK_SRC));
    if (!d->keptText) return VK_ERR_NO_MEMORY;
  }
  return DrawObjs_DrawTextKept(d->keptText, d->pageEngine, text, n, desc, colour, option, x, y);
}

// Draws the stretches of one piece from x with the top of the tallest font
// at baseline - ascent; spacing per character, small capitals per stretch.
// metrics: those of m.desc (the document's cached ones when they match).
int DrawStretches(DocxDocument* d, const DocxRunMeasure& m, const DocxTextPiece* p, double x, double baseline,
                  uint32_t colour, const char* link, double linkHeight, const DrawTextMetrics& metrics) {
  int status = VK_SUCCESS;
  ForEachCapsStretch(&m, p->text, p->length, [&](const char* text, int32_t n, const DrawFontDesc* desc) {
    DrawTextMetrics tm = metrics;
    if (desc != &m.desc) {
      std::memset(&tm, 0, sizeof tm);
      DocxMeasure_Metrics(d, desc, &tm);
    }
    const double y = baseline - (tm.ascent > 0 ? tm.ascent : desc->height * 0.8);
    DrawTextSize size{};
    DocxMeasure_Text(d, text, n, desc, &size);
    // Trailing spaces are measured (option 4) so that a fill or a link box
    // covers them.
    const int32_t option = n > 0 && text[n - 1] == ' ' ? 4 : 0;
    if (m.spacing != 0) {
      status = DrawObjs_DrawTextCharSpaced(d->pageEngine, text, n, desc, option, colour, x, y, m.spacing / m.scale);
      x += size.width + m.spacing / m.scale * CharacterCount(text, n);
    } else if (link) {
      status = DrawObjs_DrawText(d->pageEngine, text, n, desc, colour, option, x, y, size.width * 2 + desc->height,
                                 linkHeight, 0, 0, link);
      x += size.width;
    } else {
      status = DrawWord(d, text, n, desc, colour, option, x, y);
      x += size.width;
    }
    if (status == 1) status = VK_SUCCESS;
    return status;
  });
  return status;
}

// One piece at x: fill, border, the text raised, lowered, scaled or spaced.
int DrawPiece(DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line, const DocxTextPiece* p, double x,
              double width, double top, double baseline) {
  DocxRunProps* run = const_cast<DocxRunProps*>(&p->run);
  uint32_t fill = 0;
  const bool filled = RunFill(run, &fill);
  int status = VK_SUCCESS;
  if (filled) status = FillRect(d, fill, x, top, width, line->lineHeight);
  if (status == VK_SUCCESS && run->border.present)
    status = DrawRunBorder(d, run->border, x, top, width, line->lineHeight);
  if (status != VK_SUCCESS) return status;
  DocxRunMeasure m;
  InitRunMeasure(&m, d, run);
  DrawTextMetrics full;
  std::memset(&full, 0, sizeof full);
  d->GetFontMetrics(run, 0, &full);
  double shift = 0;  // positive lowers
  DrawTextMetrics drawn = full;
  if (run->vertAlign == 1 || run->vertAlign == 2) {
    std::memset(&drawn, 0, sizeof drawn);
    DocxMeasure_Metrics(d, &m.desc, &drawn);
  }
  if (run->position != 0) {
    shift = -(run->position * 0.5 / 72.0) * d->resolution;
  } else if (run->vertAlign == 1 || run->vertAlign == 2) {
    const DrawTextMetrics& reduced = drawn;
    const double height = full.height > 0 ? full.height : m.desc.height * 1.5;
    shift = run->vertAlign == 1 ? -static_cast<int32_t>(0.35 * height - reduced.typoDescent)
                                : static_cast<int32_t>(0.35 * height);
  }
  uint32_t colour = run->colour | 0xFF000000u;
  if (run->colourAuto) {
    uint32_t background = 0;
    bool known = filled;
    if (filled) background = fill;
    else if (para->shadingSet && !para->shadingAuto) background = para->shadingFill, known = true;
    colour = known ? DocxText_AutoTextColour(background) : 0xFF000000u;
  }
  const char* link = p->link;
  const double linkHeight = line->lineHeight * 2;
  double drawX = x;
  vkdrw::Matrix saved;
  const bool scaled = m.scale != 1.0;
  if (scaled) {
    // Scaled about the piece's start: it starts where it would unscaled.
    d->pageEngine->GetTransform(&saved);
    d->pageEngine->Slot9(x, 0);
    d->pageEngine->Slot10(m.scale, 1);
    drawX = 0;
  }
  const double at = baseline + shift;
  if (run->shadow) {
    const double offset = static_cast<int32_t>(run->pixelSize / 25) + 1;
    status = DrawStretches(d, m, p, drawX + offset / m.scale, at + offset, 0xFFC0C0C0u, nullptr, 0, drawn);
  }
  if (status == VK_SUCCESS) status = DrawStretches(d, m, p, drawX, at, colour, link, linkHeight, drawn);
  if (scaled) d->pageEngine->SetTransform(&saved);
  return status;
}

// The leader of a tab from its start to the start of its text, in the font
// of the text after it (else before it).
int DrawTabLeader(DocxDocument* d, const DocxTextLine* line, const DocxLineTab& tab, double x0, double baseline) {
  static const char* const kLeaders[] = {nullptr, ".", "-", "_", "_", "\xC2\xB7"};
  if (tab.leader <= 0 || tab.leader > 5) return VK_SUCCESS;
  const DocxTextPiece* piece = tab.before ? tab.before->next : line->pieces;
  if (!piece) piece = tab.before;
  if (!piece) return VK_SUCCESS;
  DocxRunProps* run = const_cast<DocxRunProps*>(&piece->run);
  DrawFontDesc desc;
  const int32_t pixelSize = run->pixelSize;
  DocxDocument::MakeFontDesc(&desc, d, run, nullptr, 0, 0, d->resolution, 0, 0);
  run->pixelSize = pixelSize;
  desc.underline = desc.strikeout = 0;
  const char* character = kLeaders[tab.leader];
  const int32_t length = static_cast<int32_t>(std::strlen(character));
  DrawTextSize size{};
  DrawObjs_MeasureText(d->measureEngine, character, length, &desc, &size);
  const int32_t count = DocxText_LeaderCount(tab.textStart - tab.start, size.width);
  if (count <= 0) return VK_SUCCESS;
  char* text = static_cast<char*>(V_LocalAlloc(static_cast<size_t>(count) * length, 1, VK_SRC));
  if (!text) return VK_ERR_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) std::memcpy(text + static_cast<size_t>(i) * length, character, length);
  DrawTextMetrics m;
  std::memset(&m, 0, sizeof m);
  d->GetFontMetrics(run, 0, &m);
  // Ends at the text: the gap left over goes before the first character.
  const double x = x0 + tab.textStart - count * size.width;
  int status = DrawObjs_DrawText(d->pageEngine, text, count * length, &desc, 0xFF000000u, 0, x,
                                 baseline - (m.ascent > 0 ? m.ascent : desc.height * 0.8), 0, 0, 0, 0, nullptr);
  V_LocalFree(text, VK_SRC);
  if (status == 1) status = VK_SUCCESS;
  return status == VK_SUCCESS ? DocxCallStatusCallback(d->status) : status;
}

int DrawLine(DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line, double top) {
  const double x0 = StartX(d, para, line);
  // Extra height of a proportional line rule goes below the text; exact and
  // at-least heights put their difference above it.
  const double extra = line->lineHeight - line->fontHeight;
  const double raise = ObjectRaise(para, line);
  const double baseline =
      top + (para->lineRule != 0 && extra - raise > 0 ? extra - raise : 0) + line->ascent + ObjectLift(para, line);
  // Justified lines widen their spaces, all but those ending the line, to
  // fill the line; not the paragraph's last line nor one ending at a w:br.
  double perSpace = 0;
  if (para->justification == kJustifyBoth && line->nextLine && !line->manualBreak && line->lastPiece &&
      !line->wrapGap) {
    int32_t spaces = 0;
    for (const DocxTextPiece* p = line->firstJustified ? line->firstJustified->next : line->pieces;
         p && p != line->lastPiece; p = p->next)
      spaces += TrailingSpaces(p);
    const DocxTextPiece* last = line->lastPiece;
    const double visible = last->x + last->width - (TrailingSpaces(last) > 0 ? last->trailingWidth : 0);
    if (spaces > 0 && AlignWidth(line) > visible) perSpace = (AlignWidth(line) - visible) / spaces;
  }
  for (int32_t i = 0; i < line->tabCount; ++i) {
    const int status = DrawTabLeader(d, line, line->tabs[i], x0, baseline);
    if (status != VK_SUCCESS) return status;
  }
  double added = 0;
  bool widen = line->firstJustified == nullptr;
  std::vector<double> mirrored;
  if (MirroredLine(d, para, line)) {
    const DocxTextPiece* last = line->lastPiece;
    double visible = line->usedWidth;
    if (last && last->text && TrailingSpaces(last) > 0) visible = last->x + last->width - last->trailingWidth;
    MirrorPieces(line, visible, &mirrored);
    perSpace = 0;  // justified right-to-left lines keep their spaces
  }
  size_t index = 0;
  for (const DocxTextPiece* p = line->pieces; p; p = p->next, ++index) {
    const double grow = widen && p != line->lastPiece ? perSpace * TrailingSpaces(p) : 0;
    const double px = index < mirrored.size() ? mirrored[index] : p->x;
    if (p->mathNode && !p->run.vanish) {
      const double x = p->mathDisplay ? p->mathX : x0 + px + added;
      const int placed = DocxMath_DrawPlaced(d, p->mathNode, const_cast<DocxRunProps*>(&p->run), x,
                                             baseline - p->mathAscent, p->mathDisplay);
      // A zone that cannot be drawn leaves its room empty: the page's text
      // still renders.
      if (placed == kCancelled) return placed;
    } else if (p->object) {
      const int status = DocxDrawing_DrawInline(d, p->object, x0 + px + added + p->objectLeft, baseline - p->objectBottom);
      if (status != VK_SUCCESS) return status;
    } else if (!p->run.vanish) {
      const int status = DrawPiece(d, para, line, p, x0 + px + added, p->width + grow, top, baseline);
      if (status != VK_SUCCESS) return status;
    }
    added += grow;
    if (p == line->firstJustified) widen = true;
  }
  return VK_SUCCESS;
}

double PointsPx(const DocxDocument* d, double points) { return points * d->resolution / 72.0; }
// A border side's width in pixels (w:sz is eighths of a point).
double SideWidth(const DocxDocument* d, const DocxBorderSide& side) {
  return side.present && side.style > 1 ? side.size / 8.0 / 72.0 * d->resolution : 0;
}
bool HasSides(const DocxParaProps* para) {
  return para->hasBorders &&
         (para->borderTop.present || para->borderLeft.present || para->borderRight.present || para->borderBottom.present);
}

// Where a paragraph's border box and shading lie across: the text area
// between the indents, the first line's hanging indent included.
void BoxExtent(const DocxDocument* d, const DocxParaProps* para, double* left, double* right) {
  if (d->para.framed) {
    *left = d->para.frameLeft;
    *right = d->para.frameRight;
    return;
  }
  const DocxSectionProps* section = d->currentSection;
  const double origin = (section ? section->marginLeft : 0) + d->columnOffsetX;
  *left = origin + para->indentLeft - (para->firstLineKind == 2 ? para->indentHanging : 0);
  *right = origin + d->para.areaWidth - para->indentRight;
}

// The part of a paragraph's box on this page from top to bottom: sides,
// the top unless the box continues from the paragraph before, the bottom
// unless it goes on into the next.
int DrawBoxPart(DocxDocument* d, const DocxParaProps* para, double top, double bottom, bool drawTop, bool drawBottom) {
  double left, right;
  BoxExtent(d, para, &left, &right);
  const double leftX = left - (para->borderLeft.present ? PointsPx(d, para->borderLeft.space) : 0);
  const double rightX = right + (para->borderRight.present ? PointsPx(d, para->borderRight.space) : 0);
  vkdrw::Engine* engine = d->pageEngine;
  int status = VK_SUCCESS;
  const double topY = top + SideWidth(d, para->borderTop) * 0.5;
  const double bottomY = bottom - SideWidth(d, para->borderBottom) * 0.5;
  if (drawTop && para->borderTop.present)
    status = Docx_DrawBorderLine(engine, &para->borderTop, d, 0, leftX, topY, rightX, topY);
  if (status == VK_SUCCESS && para->borderLeft.present)
    status = Docx_DrawBorderLine(engine, &para->borderLeft, d, 1, leftX, top, leftX, bottom);
  if (status == VK_SUCCESS && para->borderRight.present)
    status = Docx_DrawBorderLine(engine, &para->borderRight, d, 3, rightX, top, rightX, bottom);
  if (status == VK_SUCCESS && drawBottom && para->borderBottom.present)
    status = Docx_DrawBorderLine(engine, &para->borderBottom, d, 2, leftX, bottomY, rightX, bottomY);
  return status;
}

// Ends the page before line number lineNumber of the paragraph being laid
// out (1: before the paragraph) and opens the next at its top.
int OpenPageBefore(DocxDocument* d, DocxNode paragraph, int32_t lineNumber, int32_t index) {
  DocxPageRecord& record = d->pageTable[d->pageNumber - 1];
  record.lastElement = lineNumber > 1 ? index : index - 1;
  record.lastLine = lineNumber > 1 ? lineNumber - 1 : -1;
  if (!d->NewPage()) return VK_ERR_NO_MEMORY;
  DocxPageRecord& next = d->pageTable[d->pageNumber - 1];
  // The page's render lays its first paragraph out again, label and all.
  if (DocxList_SnapshotBefore(d, index, &next.numberingSnapshot, &next.numberingSnapshotCount) != 1)
    return VK_ERR_NO_MEMORY;
  next.firstElement = index;
  next.firstNode = paragraph;
  next.firstLine = lineNumber;
  next.section = d->currentSection;
  d->y = d->headerBlockHeight;
  return DocxCallStatusCallback(d->status);
}

int OpenPageBefore(DocxDocument* d, DocxNode paragraph, int32_t lineNumber) {
  return OpenPageBefore(d, paragraph, lineNumber, d->currentElementIndex);
}

// A page break that ends a body paragraph leaves nothing of it for the next
// page: the empty line after the break is dropped, and the page opens before
// the next element.
bool DropLineAfterFinalBreak(DocxParaLayout* layout) {
  DocxTextLine* tail = layout->tail;
  DocxTextLine* before = tail ? tail->prevLine : nullptr;
  if (!before || before->nextLine != tail || tail->pieces || !before->pageBreakAfter) return false;
  FreeLine(tail);
  before->nextLine = nullptr;
  layout->tail = before;
  if (layout->drawLine == tail) layout->drawLine = nullptr;
  --layout->lineCount;
  return true;
}

// Whether content follows the body element (a last paragraph's break opens
// no empty page). Past a long run of other nodes, assume it does.
bool ContentFollows(const pugi::xml_node& element) {
  int32_t looked = 0;
  for (pugi::xml_node next = element.next_sibling(); next; next = next.next_sibling()) {
    const char* name = next.name();
    if (std::strcmp(name, "w:p") == 0 || std::strcmp(name, "w:tbl") == 0 || std::strcmp(name, "w:sdt") == 0)
      return true;
    if (++looked >= 64) return true;
  }
  return false;
}

// Pagination, after a body paragraph whose last line ends at a page break:
// the next page starts with the next element, unless a section break there
// starts one anyway.
int OpenPageAfterParagraph(DocxDocument* d, const pugi::xml_node& paragraph) {
  if (!ContentFollows(paragraph)) return VK_SUCCESS;
  if (paragraph.child("w:pPr").child("w:sectPr")) {
    const DocxSectionProps* following = d->currentSection ? d->currentSection->next : nullptr;
    if (!following || following->sectionType != 2) return VK_SUCCESS;
  }
  const int32_t notes = d->footnoteCounter;
  const int status = OpenPageBefore(d, paragraph.next_sibling().internal_object(), 1, d->currentElementIndex + 1);
  if (status != VK_SUCCESS) return status;
  // The page's note marks go on after this paragraph's.
  DocxPageRecord& opened = d->pageTable[d->pageNumber - 1];
  opened.footnoteNumber = notes;
  opened.footnoteStateSaved = 1;
  d->spacingDebt = 0;
  return VK_SUCCESS;
}

bool OnValue(const pugi::xml_node& element) {
  const pugi::xml_attribute value = element.attribute("w:val");
  if (!value) return true;
  const char* text = value.value();
  return !(std::strcmp(text, "0") == 0 || std::strcmp(text, "false") == 0 || std::strcmp(text, "off") == 0);
}

constexpr int32_t kMaxStyleDepth = 32;

// A paragraph property element: direct, else from its style and the styles
// that style is based on (a null node when none has it).
pugi::xml_node ParagraphProperty(DocxDocument* d, const pugi::xml_node& paragraph, const char* name) {
  const pugi::xml_node pPr = paragraph.child("w:pPr");
  if (const pugi::xml_node direct = pPr.child(name)) return direct;
  const char* id = pPr.child("w:pStyle").attribute("w:val").value();
  for (int32_t depth = 0; id[0] && depth < kMaxStyleDepth; ++depth) {
    const DocxStyleEntry* style = DocxStyle_Find(d, id);
    if (!style) break;
    // The style record holds the first child of its w:pPr: walk the siblings.
    for (pugi::xml_node child(style->paraProps); child; child = child.next_sibling())
      if (std::strcmp(child.name(), name) == 0) return child;
    id = style->basedOn;
  }
  return pugi::xml_node();
}

// A paragraph's on/off property (w:keepNext, w:keepLines).
bool ParagraphFlag(DocxDocument* d, const pugi::xml_node& paragraph, const char* name) {
  const pugi::xml_node found = ParagraphProperty(d, paragraph, name);
  return found && OnValue(found);
}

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
  line->breakAfter = piece;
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
  for (DocxTextPiece* p = first; p; p = p->next) p->x -= width;
  line->usedWidth = from;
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
  if (gridType == 0 || lineRule == 1 || linePitch <= 0 || !(height > 0)) return height;
  const double pitch = linePitch / 1440.0 * resolution;
  const double steps = std::ceil(height / pitch - 1e-9);
  // Bounded: a hostile height stays what it was rather than a grid of steps.
  return steps > 0 && steps < 1e6 ? steps * pitch : height;
}

int32_t DocxText_LineFits(double y, double height, double noteRoom, double bottom) {
  // Half a pixel absorbs the rounding of metrics.
  return y + height + (noteRoom > 0 ? noteRoom : 0) > bottom + 0.5 ? 0 : 1;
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
    if (kind != 0) line->pendingTab = line->tabCount;
  }
  if (kind == 0 && at > line->usedWidth) line->usedWidth = at;
  line->positional = 1;
  line->endsAtBreak = 1;
  line->breakAfter = line->lastPiece;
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

int32_t DocxText_LinkTarget(uint32_t kind, const char* target) {
  if (kind == 0 || !target || std::strlen(target) < 9) return 0;
  return strncasecmp(target, "http://", 7) == 0 || strncasecmp(target, "https://", 8) == 0 ? 1 : 0;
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
  layout->lineCount = 0;
  layout->wrapMode = 0;
  layout->lateTopLine = nullptr;
}

namespace docx_text_detail {
// The paragraph is laid out again with the widths of the columns it reaches.
constexpr int kRelayAtColumnWidths = 1001;

// No area but the paragraph's late ones meets its lines: none on the page
// it starts on, none in the section's headers and footers.
bool OnlyLateAreas(const DocxDocument* d) {
  if (d->wrapAreas && d->wrapAreaCount > 0) return false;
  const DocxSectionProps* section = d->currentSection;
  if (!section) return true;
  for (const DocxHdrFtrRef& slot : section->references)
    if (slot.wrapAreas && slot.wrapAreaCount > 0) return false;
  return true;
}

// After a first breaking of the paragraph: its objects waiting for a later
// page (pending from index first on) and the page each line lands on, by
// the lines' predicted tops carried as the line breaker carries them. The
// areas of those on the next page, and when no other area meets the lines
// those on the pages after it too, go into d->para.lateKnown; the count.
int32_t CollectLateKnown(DocxDocument* d, const DocxParaProps* para, int32_t first) {
  DocxParaLayout& layout = d->para;
  layout.lateKnownCount = 0;
  layout.lateDeep = 0;
  if (!d->anchoredObjects || first < 0 || first >= d->anchoredObjectCount || !(d->bodyBottom > 0)) return 0;
  const double pageTop = d->headerBlockHeight, pageBottom = pageTop + d->bodyBottom;
  const double breakBottom = layout.wrapBottom > 0 ? layout.wrapBottom : pageBottom;
  double top = layout.wrapMode == 2 ? layout.wrapTop : PredictParagraphTop(d, para);
  // The first line of each page after the first (levels 1 to kDocxMaxLateLevels + 1).
  int32_t starts[kDocxMaxLateLevels + 1];
  int32_t levels = 0;
  double levelTop = 0;
  for (const DocxTextLine* l = layout.head; l; l = l->nextLine) {
    const double height = WrapTextHeight(d, para, l);
    top += l->moveDistance;
    const bool passes = levels == 0 ? (l->lineNumber > 1 || top > pageTop + 0.5) &&
                                          !DocxText_LineFits(top, height, 0, breakBottom)
                                    : !DocxText_LineFits(pageTop + (top - levelTop), height, 0, pageBottom);
    if (passes) {
      if (levels > kDocxMaxLateLevels) break;
      starts[levels++] = l->lineNumber;
      levelTop = top;
    }
    // Explicit breaks are not carried by the line breaker.
    if (l->pageBreakAfter || l->columnBreakAfter) return 0;
    top += PredictedHeight(d, para, l);
  }
  if (levels == 0) return 0;
  // One such paragraph a page: a page record marks it for the renders.
  const bool free = d->pageTable && d->pageNumber >= 1 && d->pageNumber <= d->pageTableCapacity &&
                    d->pageTable[d->pageNumber - 1].lateDeepElement == 0;
  const bool deep = free && OnlyLateAreas(d);
  for (int32_t i = first; i < d->anchoredObjectCount; ++i) {
    const DocxDrawingObject& o = d->anchoredObjects[i];
    if (o.lateState != 1 || o.elementIndex != d->currentElementIndex || !(o.lateArea[2] > 0) || !(o.lateArea[3] > 0))
      continue;
    int32_t level = 0;
    while (level < levels && o.lateLine >= starts[level]) ++level;
    // The last level's lines run on past its page's foot.
    if (level == 0 || level > kDocxMaxLateLevels || (level == levels && levels > kDocxMaxLateLevels)) continue;
    if (level > 1 && !deep) continue;
    if (layout.lateKnownCount >= kDocxMaxLateKnown) {
      // Lines beside some and below others would leave gaps: all go below.
      layout.lateKnownCount = 0;
      layout.lateDeep = 0;
      return 0;
    }
    const int32_t at = layout.lateKnownCount++;
    std::memcpy(layout.lateKnown[at], o.lateArea, sizeof o.lateArea);
    layout.lateKnownSide[at] = o.lateSide;
    layout.lateKnownLevel[at] = level;
    if (level > 1) layout.lateDeep = 1;
  }
  return layout.lateKnownCount;
}

// The paragraph's first breaking is undone for a second one: its listed
// objects and areas go, as do its lines and the run and paragraph
// properties its parse left (the body loop's defaults come back).
void UndoFirstBreaking(DocxDocument* d, int32_t pending, int32_t onceBefore) {
  const int32_t index = d->currentElementIndex;
  d->anchoredObjectCount = std::min(d->anchoredObjectCount, pending);
  int32_t kept = 0;
  for (int32_t i = 0; d->wrapAreas && i < d->wrapAreaCount; ++i)
    if (d->wrapAreas[i].elementIndex != index || d->wrapAreas[i].aboveCursor == 2)
      d->wrapAreas[kept++] = d->wrapAreas[i];
  if (d->wrapAreas) d->wrapAreaCount = kept;
  d->wrapAreasOnce = onceBefore;
  DocxText_FreeLines(&d->para);
  d->para.wrapMode = 1;
  d->para.wrapCarryLine = 0;
  d->para.wrapBottom = 0;
  d->para.noteCount = 0;
  d->para.lateDeepCount = 0;
  DocxWrapArea_FreeOther(d);
  DocxRunProps::CopyFrom(d->currentRun, d->defaultRun, 0);
  DocxParaProps::CopyFrom(d->currentPara, d->defaultPara);
}

// The last line of the paragraph, from line first on, that the page just
// opened holds by the lines' heights and moves, each line below the areas
// of the waiting objects of its lines and those before it that it would
// pass under (one line fewer where the next break would leave a widow);
// INT32_MAX when the rest fits.
int32_t LastLineOnNewPage(const DocxDocument* d, const DocxParaProps* para, int32_t first, int32_t startPage) {
  const double bottom = d->headerBlockHeight + d->bodyBottom;
  const DocxSectionProps* section = d->currentSection;
  const double left = section ? section->marginLeft : 0;
  const double right = section ? section->pageWidth - section->marginRight : 1e12;
  // Bounded: the first waiting objects of the page only.
  constexpr int32_t kPushes = 64;
  struct Push {
    double top, bottom;
    int32_t line;
  } pushes[kPushes];
  int32_t count = 0;
  const DocxPageRecord* from = d->pageTable && startPage >= 1 && startPage <= d->pageTableCapacity
                                   ? &d->pageTable[startPage - 1]
                                   : nullptr;
  for (int32_t i = 0; from && from->anchoredObjects && i < from->anchoredObjectCount && count < kPushes; ++i) {
    const DocxDrawingObject& o = from->anchoredObjects[i];
    if (o.lateState != 1 || o.elementIndex != d->currentElementIndex || o.lateLine < first) continue;
    const bool across = o.lateArea[0] < right && o.lateArea[0] + o.lateArea[3] > left;
    if (!(o.lateArea[2] > 0) || !(o.lateArea[3] > 0) || !across) continue;
    const int32_t level = DocxWrapArea_KnownLevel(d, &o);
    if (level > 0 && d->pageNumber == startPage + level) continue;  // its carried lines stand beside it
    pushes[count++] = {o.lateArea[1], o.lateArea[1] + o.lateArea[2], o.lateLine};
  }
  double y = d->headerBlockHeight;
  int32_t last = first - 1;
  for (const DocxTextLine* l = d->para.head; l; l = l->nextLine) {
    if (l->lineNumber < first) continue;
    y += l->moveDistance;
    for (int32_t pass = 0; pass < count; ++pass) {
      bool moved = false;
      for (int32_t i = 0; i < count; ++i)
        if (pushes[i].line <= l->lineNumber && pushes[i].top < y + l->lineHeight - 0.2 && pushes[i].bottom > y) {
          y = pushes[i].bottom;
          moved = true;
        }
      if (!moved) break;
    }
    if (l->lineNumber > first && !DocxText_LineFits(y, l->lineHeight, 0, bottom)) {
      if (para->widowControl) last = std::min(last, DocxText_WidowBreak(l->lineNumber, d->para.lineCount, first) - 1);
      return std::max(last, first);
    }
    if (l->pageBreakAfter || l->columnBreakAfter) return l->lineNumber;
    y += l->lineHeight;
    last = l->lineNumber;
  }
  return INT32_MAX;
}
// ---- Framed paragraphs ------------------------------------------------------

// Positions read from the file are kept within a page's reach.
double Bounded(double v) { return std::isfinite(v) && v > -1e6 && v < 1e6 ? v : 0.0; }

// The next paragraph stacked in the frame starts offset below its top.
void StackBelow(DocxDocument* d, double offset) {
  d->frameOffsets[0] = offset;
  d->frameOffsets[1] = 0;
}

// The frame's width: the given one, else its widest line.
double FrameWidth(const DocxParaProps* para, const DocxParaLayout* layout) {
  if (!para->frame.widthAbsent && para->frame.width > 0) return para->frame.width;
  double widest = 0;
  for (const DocxTextLine* line = layout->head; line; line = line->nextLine)
    widest = std::max(widest, line->usedWidth);
  return widest;
}

// The paragraph's text rectangle registers as an area the body flows round:
// beside it (w:wrap around, tight, through, auto), across the whole width
// (notBeside), or none ("none").
int RegisterFrameArea(DocxDocument* d, const DocxFrameProps& frame, double x, double y, double width,
                      double height) {
  constexpr int32_t kNotBeside = 1, kNoWrap = 5;
  if (frame.wrap == kNoWrap) return VK_SUCCESS;
  const DocxSectionProps* section = d->currentSection;
  const double reach = section ? std::max(section->pageWidth, section->pageHeight) : 1e4;
  const double h = std::min(std::max(frame.hSpace, 0.0), reach), v = std::min(std::max(frame.vSpace, 0.0), reach);
  double distances[4] = {h, v, h, v};
  if (frame.wrap == kNotBeside && section) {
    distances[0] = distances[2] = 0;
    x = 0;
    width = section->pageWidth;
  }
  // Its lines never flow round it: the area counts as registered before
  // them, so an area above text already on the page lays the page out again.
  const int32_t lines = d->para.lineCount;
  d->para.lineCount = 0;
  const int status = DocxWrapArea_RegisterTable(d, x, y, width, height, distances);
  d->para.lineCount = lines;
  return status;
}

// The room a line's footnotes take in its page's note area: the first
// footnote of a page brings the separator's room with it.
double LineNoteRoom(const DocxDocument* d, const DocxTextLine* line) {
  double room = line->noteHeight;
  if (room > 0 && d->para.pageNoteRoom <= 0) room += d->noteLineHeight;
  return room;
}

// The same in a note area that has no footnote yet (a page or column just
// opened).
double FirstNoteRoom(const DocxDocument* d, const DocxTextLine* line) {
  return line->noteHeight > 0 ? line->noteHeight + d->noteLineHeight : 0;
}

// Footnotes referenced on a framed paragraph's shown lines (those starting
// above foot, when foot is positive): pagination reserves their room at the
// page's foot as for body lines, the render draws them there. The body's y
// is left as it was.
int PlaceFramedNotes(DocxDocument* d, double y, double foot) {
  int32_t first = 0, last = -1;
  for (DocxTextLine* line = d->para.head; line; y += line->lineHeight, line = line->nextLine) {
    if (foot > 0 && y >= foot) break;
    if (!first) first = line->lineNumber;
    last = line->lineNumber;
    if (d->rendering || !d->paginating || !(line->noteHeight > 0) || !d->pageTable || d->pageNumber < 1 ||
        d->pageNumber > d->pageTableCapacity)
      continue;
    DocxText_EnterNotePage(d);
    DocxText_ReserveNotes(d, line->noteHeight, LineNoteRoom(d, line));
  }
  if (!d->rendering || last < first) return VK_SUCCESS;
  const double bodyY = d->y;
  const int status = DocxNotes_DrawLineNotes(d, first, last);
  d->y = bodyY;
  return status;
}

// The frame of paragraph p (its own w:framePr, else its styles'), or false.
bool FrameOf(DocxDocument* d, const pugi::xml_node& p, DocxFrameProps* out) {
  std::memset(out, 0, sizeof *out);
  if (std::strcmp(p.name(), "w:p") != 0) return false;
  const pugi::xml_node found = ParagraphProperty(d, p, "w:framePr");
  if (!found) return false;
  const int32_t resolution = static_cast<int32_t>(d->resolution > 0 ? d->resolution : kDocxLayoutDpi);
  // No document: a look-ahead leaves the reader's drop-cap state alone.
  DocxParser_ParseFramePr(found.internal_object(), out, resolution, nullptr);
  return out->active != 0;
}

// A framed paragraph stands at its frame's place and takes no height in the
// body: its lines are drawn from the frame's top (below the paragraphs stacked
// before it in the same frame), cut at the foot of a frame of exact height,
// and the frame's rectangle becomes an area the body text flows round.
int LayOutFramed(DocxDocument* d, const DocxParaProps* para, const pugi::xml_node& node, double bodyTop) {
  const DocxFrameProps& frame = para->frame;
  const double stacked = Bounded(frame.y - frame.yAsRead);
  constexpr int32_t kExact = 1, kAtLeast = 2;
  const bool exact = frame.heightRule == kExact && frame.height > 0;
  // A stacked paragraph of a full frame of exact height is not shown.
  if (exact && stacked >= frame.height) {
    DocxText_FreeLines(&d->para);
    return VK_SUCCESS;
  }
  const double before = Px(d, para->spaceBefore), after = Px(d, para->spaceAfter);
  double lines = 0;
  for (DocxTextLine* line = d->para.head; line; line = line->nextLine) {
    ResolveTab(d, line);
    ApplyShiftedExtents(line);
    line->lineHeight = RuledLineHeight(d, para, line);
    lines += line->lineHeight;
  }
  const double block = before + lines + after;
  double height = stacked + block;
  if (exact) height = frame.height;
  if (frame.heightRule == kAtLeast) height = std::max(height, frame.height);
  int status = VK_SUCCESS;
  // A frame anchored to the text that would pass the page's foot goes to
  // the next page with its paragraph (not from a page's top: a frame taller
  // than the page stays). In several columns it stays: the render switches
  // columns at body lines only.
  constexpr int32_t kTextAnchor = 0;
  const bool oneColumn = !d->currentSection || d->currentSection->columnCount <= 1;
  if (d->paginating && !d->rendering && oneColumn && stacked <= 0 && frame.anchorV == kTextAnchor &&
      d->y > bodyTop + 0.5 &&
      d->y + Bounded(frame.yAsRead) + height > bodyTop + d->bodyBottom) {
    if ((status = OpenPageBefore(d, node.internal_object(), 1)) != VK_SUCCESS) return status;
  }
  const double width = FrameWidth(para, &d->para);
  const double left = Bounded(DocxText_FrameLeft(d, &frame, width));
  const double frameTop = Bounded(DocxText_FrameTop(d, &frame, height, d->y));
  const double top = frameTop + stacked;
  if (!d->rendering && (status = DocxDrawing_PlaceParagraphObjects(d, top)) != VK_SUCCESS) return status;
  // The first paragraph of the frame registers the whole frame, a stacked
  // one what it adds below.
  const double areaTop = stacked > 0 ? top : frameTop;
  const double areaHeight = stacked > 0 ? (exact ? std::min(block, frame.height - stacked) : block) : height;
  if ((status = RegisterFrameArea(d, frame, left, areaTop, width, areaHeight)) != VK_SUCCESS) return status;
  if (d->rendering && d->pageEngine) {
    vkdrw::Engine* engine = d->pageEngine;
    d->para.framed = 1;
    d->para.frameLeft = left;
    d->para.frameRight = left + width;
    // Shading and borders stand round the frame's rectangle (the box's
    // sides out by their spaces), not round the lines.
    if (para->shadingSet && !para->shadingAuto)
      status = FillRect(d, para->shadingFill | 0xFF000000u, left, areaTop, width, areaHeight);
    if (status == VK_SUCCESS && HasSides(para)) {
      // Paragraphs stacked in one frame with equal sides share one box: no
      // line between them.
      DocxFrameProps next;
      const pugi::xml_node following = node.next_sibling();
      const bool continues =
          stacked > 0 && DocxParagraphBorders_Share(d, node.previous_sibling().internal_object(), node.internal_object());
      const bool goesOn = FrameOf(d, following, &next) && DocxFrameProps::SameFrame(&frame, &next) &&
                          !(exact && stacked + block >= frame.height) &&
                          DocxParagraphBorders_Share(d, node.internal_object(), following.internal_object());
      // The last box of a frame of exact height closes at the frame's foot.
      const double boxBottom = exact && !goesOn ? frameTop + frame.height : areaTop + areaHeight;
      status = DrawBoxPart(d, para, areaTop, boxBottom, !continues, !goesOn);
    }
    const uint64_t state = status == VK_SUCCESS && exact && width > 0 ? engine->SaveState() : 0;
    if (state) {
      const vkdrw::RectD clip{left, frameTop, width, frame.height};
      engine->SetClipRect(&clip, 1);
    }
    double y = top + before;
    for (DocxTextLine* line = d->para.head; line && status == VK_SUCCESS; line = line->nextLine) {
      if (exact && y >= frameTop + frame.height) break;  // cut off by the frame's foot
      // Lines of a frame of automatic width align within its widest line.
      if (frame.widthAbsent || !(frame.width > 0)) line->availWidth = width;
      status = DrawLine(d, para, line, y);
      y += line->lineHeight;
    }
    d->para.framed = 0;
    if (state) engine->RestoreState(state);
    if (status != VK_SUCCESS) {
      DocxText_FreeLines(&d->para);
      return status;
    }
  }
  // The footnotes of the lines the frame shows go to its page's note area.
  if ((status = PlaceFramedNotes(d, top + before, exact ? frameTop + frame.height : 0)) != VK_SUCCESS) {
    DocxText_FreeLines(&d->para);
    return status;
  }
  // The next paragraph of the same frame starts below this one.
  StackBelow(d, stacked + block);
  DocxText_FreeLines(&d->para);
  return VK_SUCCESS;
}

}  // namespace docx_text_detail

void DocxText_EnterNotePage(DocxDocument* d) {
  if (!d || d->para.notePage == d->pageNumber) return;
  d->para.notePage = d->pageNumber;
  d->para.pageNoteRoom = 0;
}

void DocxText_ReserveNotes(DocxDocument* d, double noteHeight, double room) {
  if (!d || !d->pageTable || d->pageNumber < 1 || d->pageNumber > d->pageTableCapacity) return;
  d->para.pageNoteRoom += room;
  DocxPageRecord& record = d->pageTable[d->pageNumber - 1];
  record.footnoteAreaHeight += noteHeight;
  record.footnoteSeparatorHeight = d->noteLineHeight;
  record.footnoteTrailing = d->noteTrailing;
}

double DocxText_FirstLineStart(const DocxParaProps* para, double start) {
  if (!para) return start;
  if (para->firstLineKind == 2) return start - para->indentHanging;
  if (para->firstLineKind == 1) return start + para->indentFirstLine;
  return start;
}

void DocxText_SaveFrameStack(const DocxDocument* d, DocxPageRecord* record) {
  if (!d || !record) return;
  record->stackElement = 0;
  if (!d->previousFrame || d->currentElementIndex < 0 || d->currentElementIndex == INT32_MAX) return;
  record->stackElement = d->currentElementIndex + 1;
  record->stackFrame = d->previousFrame->frame;
  record->stackOffset = d->frameOffsets[0];
}

int DocxText_KeepFrame(DocxDocument* d, const DocxFrameProps* frame) {
  if (!d || !frame) return VK_ERR_INVALID_PARAMETER;
  if (!d->previousFrame)
    d->previousFrame = static_cast<DocxFrameState*>(V_LocalAllocInit(1, sizeof(DocxFrameState), VK_SRC));
  if (!d->previousFrame) return VK_ERR_NO_MEMORY;
  d->previousFrame->frame = *frame;
  return VK_SUCCESS;
}

int DocxText_RestoreFrameStack(DocxDocument* d, const DocxFrameProps* frame, double offset) {
  const int status = DocxText_KeepFrame(d, frame);
  if (status == VK_SUCCESS) docx_text_detail::StackBelow(d, std::isfinite(offset) ? offset : 0);
  return status;
}

double DocxText_FrameLeft(const DocxDocument* d, const DocxFrameProps* frame, double frameWidth) {
  if (!d || !frame) return 0;
  const DocxSectionProps* section = d->currentSection;
  if (!section) return frame->x;
  constexpr int32_t kText = 0, kMargin = 1;
  double left = 0, width = section->pageWidth;
  if (frame->anchorH == kMargin) {
    left = section->marginLeft;
    width = section->pageWidth - section->marginLeft - section->marginRight;
  } else if (frame->anchorH == kText) {
    left = section->marginLeft + d->columnOffsetX;
    width = DocxFlow_ColumnWidth(section, d->currentColumn);
  }
  if (frame->x != 0) return left + frame->x;
  // The right position is the anchor's right edge, for every anchor.
  const double right = left + width - frameWidth;
  const int32_t shown = d->displayPageNumber > 0 ? d->displayPageNumber : d->pageNumber;
  switch (frame->alignX) {
    case 1: return left + static_cast<int64_t>(width * 0.5 - 0.5 * frameWidth);
    case 2: return right;
    case 3: return shown % 2 == 0 ? right : left;  // inside
    case 4: return shown % 2 != 0 ? right : left;  // outside
    default: return left;
  }
}

double DocxText_FrameTop(const DocxDocument* d, const DocxFrameProps* frame, double frameHeight, double flowY) {
  if (!d || !frame) return 0;
  constexpr int32_t kText = 0, kMargin = 1;
  const DocxSectionProps* section = d->currentSection;
  if (frame->anchorV == kText || !section) return flowY + frame->yAsRead;
  double top = 0, height = section->pageHeight;
  if (frame->anchorV == kMargin) {
    top = section->marginTop;
    height = section->pageHeight - section->marginTop - section->marginBottom;
  }
  switch (frame->alignY) {
    case 1: case 4: return top;                                        // top, inside
    case 2: return top + static_cast<int64_t>(height * 0.5 - frameHeight * 0.5);  // center
    case 3: case 5: return top + height - frameHeight;                 // bottom, outside
    default: return top + frame->yAsRead;
  }
}

static int DocxText_LayoutParagraphAttempt(DocxDocument* d, pugi::xml_node_struct* paragraph, DocxFlowContext* flow) {
  using namespace docx_text_detail;
  const pugi::xml_node node(paragraph);
  const DocxSectionProps* section = d->currentSection;
  DocxText_FreeLines(&d->para);
  d->para.areaWidth = section ? DocxFlow_ColumnWidth(section, d->currentColumn) : 0;
  // Body text outside tables and nested blocks flows round the page's areas.
  d->para.wrapMode = d->partKind == 0 && !d->inTableCell && !d->marginalMode && !d->nestedLayout ? 1 : 0;
  const bool bodyParagraph = d->para.wrapMode == 1 && paragraph == d->currentElement;
  d->para.noteCount = 0;  // the footnotes of this paragraph's lines
  // A render draws up to its page's last line, which text two lines further
  // on cannot change: that text is not measured.
  const DocxPageState& resume = d->resumeState;
  d->para.lateDeep = 0;
  d->para.lateDeepCount = 0;
  if (d->para.wrapMode == 1) {
    d->para.wrapCarryLine = 0;
    d->para.wrapBottom = 0;
    DocxWrapArea_FreeOther(d);
    // Broken over its pages beside its late areas when paginated.
    d->para.lateDeep = d->rendering && resume.lateDeepElement == d->currentElementIndex + 1 ? 1 : 0;
    // A render resuming inside the paragraph breaks its earlier lines as
    // they were broken on the page before.
    if (d->rendering && d->currentElementIndex == resume.firstElement && resume.firstLine > 1 &&
        resume.wrapCarrySet) {
      if (DocxWrapArea_LoadPrior(d, resume.priorWrapAreas, resume.priorWrapAreaCount, d->currentElementIndex) !=
          VK_SUCCESS)
        return VK_ERR_NO_MEMORY;
      d->para.wrapMode = 2;
      d->para.wrapTop = resume.wrapCarryTop;
      d->para.wrapBottom = resume.wrapCarryBottom;
    }
  }
  d->para.renderLineLimit = d->rendering && d->para.wrapMode == 1 && d->currentElementIndex == resume.lastElement &&
                                    resume.lastLine > 0 && resume.lastLine < kMaxParagraphLines
                                ? resume.lastLine + 2
                                : 0;
  const DocxBodyCalls* saved = d->reader.body;
  d->reader.body = DocxText_Calls();
  // Page breaks in the text end their line (the calls' NewPage) in both passes.
  const int32_t savedImmediate = d->immediatePage, savedPaginating = d->paginating;
  d->immediatePage = 1;
  d->paginating = 1;
  // A render's page starts at its first element: no page opens before it.
  if (d->rendering && d->pageTable && d->pageNumber >= 1 && d->pageNumber <= d->pageTableCapacity)
    d->pageTable[d->pageNumber - 1].firstElement = d->resumeState.firstElement;
  d->para.lateKnownCount = 0;
  const int32_t pendingBefore = d->anchoredObjects ? d->anchoredObjectCount : 0;
  const int32_t onceBefore = d->wrapAreasOnce;
  const double yBefore = d->y;
  const DocxFlowContext flowBefore = *flow;
  // Set again by the paragraph's end when it has no line.
  d->paragraphMarkHeight = 0;
  int status = DocxParser_ParseParagraph(d, node.first_child().internal_object(), flow, 0, 0, INT32_MAX, nullptr, 0);
  // Objects met late in the paragraph whose lines land on the next page:
  // its lines are broken once more, those carried there beside their areas.
  if (status == VK_SUCCESS && bodyParagraph && savedPaginating && !d->rendering && !d->reader.pageBreakBefore &&
      (!section || section->columnCount <= 1) && !d->currentPara->frame.active && d->currentPara->numId <= 0 &&
      !flowBefore.deferred && !flowBefore.hyperlinkAnchor && !flowBefore.hyperlinkTarget &&
      CollectLateKnown(d, d->currentPara, pendingBefore) > 0 && DocxWrapArea_ParagraphRepeatable(paragraph)) {
    const int32_t known = d->para.lateKnownCount, deep = d->para.lateDeep;
    UndoFirstBreaking(d, pendingBefore, onceBefore);
    DocxFreeFlowContext(flow);
    *flow = flowBefore;
    d->y = yBefore;
    d->para.lateKnownCount = known;
    d->para.lateDeep = deep;
    if (deep && d->pageTable && d->pageNumber >= 1 && d->pageNumber <= d->pageTableCapacity) {
      DocxPageRecord& record = d->pageTable[d->pageNumber - 1];
      record.lateDeepElement = d->currentElementIndex + 1;
      record.lateDeepStart = d->pageNumber;
    }
    status = DocxParser_ParseParagraph(d, node.first_child().internal_object(), flow, 0, 0, INT32_MAX, nullptr, 0);
  } else {
    d->para.lateKnownCount = 0;
    d->para.lateDeep = d->rendering ? d->para.lateDeep : 0;
  }
  // A clear break ending the paragraph: its last, empty line goes below the
  // areas, and the next paragraph with it.
  if (status == VK_SUCCESS && d->para.tail && d->para.tail->clearKind && !d->para.tail->pieces)
    WrapPlace(d, d->currentPara, d->para.tail, 0, 0);
  d->para.renderLineLimit = 0;
  d->immediatePage = savedImmediate;
  d->paginating = savedPaginating;
  d->reader.body = saved;
  // A body paragraph holding a table hands it to the table rules, which lay
  // it out in the paragraph's place.
  if (status == kDocxParseTableInRun && !bodyParagraph) status = VK_SUCCESS;
  if (status != VK_SUCCESS) {
    DocxText_FreeLines(&d->para);
    return status;
  }
  const double top = d->headerBlockHeight;
  if (d->reader.pageBreakBefore) {
    // The parser opened the page; the paragraph starts at its top.
    d->reader.pageBreakBefore = 0;
    d->y = top;
  }
  const bool finalBreak = bodyParagraph && DropLineAfterFinalBreak(&d->para);
  const DocxParaProps* para = d->currentPara;
  if (!d->para.head) {
    // An empty paragraph is one line of its mark's height.
    DocxTextLine* line = NewLine(&d->para, AvailableWidth(d, para, true));
    if (!line) return VK_ERR_NO_MEMORY;
    RaiseHeight(d, line, d->currentRun);
    // The mark's own height, raised for East Asian and Mangal faces; below
    // the ascent, as nothing is drawn.
    const double mark = d->paragraphMarkHeight > 0
                            ? d->paragraphMarkHeight
                            : line->fontHeight * DocxText_MarkRaise(d->currentRun->fontAscii);
    if (std::isfinite(mark) && mark > line->fontHeight) line->fontHeight = mark;
    // Not the mark that ends a section.
    if (bodyParagraph && WrapOn(d, para) && !node.child("w:pPr").child("w:sectPr")) PushMarkBelow(d, para, line);
  }
  if (Framed(d, para)) return LayOutFramed(d, para, node, top);
  const double bottom = top + d->bodyBottom;
  double before = Px(d, para->spaceBefore);
  const double after = Px(d, para->spaceAfter);
  // A cell's page part drawn from above the page's top is not at the top.
  const bool atTop = d->y <= top && !d->cellShowWindow;
  // Contextual spacing drops the spacing between paragraphs of one style.
  const bool sameStyle = std::strcmp(para->styleId, d->para.previousStyleName) == 0;
  if (!atTop && sameStyle && d->para.contextual) {
    d->y -= d->spacingDebt;
    d->spacingDebt = 0;
  }
  if (sameStyle && para->contextualSpacing) before = 0;
  // Spacing between paragraphs is the larger of the two (their sum under the
  // compatibility setting); none at the top of a page after the first.
  double gap = DocxText_SpacingGap(d->spacingDebt, before, d->autoSpacingCompat);
  if (atTop) gap = d->pageNumber == 1 ? before : 0;
  // The top margins of the web-settings divs the paragraph enters.
  d->y = (atTop ? top : d->y) + gap + d->para.divTopSum;
  if (d->para.divTopSum != 0) DocxDivisions_BeginBelowTop(d, paragraph);
  if (!d->rendering && (status = DocxDrawing_PlaceParagraphObjects(d, d->y)) != VK_SUCCESS) return status;
  bool pageHasLine = !atTop;
  const DocxPageState& page = d->resumeState;
  const int32_t index = d->currentElementIndex;
  const bool firstElement = d->rendering && index == page.firstElement;
  const bool lastElement = d->rendering && index == page.lastElement;
  // A border box shared with the paragraphs before and after it keeps its
  // top and bottom (with their spaces) at the box's ends only.
  const bool boxed = HasSides(para);
  const bool continues = boxed && DocxParagraphBorders_Share(d, node.previous_sibling().internal_object(), paragraph);
  const bool goesOn = boxed && DocxParagraphBorders_Share(d, paragraph, node.next_sibling().internal_object());
  const double topReserve =
      boxed && para->borderTop.present && !continues ? PointsPx(d, para->borderTop.space) + SideWidth(d, para->borderTop) : 0;
  const double bottomReserve = boxed && para->borderBottom.present && !goesOn
                                   ? PointsPx(d, para->borderBottom.space) + SideWidth(d, para->borderBottom)
                                   : 0;
  // A box closes at a page end: its bottom needs room below the last line there.
  const double closeReserve = boxed && para->borderBottom.present
                                  ? PointsPx(d, para->borderBottom.space) + SideWidth(d, para->borderBottom)
                                  : 0;
  // A box continued from the page before opens again with its top.
  const double reopenReserve =
      boxed && para->borderTop.present ? PointsPx(d, para->borderTop.space) + SideWidth(d, para->borderTop) : 0;
  const bool startsHere = !(firstElement && page.firstLine > 1);
  d->y += startsHere ? topReserve : reopenReserve;
  // Keep-with-next chains and w:keepLines (pagination only).
  const bool keepLines = d->paginating && !d->rendering && ParagraphFlag(d, node, "w:keepLines");
  const bool chainOpen = d->paginating && !d->rendering && d->para.keepStartNode != nullptr;
  const int32_t chainPage = d->para.keepStartPage;
  const double chainY = d->para.keepStartY;
  const double firstLineY = d->y;
  const int32_t startPage = d->pageNumber;
  // Objects anchored in lines that go on to a later page join that page
  // when it opens; the paragraph's lines there go below their areas.
  bool lateWaiting = false;
  if (d->paginating && !d->rendering && d->pageTable && startPage >= 1 && startPage <= d->pageTableCapacity) {
    const DocxPageRecord& record = d->pageTable[startPage - 1];
    for (int32_t i = 0; record.anchoredObjects && i < record.anchoredObjectCount && !lateWaiting; ++i)
      lateWaiting = record.anchoredObjects[i].lateState == 1 && record.anchoredObjects[i].elementIndex == index;
  }
  // The page opened before a line: objects of earlier lines stay on the page
  // being left, the others go to the new one.
  auto openPage = [&](int32_t lineNumber) {
    int opened = VK_SUCCESS;
    if (lateWaiting) opened = DocxWrapArea_PlaceLateObjects(d, index, lineNumber - 1, startPage);
    if (opened == VK_SUCCESS) opened = OpenPageBefore(d, paragraph, lineNumber);
    // Each goes to the page its line lands on, that one or a later one.
    if (opened == VK_SUCCESS && lateWaiting)
      opened = DocxWrapArea_PlaceLateObjects(d, index, LastLineOnNewPage(d, para, lineNumber, startPage), startPage);
    return opened;
  };
  // A render of a page the paragraph goes on to: its lines pass below the
  // areas of objects moved there with it, as they did when paginated.
  const bool latePush = d->rendering && firstElement && page.firstLine > 1;
  // A wrapping object of the paragraph that would pass the page's foot
  // takes the paragraph to the next page.
  const bool objectBreaks = d->paginating && !d->rendering && DocxDrawing_ObjectEndsPage(d, index);
  for (DocxTextLine* line = d->para.head; line; line = line->nextLine) {
    ResolveTab(d, line);
    ApplyShiftedExtents(line);
    line->lineHeight = RuledLineHeight(d, para, line);
  }
  const bool shaded = para->shadingSet && !para->shadingAuto;
  double boxTop = d->y - (startsHere ? topReserve : reopenReserve);
  if (d->rendering && continues && startsHere && !firstElement) boxTop = d->para.boxBottom;
  const bool endsHere = !(lastElement && page.lastLine > 0 && page.lastLine < d->para.lineCount);
  if (d->rendering && shaded) {
    double height = 0;
    for (DocxTextLine* line = d->para.head; line; line = line->nextLine) {
      if (firstElement && page.firstLine > 1 && line->lineNumber < page.firstLine) continue;
      if (lastElement && page.lastLine > 0 && line->lineNumber > page.lastLine) break;
      height += line->lineHeight;
    }
    double left, right;
    BoxExtent(d, para, &left, &right);
    const double below = endsHere ? bottomReserve : 0;
    const double boxHeight = d->y + height + below - boxTop;
    // Beside floating objects the shading stands round their areas.
    d->para.shadingByRegion = DocxShading_WantsRegion(d, boxTop, boxHeight);
    status = d->para.shadingByRegion
                 ? DocxParser_FillShadingRegion(d, para, para->shadingFill | 0xFF000000u, left, boxTop, right - left,
                                                boxHeight)
                 : FillRect(d, para->shadingFill | 0xFF000000u, left, boxTop, right - left, boxHeight);
    if (status != VK_SUCCESS) return status;
  }
  // The paragraph's first line on the current page; 0 when an earlier
  // paragraph precedes it there (the whole paragraph may then move).
  int32_t firstOnPage = pageHasLine ? 0 : 1;
  int32_t drawnFrom = 0, drawnTo = -1;
  for (DocxTextLine* line = d->para.head; line; line = line->nextLine) {
    if (d->rendering) {
      if (firstElement && page.firstLine > 1 && line->lineNumber < page.firstLine) continue;
      if (lastElement && page.lastLine > 0 && line->lineNumber > page.lastLine) break;
      if (d->cellShowWindow && (d->y < d->cellShowTop - 0.5 || d->y + line->lineHeight > d->cellShowBottom + 0.5)) {
        d->y += line->lineHeight;  // shown on another page part of its row
        continue;
      }
      // A line continued from the page before was moved there, not here,
      // unless it was broken for this page.
      if (!(firstElement && page.firstLine > 1 && line->lineNumber == page.firstLine) || BrokenForNextPage(d, line))
        d->y += line->moveDistance;
      if (latePush) d->y = DocxWrapArea_LatePush(d, index, d->y, line->lineHeight, BrokenForNextPage(d, line));
      // A column switch before this line: the lines above draw their notes in their own column.
      if (drawnFrom > 0 && drawnTo >= drawnFrom && DocxFlow_NotesPerColumn(d) &&
          DocxFlow_NextRenderLine(d, index) <= line->lineNumber) {
        const double y = d->y;
        if ((status = DocxNotes_DrawLineNotes(d, drawnFrom, drawnTo)) != VK_SUCCESS) return status;
        d->y = y;
        drawnFrom = 0;
        drawnTo = -1;
      }
      DocxFlow_RenderLine(d, index, line->lineNumber);
      status = DrawLine(d, para, line, d->y);
      if (status != VK_SUCCESS) return status;
      d->y += line->lineHeight;
      if (!drawnFrom) drawnFrom = line->lineNumber;
      drawnTo = line->lineNumber;
      continue;
    }
    // The extra height of a proportional rule lies below the text and may
    // pass the body's bottom; half a pixel absorbs the rounding of metrics.
    const double textHeight = line->lineHeight - ObjectRaise(para, line);
    const double extraBelow = para->lineRule == 0 && textHeight > line->fontHeight ? textHeight - line->fontHeight : 0;
    DocxText_EnterNotePage(d);
    double noteRoom = LineNoteRoom(d, line);
    d->y += line->moveDistance;
    if (d->paginating && d->pageNumber > startPage)
      d->y = DocxWrapArea_LatePush(d, index, d->y, line->lineHeight, BrokenForNextPage(d, line));
    const bool objectBreaksHere = objectBreaks && line == d->para.head;
    if (d->paginating && pageHasLine &&
        (objectBreaksHere ||
         !(DocxText_LineFits(d->y, line->lineHeight - extraBelow + closeReserve, 0, bottom) &&
           DocxText_LineFits(d->y, line->lineHeight - extraBelow + closeReserve, d->para.pageNoteRoom + noteRoom,
                             DocxFlow_NoteBottom(d, top, bottom))))) {
      int32_t breakAt =
          para->widowControl ? DocxText_WidowBreak(line->lineNumber, d->para.lineCount, firstOnPage) : line->lineNumber;
      if (objectBreaksHere) breakAt = 1;
      // w:keepLines: a paragraph that started below other content moves whole.
      if (keepLines && firstOnPage == 0) breakAt = 1;
      // Laid out again: the break where the columns' widths change.
      const int32_t planned = DocxFlow_PlannedBreak(d, line->lineNumber);
      if (planned > 0) breakAt = planned;
      // A further column of the section takes the lines before a page does.
      status = DocxFlow_NextColumn(d, index, breakAt);
      if (status < 0) return status;
      const bool toColumn = status == 1;
      const bool moveChain = !toColumn && breakAt == 1 && firstOnPage == 0 &&
                             DocxText_KeepChainMoves(chainOpen, chainPage, d->pageNumber, chainY, top);
      if (planned == 0 && !moveChain && DocxFlow_WidthChangesAt(d, breakAt, toColumn ? d->currentColumn : 1)) {
        DocxText_FreeLines(&d->para);
        return kRelayAtColumnWidths;
      }
      if (planned > 0 && toColumn) DocxFlow_MarkPlannedSwitch(d, index, breakAt);
      if (toColumn) {
        status = VK_SUCCESS;
        // The new column's note room starts empty: the first note brings the separator.
        if (DocxFlow_NotesPerColumn(d)) noteRoom = FirstNoteRoom(d, line);
      } else {
        // A paragraph that moves whole takes its wrap areas along.
        d->wrapKeepElementMark = breakAt == 1 ? index + 1 : 0;
        const double brokenDownTo = d->para.wrapBottom > 0 ? d->para.wrapBottom : bottom;
        // Only the page the paragraph started on is the one its lines were broken on.
        const bool brokenHere = d->pageNumber == startPage;
        status = moveChain ? OpenPageBefore(d, d->para.keepStartNode, 1, d->para.keepStartElement)
                           : openPage(breakAt);
        d->wrapKeepElementMark = 0;
        // Its render breaks the lines before as they were broken here.
        if (status == VK_SUCCESS && !moveChain && breakAt > 1 && (brokenHere || d->para.lateDeep) &&
            d->para.wrapMode == 2) {
          DocxPageRecord& opened = d->pageTable[d->pageNumber - 1];
          opened.wrapCarrySet = 1;
          opened.wrapCarryTop = d->para.wrapTop;
          opened.wrapCarryBottom = brokenDownTo;
          // Lines broken over the pages beside late areas: each page's render breaks them alike.
          if (d->para.lateDeep) {
            opened.lateDeepElement = index + 1;
            opened.lateDeepStart = startPage;
          }
        }
        if (status == VK_SUCCESS && !moveChain) DocxFlow_CarryPlan(d, index);
        DocxText_EnterNotePage(d);
        noteRoom = FirstNoteRoom(d, line);
      }
      if (status != VK_SUCCESS) return status;
      // The chain's paragraphs go down whole with this one, as laid out.
      if (moveChain) d->y += firstLineY - chainY;
      d->y += breakAt > 1 ? reopenReserve : topReserve;
      // Its anchored objects and their areas go with it.
      if (!toColumn && breakAt == 1) {
        const double shift = d->y - firstLineY;
        DocxWrapArea_ShiftElement(d, index, shift);
        if ((status = DocxDrawing_MoveParagraphObjects(d, index, shift)) != VK_SUCCESS) return status;
      }
      // Moves below areas count on the new page from the line after its first.
      const bool keepsMoves = breakAt == 1;
      firstOnPage = breakAt;
      // Lines moved down with the break are placed again at the top, and the
      // room of their footnotes moves with them.
      double movedNotes = 0;
      for (DocxTextLine* moved = d->para.head; moved && moved != line; moved = moved->nextLine)
        if (moved->lineNumber >= breakAt) {
          if (keepsMoves || moved->lineNumber > breakAt || BrokenForNextPage(d, moved)) d->y += moved->moveDistance;
          d->y = DocxWrapArea_LatePush(d, index, d->y, moved->lineHeight, BrokenForNextPage(d, moved)) +
                 moved->lineHeight;
          movedNotes += moved->noteHeight;
        }
      if (movedNotes > 0 && toColumn && DocxFlow_NotesPerColumn(d)) {
        DocxFlow_MoveColumnNotes(d, movedNotes);
        if (noteRoom > 0) noteRoom = line->noteHeight;
      }
      if (movedNotes > 0 && !toColumn && d->pageNumber > 1) {
        DocxPageRecord& left = d->pageTable[d->pageNumber - 2];
        left.footnoteAreaHeight = std::max(0.0, left.footnoteAreaHeight - movedNotes);
        d->pageTable[d->pageNumber - 1].footnoteAreaHeight += movedNotes;
        d->pageTable[d->pageNumber - 1].footnoteTrailing = d->noteTrailing;
        d->para.pageNoteRoom += movedNotes + d->noteLineHeight;
        if (noteRoom > 0) noteRoom = line->noteHeight;  // the separator's room is taken
      }
      if (keepsMoves || line->lineNumber > breakAt || BrokenForNextPage(d, line)) d->y += line->moveDistance;
      d->y = DocxWrapArea_LatePush(d, index, d->y, line->lineHeight, BrokenForNextPage(d, line));
    }
    if ((status = DocxFlow_NoteLine(d, d->y, line->lineHeight)) != VK_SUCCESS) return status;
    const double lineTop = d->y;
    d->y += line->lineHeight;
    if (d->cellLineMarks)
      DocxCellLineMarks_Add(d->cellLineMarks, d->y, line->lineNumber, d->para.lineCount, para->widowControl,
                            extraBelow, lineTop);
    // The page's note area: the render draws the notes from its top.
    if (noteRoom > 0) DocxText_ReserveNotes(d, line->noteHeight, noteRoom);
    pageHasLine = true;
    if (d->paginating && line->columnBreakAfter && line->nextLine) {
      const int32_t planned = DocxFlow_PlannedBreak(d, line->lineNumber + 1);
      status = DocxFlow_NextColumn(d, index, line->lineNumber + 1);
      if (status < 0) return status;
      const bool toColumn = status == 1;
      if (planned == 0 && DocxFlow_WidthChangesAt(d, line->lineNumber + 1, toColumn ? d->currentColumn : 1)) {
        DocxText_FreeLines(&d->para);
        return kRelayAtColumnWidths;
      }
      if (planned > 0 && toColumn) DocxFlow_MarkPlannedSwitch(d, index, line->lineNumber + 1);
      if (status == 0) {
        status = openPage(line->lineNumber + 1);
        if (status == VK_SUCCESS) DocxFlow_CarryPlan(d, index);
      } else {
        status = VK_SUCCESS;
      }
      if (status != VK_SUCCESS) return status;
      pageHasLine = false;
      firstOnPage = line->lineNumber + 1;
    }
    if (d->paginating && line->pageBreakAfter && !(finalBreak && !line->nextLine)) {
      if (DocxFlow_PlannedBreak(d, line->lineNumber + 1) == 0 && DocxFlow_WidthChangesAt(d, line->lineNumber + 1, 1)) {
        DocxText_FreeLines(&d->para);
        return kRelayAtColumnWidths;
      }
      status = openPage(line->lineNumber + 1);
      if (status == VK_SUCCESS) DocxFlow_CarryPlan(d, index);
      if (status != VK_SUCCESS) return status;
      pageHasLine = false;
      firstOnPage = line->lineNumber + 1;
    }
  }
  // Objects whose line was dropped stay with the paragraph's end.
  if (lateWaiting && (status = DocxWrapArea_PlaceLateObjects(d, index, INT32_MAX, startPage)) != VK_SUCCESS)
    return status;
  // A render draws the footnotes of the lines it drew, and only those.
  if (d->rendering && drawnTo >= drawnFrom && (status = DocxNotes_DrawLineNotes(d, drawnFrom, drawnTo)) != VK_SUCCESS)
    return status;
  if (endsHere) d->y += bottomReserve;
  if (d->paginating && !d->rendering) {
    // A keep-with-next paragraph laid out on one page opens a chain, or
    // joins the open one that started on this page.
    const bool keepNext = ParagraphFlag(d, node, "w:keepNext");
    const bool onePage = d->pageNumber == startPage;
    const bool joins = chainOpen && onePage && chainPage == d->pageNumber;
    if (!keepNext) {
      d->para.keepStartNode = nullptr;
    } else if (!joins) {
      d->para.keepStartNode = onePage ? paragraph : nullptr;
      d->para.keepStartElement = index;
      d->para.keepStartPage = d->pageNumber;
      d->para.keepStartY = firstLineY;
    }
  }
  if (d->rendering && boxed) {
    // At the page's end the box closes; on the next page it opens again.
    const bool closes = !goesOn || lastElement;
    status = DrawBoxPart(d, para, boxTop, d->y, !continues || firstElement || !startsHere, closes);
    if (status != VK_SUCCESS) return status;
  }
  d->para.boxBottom = d->y;
  // A bordered division this paragraph ends closes its box here.
  if (d->rendering && bodyParagraph && endsHere &&
      (status = DocxDivisions_DrawEndedByParagraph(d, paragraph, d->y)) != VK_SUCCESS)
    return status;
  // The bottom margins of the divs it ends come below its spacing after.
  d->y += after + d->para.divBottomSum;
  d->spacingDebt = after;
  DocxConv_CopyBounded(d->para.previousStyleName, sizeof d->para.previousStyleName, para->styleId);
  d->para.contextual = para->contextualSpacing;
  DocxText_FreeLines(&d->para);
  if (finalBreak && d->paginating && !d->rendering) return OpenPageAfterParagraph(d, node);
  return VK_SUCCESS;
}

int DocxText_LayoutParagraph(DocxDocument* d, pugi::xml_node_struct* paragraph, DocxFlowContext* flow) {
  if (!d || !paragraph) return VK_ERR_INVALID_PARAMETER;
  DocxFlowParaMark mark;
  DocxFlow_MarkParagraph(d, d->currentElementIndex, &mark);
  int status = DocxText_LayoutParagraphAttempt(d, paragraph, flow);
  // Each new attempt follows an entry added to the plan (13 at most).
  while (status == docx_text_detail::kRelayAtColumnWidths) {
    DocxFlow_RewindParagraph(d, &mark);
    status = DocxText_LayoutParagraphAttempt(d, paragraph, flow);
  }
  d->para.lateKnownCount = 0;
  DocxFlow_EndParagraph(d, &mark);
  if (status != kDocxParseTableInRun) return status;
  // A body paragraph holding a table: nothing of it was placed, and the
  // first table found in it is laid out in its place.
  const pugi::xml_node table = pugi::xml_node(paragraph).find_node([](const pugi::xml_node& n) {
    return std::strcmp(n.name(), "w:tbl") == 0;
  });
  return table ? DocxTable_LayoutBodyTable(d, table.internal_object()) : VK_SUCCESS;
}

int DocxText_LayoutArea(DocxDocument* d, pugi::xml_node_struct* paragraph, DocxFlowContext* flow, double width,
                        int32_t draw, double* height, DocxAreaLineRange* range) {
  using namespace docx_text_detail;
  if (height) *height = 0;
  if (!d || !paragraph || !d->currentPara) return VK_ERR_INVALID_PARAMETER;
  DocxAreaLineRange* lines = range;
  if (lines) lines->count = 0;
  // The paragraph that reached the area (a note's reference) keeps its lines.
  const DocxParaLayout saved = d->para;
  d->para.head = d->para.tail = d->para.drawLine = nullptr;
  d->para.lineCount = 0;
  d->para.wrapMode = 0;
  d->para.areaWidth = width > 0 ? width : 0;
  const DocxBodyCalls* savedCalls = d->reader.body;
  const int32_t savedImmediate = d->immediatePage, savedPaginating = d->paginating;
  const int32_t savedBreak = d->reader.pageBreakBefore;
  d->reader.body = DocxText_Calls();
  // An area opens no page: its page breaks only end their line.
  d->immediatePage = 1;
  d->paginating = 0;
  DocxVmlHeldObjects heldVml;
  DocxVml_BeginHeldObjects(d, &heldVml);
  int status = DocxParser_ParseParagraph(d, pugi::xml_node(paragraph).first_child().internal_object(), flow, 0, 0,
                                         INT32_MAX, nullptr, 0);
  d->immediatePage = savedImmediate;
  d->paginating = savedPaginating;
  d->reader.body = savedCalls;
  d->reader.pageBreakBefore = savedBreak;
  if (status == kDocxParseTableInRun) status = VK_SUCCESS;
  const DocxParaProps* para = d->currentPara;
  if (status == VK_SUCCESS && !d->para.head) {
    if (!NewLine(&d->para, AvailableWidth(d, para, true)))
      status = VK_ERR_NO_MEMORY;
    else
      RaiseHeight(d, d->para.tail, d->currentRun);
  }
  // A paragraph continued from a linked text box shows its later lines only.
  double y = d->y + (lines && lines->first > 0 ? 0 : Px(d, para->spaceBefore));
  // A box (w:pBdr) and shading of a header, footer or note paragraph, shared
  // with the sibling paragraphs of equal sides as in the body.
  const pugi::xml_node node(paragraph);
  const bool boxed = !lines && status == VK_SUCCESS && HasSides(para);
  const bool continues = boxed && DocxParagraphBorders_Share(d, node.previous_sibling().internal_object(), paragraph);
  const bool goesOn = boxed && DocxParagraphBorders_Share(d, paragraph, node.next_sibling().internal_object());
  const double boxTop = y;
  if (boxed && para->borderTop.present && !continues) y += PointsPx(d, para->borderTop.space) + SideWidth(d, para->borderTop);
  if (boxed && draw && d->pageEngine && para->shadingSet && !para->shadingAuto) {
    double height = 0, left = 0, right = 0;
    for (DocxTextLine* line = d->para.head; line; line = line->nextLine) height += SpacedHeight(d, para, line->fontHeight);
    BoxExtent(d, para, &left, &right);
    status = FillRect(d, para->shadingFill | 0xFF000000u, left, boxTop, right - left, y + height - boxTop);
  }
  if (status == VK_SUCCESS) status = DocxVml_DrawHeldObjects(d, &heldVml, 0);
  int32_t index = 0;
  d->areaSpacingBelow = 0;
  for (DocxTextLine* line = d->para.head; line && status == VK_SUCCESS; line = line->nextLine, ++index) {
    ResolveTab(d, line);  // a right or centre tab that ends the line
    line->lineHeight = SpacedHeight(d, para, line->fontHeight);
    // A proportional rule's height beyond the text lies below it.
    d->areaSpacingBelow = para->lineRule == 0 ? std::max(0.0, line->lineHeight - line->fontHeight) : 0;
    if (lines && lines->count < lines->capacity && lines->heights) lines->heights[lines->count++] = line->lineHeight;
    if (lines && (index < lines->first || (lines->end >= 0 && index >= lines->end))) continue;
    if (draw && d->pageEngine) status = DrawLine(d, para, line, y);
    y += line->lineHeight;
  }
  if (status == VK_SUCCESS) status = DocxVml_DrawHeldObjects(d, &heldVml, 1);
  DocxVml_EndHeldObjects(d, &heldVml);
  if (boxed && para->borderBottom.present && !goesOn)
    y += PointsPx(d, para->borderBottom.space) + SideWidth(d, para->borderBottom);
  if (boxed && draw && d->pageEngine && status == VK_SUCCESS) status = DrawBoxPart(d, para, boxTop, y, !continues, !goesOn);
  if (boxed && para->borderBottom.present && !goesOn) d->areaSpacingBelow = 0;
  if (!lines || lines->end < 0) {
    y += Px(d, para->spaceAfter);
    d->areaSpacingBelow += Px(d, para->spaceAfter);
  }
  DocxText_FreeLines(&d->para);
  d->para = saved;
  if (status != VK_SUCCESS) return status;
  if (height) *height = y - d->y;
  return VK_SUCCESS;
}

int DocxText_AddMathItem(DocxDocument* d, DocxNode oMath, double x, double width, double height, double ascent,
                         int32_t display) {
  using namespace docx_text_detail;
  if (!d || !oMath || !d->currentPara || !d->currentRun) return VK_ERR_INVALID_PARAMETER;
  if (!(width >= 0) || !(height >= 0)) return VK_ERR_INVALID_PARAMETER;
  DocxParaLayout& layout = d->para;
  DocxParaProps* para = d->currentPara;
  DocxTextLine* line = layout.tail;
  const bool vanish = d->currentRun->vanish != 0;
  if (display) {
    // A display zone is a line of its own.
    if (!line || line->pieces) line = NewLine(&layout, AvailableWidth(d, para, !layout.head));
    if (!line) return VK_ERR_NO_MEMORY;
    line->fontHeight = vanish ? 0 : height;
    line->ascent = vanish ? 0 : ascent;
  } else {
    if (!line) {
      line = NewLine(&layout, AvailableWidth(d, para, true));
      if (!line) return VK_ERR_NO_MEMORY;
      RaiseHeight(d, line, d->currentRun);
    }
    if (line->pieces && line->availWidth >= 0 && line->usedWidth + width > line->availWidth) {
      line = NewLine(&layout, AvailableWidth(d, para, false));
      if (!line) return VK_ERR_NO_MEMORY;
      RaiseHeight(d, line, d->currentRun);
    }
  }
  auto* piece = static_cast<DocxTextPiece*>(V_LocalAllocInit(1, sizeof(DocxTextPiece), VK_SRC));
  if (!piece) return VK_ERR_NO_MEMORY;
  piece->text = nullptr;
  piece->width = vanish ? 0 : width;
  std::memcpy(&piece->run, d->currentRun, sizeof piece->run);
  piece->mathNode = oMath;
  piece->mathX = x;
  piece->mathAscent = ascent;
  piece->mathDisplay = display ? 1 : 0;
  AppendPiece(line, piece);
  // A line may break after a zone, never inside it.
  line->breakAfter = piece;
  line->endsAtBreak = 1;
  if (display) {
    // Text after the zone starts a line below it.
    if (!NewLine(&layout, AvailableWidth(d, para, false))) return VK_ERR_NO_MEMORY;
    return VK_SUCCESS;
  }
  if (!vanish) {
    const double below = line->fontHeight - line->ascent;
    if (ascent > line->ascent) line->ascent = ascent;
    const double under = height - ascent;
    line->fontHeight = line->ascent + (under > below ? under : below);
  }
  return VK_SUCCESS;
}

int32_t DocxText_PageLines(const DocxDocument* d, DocxShadingLine* lines, int32_t capacity) {
  if (!d) return 0;
  // The lines the render draws on this page, moved as it moves them.
  const DocxPageState& page = d->resumeState;
  const int32_t index = d->currentElementIndex;
  const bool firstElement = d->rendering && index == page.firstElement;
  const bool lastElement = d->rendering && index == page.lastElement;
  int32_t count = 0;
  for (const DocxTextLine* line = d->para.head; line && count < INT32_MAX; line = line->nextLine) {
    if (firstElement && page.firstLine > 1 && line->lineNumber < page.firstLine) continue;
    if (lastElement && page.lastLine > 0 && line->lineNumber > page.lastLine) break;
    if (lines && count < capacity) {
      const bool carried = firstElement && page.firstLine > 1 && line->lineNumber == page.firstLine &&
                           !docx_text_detail::BrokenForNextPage(d, line);
      lines[count] = {line->lineHeight, line->moveDistance, carried ? 0 : 1};
    }
    ++count;
  }
  return count;
}
