// Paragraph decorations drawn on a page: border lines and joined boxes,
// shading, tab leaders and note numbers. A file of its own (outside the
// unity batches) so that only programs drawing pages take the text drawing.
#include <cmath>
#include <cstdio>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocPageContext.h"
#include "DocList.h"
#include "DocText.h"
#include "DrawObjects.h"
#include "PropPars.h"
#include "vkstatus.h"

namespace {

// Font growth steps an underlined leader may take to fill its tab evenly.
constexpr int32_t kMaxLeaderGrowth = 64;
// ...and how far it may grow, as a share of the run's size: a wide tab can
// find an even fill only at several times the size, an underscore then
// standing far below the line, over the text under it.
constexpr int32_t kLeaderGrowthShare = 8;

bool Present(const DocBorderSpec& b) { return b.style != 255; }

// A paragraph's border as the line drawer takes it; its width is already in
// drawing pixels.
int32_t DrawSide(vkdrw::Engine* engine, const DocBorderSpec& side, double x1, double y1, double x2, double y2) {
  DocBorder border{};
  border.colour = side.colour;
  border.width = side.width;
  border.type = side.style;
  border.space = side.space;
  border.present = Present(side) ? 1 : 0;
  return Doc_DrawBorderLine(engine, &border, x1, y1, x2, y2);
}

// Twips per drawing unit of the context.
double UnitOf(const DocPageContext* ctx) {
  return ctx->unitMode == kDocFineUnitMode ? kDocTwipsPerFineUnit : kDocTwipsPerPixel;
}

double Spacing(const DocPageContext* ctx, const DocBorderSpec& b) {
  return Present(b) ? std::trunc(b.space * ctx->dpi / 72.0) : 0.0;
}

const DocParaRecord* ParaAt(const DocStory* story, int32_t index) {
  if (index < 0 || index >= story->charCount) return nullptr;
  const int32_t p = story->chars[index].paragraph;
  return p >= 0 && p < story->paraCount ? &story->paras[p] : &story->paras[0];
}

double ColumnWidth(const DocSection* s) {
  int32_t column = s->currentColumn - 1;
  if (column < 0 || column >= kDocMaxSectionColumns) column = 0;
  return s->columnWidths[column];
}

bool ValidStory(const DocPageContext* ctx, const DocStory* story, int32_t first, int32_t last) {
  return ctx && story && story->chars && story->paras && story->paraCount > 0 && first >= 0 && first <= last &&
         last < story->charCount;
}

// The previous paragraph's borders equal this one's (false at the story's start).
bool SameAsPrevious(const DocStory* story, int32_t first, const DocParaRecord* para) {
  if (first <= 0) return false;
  const DocParaRecord* prev = ParaAt(story, first - 1);
  return prev && prev != para && Doc_SameBorders(prev->borders, para->borders);
}

// The paragraph starting after last, when it has the same borders.
bool NextStartsSame(const DocStory* story, int32_t last, const DocParaRecord* para) {
  const int32_t next = last + 1;
  if (next >= story->charCount || !story->chars[next].paragraphStart) return false;
  const DocParaRecord* n = ParaAt(story, next);
  return n && Doc_SameBorders(n->borders, para->borders);
}

}  // namespace

int32_t Doc_DrawBorderLine(vkdrw::Engine* engine, const DocBorder* border, double x1, double y1, double x2,
                           double y2) {
  if (!engine || !border) return VK_ERR_NULL_POINTER;
  vkdrw::Pen* pen = nullptr;
  // The pen maker answers 0 whatever it made; a missing pen draws nothing.
  DrawObjs_MakePen(engine, border->colour, Doc_BorderLineStyle(border->type), &pen, nullptr, border->width);
  const int32_t status = DrawObjs_Line(engine, pen, x1, y1, x2, y2);
  vkdrw::Disposable* held = pen;
  DrawObjs_DisposeIfSetPtr(engine, nullptr, &held);
  return status;
}

int32_t CpsProp_DrawParaBorders(DocPageContext* ctx, DocStory* story, int32_t first, int32_t last) {
  if (!ValidStory(ctx, story, first, last)) return VK_ERR_INVALID_PARAMETER;
  if (!ctx->engine || !ctx->section) return VK_ERR_NULL_POINTER;
  const DocParaRecord* para = ParaAt(story, first);
  const DocBorderSpec* b = para->borders;
  if (!Present(b[0]) && !Present(b[1]) && !Present(b[2]) && !Present(b[3])) return VK_SUCCESS;
  double height = ctx->lineHeight;
  if (para->lineRule != 0) {
    int32_t tallest = first;
    double most = std::trunc(story->chars[first].lineHeight);
    for (int32_t k = first; k < last; ++k)
      if (story->chars[k].lineHeight > most) {
        tallest = k;
        most = std::trunc(story->chars[k].lineHeight);
      }
    height = CpsProp_LineHeight(story, tallest, 0, nullptr, ctx->dpi, ctx->section, CpsProp_StoryLineMode(story));
  }
  const DocSection* s = ctx->section;
  const double u = UnitOf(ctx);
  const double left = (s->leftMargin + s->columnOffset + para->leftIndent) / u - Spacing(ctx, b[1]);
  const double right =
      (ColumnWidth(s) - para->rightIndent + s->leftMargin + s->columnOffset) / u + Spacing(ctx, b[2]);
  double top = ctx->penY - Spacing(ctx, b[0]);
  const DocParaRecord* prev = first > 0 ? ParaAt(story, first - 1) : nullptr;
  const bool contextual = prev && prev != para && para->contextualSpacing && prev->style == para->style;
  if (!contextual) top -= ctx->lastSpaceBefore;
  double bottom = ctx->penY + height;
  const double bottomSpace = Spacing(ctx, b[3]);
  const bool starts = story->chars[first].paragraphStart != 0 || first == 0;
  int32_t status = VK_SUCCESS;
  if (Present(b[0]) && starts && (first == ctx->rangeFirst || !SameAsPrevious(story, first, para)))
    status = DrawSide(ctx->engine, b[0], left, top, right, top);
  bool lowered = false;
  const auto lowerOnce = [&]() {
    if (!lowered && NextStartsSame(story, last, para)) {
      bottom += ctx->lastSpaceAfter;
      lowered = true;
    }
  };
  if (status == VK_SUCCESS && Present(b[1])) {
    lowerOnce();
    status = DrawSide(ctx->engine, b[1], left, top, left, bottom + bottomSpace);
  }
  if (status == VK_SUCCESS && Present(b[2])) {
    lowerOnce();
    status = DrawSide(ctx->engine, b[2], right, top, right, bottom + bottomSpace);
  }
  if (status == VK_SUCCESS && Present(b[3])) {
    const int32_t next = last + 1;
    bool continues = false;
    if (next < ctx->rangeLimit && next < story->charCount)
      continues = !story->chars[next].paragraphStart || NextStartsSame(story, last, para);
    if (!continues)
      status = DrawSide(ctx->engine, b[3], left, bottom + bottomSpace, right, bottom + bottomSpace);
  }
  return status;
}

int32_t CpsProp_DrawParaShading(DocPageContext* ctx, DocStory* story, int32_t first, int32_t last, int32_t mode) {
  if (!ValidStory(ctx, story, first, last)) return VK_ERR_INVALID_PARAMETER;
  const DocParaRecord* para = ParaAt(story, first);
  if (!para->shading.present) return VK_SUCCESS;
  if (!ctx->engine || !ctx->section) return VK_ERR_NULL_POINTER;
  const DocBorderSpec* b = para->borders;
  const double u = UnitOf(ctx);
  double x = DocPage_LineStartX(ctx, para, mode == kDocLineCell ? kDocLineCell : kDocLinePage, 0, 0, 0,
                                ctx->currentX + (mode != 2 ? ctx->lineXOffset : 0));
  // One band for every line: from the paragraph's left indent, not from
  // where a first-line or hanging indent starts this line's text.
  const double g = ctx->unitMode == kDocFineUnitMode ? ctx->fineDivisor : ctx->twipsPerPixel;
  if (!para->rightToLeft && g > 0) x -= (ctx->lineIndent - para->leftIndent) / g;
  double width = (ColumnWidth(ctx->section) - para->leftIndent - para->rightIndent) / u;
  double y = ctx->penY, height = ctx->lineHeight;
  if (Present(b[0]) && story->chars[first].paragraphStart && !SameAsPrevious(story, first, para)) {
    y -= Spacing(ctx, b[0]);
    height += Spacing(ctx, b[0]);
  }
  if (Present(b[1])) {
    x -= Spacing(ctx, b[1]);
    width += Spacing(ctx, b[1]);
  }
  if (Present(b[2])) width += Spacing(ctx, b[2]) - b[2].width;
  if (Present(b[3]) && NextStartsSame(story, last, para)) {
    height += ctx->lastSpaceAfter + Spacing(ctx, b[3]) + b[3].width;
  } else if (Present(b[3]) && (last + 1 >= story->charCount || story->chars[last + 1].paragraphStart)) {
    // The last line's band reaches down to the bottom border below its padding.
    height += Spacing(ctx, b[3]);
  }
  const uint32_t colour = CpsProp_ShadingColor(&para->shading);
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakePen(ctx->engine, colour, kDrawLineNone, &pen, nullptr, 1);
  DrawObjs_MakeBrush(ctx->engine, colour, 0, 0, &brush);
  const int32_t status = DrawObjs_Rectangle(ctx->engine, pen, brush, x, y, width, height);
  vkdrw::Disposable* held = pen;
  DrawObjs_DisposeIfSetPtr(ctx->engine, nullptr, &held);
  held = brush;
  DrawObjs_DisposeIfSetPtr(ctx->engine, nullptr, &held);
  ctx->textBackground = colour;
  return status;
}

namespace {

// Left indent (twips) of the tab's line: the first-line magnitude on a
// first line of an indented paragraph or a later line of a hanging one.
double LineIndent(const DocPageContext* ctx, const DocParaRecord* para) {
  const bool first = ctx->firstLine != 0;
  const bool shifted = (para->firstLineKind == 1 && first) || (para->firstLineKind == 2 && !first);
  return para->leftIndent + (shifted ? para->firstLineIndent : 0);
}

const DocTabStop* StopOf(const DocStory* story, int32_t tab, const DocParaRecord* para) {
  const int32_t k = story->chars[tab].tabStop;
  return para->tabs && k >= 0 && k < para->tabCount ? &para->tabs[k] : nullptr;
}

// Only a tab still marked as using its stop ends there: right, centre and
// decimal stops were turned into widths that leave room for the text after.
const DocTabStop* CustomStop(const DocStory* story, int32_t tab, const DocParaRecord* para) {
  return story->chars[tab].tabFlag ? StopOf(story, tab, para) : nullptr;
}

double TabWidth(const DocPageContext* ctx, const DocCharRecord& c) {
  return ctx->unitMode == kDocFineUnitMode ? c.fineWidth : c.width;
}

}  // namespace

int32_t CpsProp_DrawLeaderChars(DocPageContext* ctx, const DocDrawTarget* target, DocStory* story, int32_t tab,
                                uint16_t leader, int32_t, int32_t underline, int32_t mode) {
  if (!ValidStory(ctx, story, tab, tab) || !story->runs) return VK_ERR_INVALID_PARAMETER;
  const DocCharRecord& c = story->chars[tab];
  if (c.run < 0 || c.run >= story->runCount) return VK_ERR_FORMAT;
  // The leader grows and is drawn from a copy of the run: the run and the
  // tab are the layout's, which other pages' drawing reads.
  DocRunRecord run = story->runs[c.run];
  const DocParaRecord* para = ParaAt(story, tab);
  const int16_t savedSize = run.size;
  char text[8];
  const int32_t bytes = std::snprintf(text, sizeof text, "%c", static_cast<char>(leader));
  if (bytes != 1) return VK_ERR_NO_MEMORY;
  vkdrw::Engine* measuring =
      ctx->reader && ctx->reader->layout && ctx->reader->layout->engine ? ctx->reader->layout->engine : ctx->engine;
  DrawTextSize size{};
  DocText_MeasureRun(measuring, text, 1, &run, &size, ctx->dpi);
  const double tabWidth = std::fabs(TabWidth(ctx, c));
  if (underline) {
    const int32_t largest = savedSize + (savedSize > kLeaderGrowthShare ? savedSize / kLeaderGrowthShare : 1);
    for (int32_t step = 0; step < kMaxLeaderGrowth && size.width < tabWidth &&
                           CpsProp_LeaderShouldGrow(tabWidth, size.width) && run.size < 3276 && run.size < largest;
         ++step) {
      ++run.size;
      DocText_MeasureRun(measuring, text, 1, &run, &size, ctx->dpi);
    }
  }
  // The end of the tab: its stop, else the tab's own width from here.
  const double start = ctx->currentX;
  double end = start + tabWidth;
  if (const DocTabStop* stop = CustomStop(story, tab, para)) {
    const double at = (stop->position - LineIndent(ctx, para)) / UnitOf(ctx);
    if (at > start) end = at;
  }
  const int32_t copies = CpsProp_LeaderCopyCount(start, end, size.width);
  int32_t status = VK_SUCCESS;
  for (int32_t k = 0; k < copies && status == VK_SUCCESS; ++k) {
    status = DocText_DrawCharAs(ctx, target, story, tab, &run, leader, mode == kDocLineCell ? kDocLineCell : kDocLinePage);
    ctx->currentX = start + (k + 1) * size.width;
    if (status == VK_SUCCESS && (k & 255) == 255) status = Doc_CallStatusCallback(ctx->status);
  }
  return status;
}

int32_t CpsProp_DrawTabLeader(DocPageContext* ctx, const DocDrawTarget* target, DocStory* story, int32_t line,
                              int32_t tab, int32_t mode) {
  if (!ValidStory(ctx, story, tab, tab) || !story->runs) return VK_ERR_INVALID_PARAMETER;
  const DocCharRecord& c = story->chars[tab];
  const DocParaRecord* para = ParaAt(story, tab);
  const DocRunRecord* run = c.run >= 0 && c.run < story->runCount ? &story->runs[c.run] : nullptr;
  const DocTabStop* stop = CustomStop(story, tab, para);
  const DocTabStop* own = StopOf(story, tab, para);
  const double u = UnitOf(ctx);
  const double stopX = stop ? (stop->position - LineIndent(ctx, para)) / u : 0;
  const double startX = ctx->currentX;
  uint16_t leader = 0;
  int32_t underline = 0;
  if (run && run->underline && !(own && own->alignment == 3)) {
    leader = 0x5F;
    underline = 1;
  } else {
    const uint8_t kind = stop ? stop->leader : c.tabLeader;
    leader = kind == 1 ? 0x2E : kind == 2 ? 0x2D : kind == 3 ? 0x5F : 0;
  }
  if (leader) {
    const int32_t status = CpsProp_DrawLeaderChars(ctx, target, story, tab, leader, line, underline, mode);
    if (status != VK_SUCCESS) return status;
    if (stop)
      ctx->currentX = stopX;
    else
      ctx->currentX = startX + std::fabs(TabWidth(ctx, c));
    return VK_SUCCESS;
  }
  const double width = TabWidth(ctx, c);
  if (para->rightToLeft || width >= 0) {
    if (stop) {
      ctx->currentX = stopX - ctx->lineXOffset;
    } else {
      ctx->currentX = startX;
      DocPage_AdvanceX(ctx, width);
    }
  }
  return VK_SUCCESS;
}

int32_t CpsProp_DrawNoteNumber(DocPageContext* ctx, const DocDrawTarget* target, DocStory* story, int32_t index,
                               int32_t paragraphChar, int32_t mode, int32_t number) {
  return CpsProp_DrawNoteNumberAs(ctx, target, story, index, paragraphChar, mode, number, kDocNfcDecimal);
}

int32_t CpsProp_DrawNoteNumberAs(DocPageContext* ctx, const DocDrawTarget* target, DocStory* story, int32_t index,
                                 int32_t paragraphChar, int32_t mode, int32_t number, int32_t format) {
  if (!ValidStory(ctx, story, index, index) || !story->runs) return VK_ERR_INVALID_PARAMETER;
  const DocCharRecord& c = story->chars[index];
  if (c.run < 0 || c.run >= story->runCount) return VK_ERR_FORMAT;
  const DocParaRecord* para =
      ParaAt(story, paragraphChar >= 0 && paragraphChar < story->charCount ? paragraphChar : index);
  char text[128];
  const int32_t bytes = DocList_FormatNumber(number, format, text, sizeof text);
  if (bytes <= 0) return VK_ERR_NO_MEMORY;
  return DocText_DrawFieldString(ctx, target, text, &story->runs[c.run], bytes, para,
                                 mode == kDocLineCell ? kDocLineCell : kDocLinePage);
}
