#include "DocxText.h"

#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstring>

#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxConv.h"
#include "DocxLayout.h"
#include "DocxMath.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTool.h"
#include "DrawText.h"
#include "vkstatus.h"

// One stretch of same-format text on a line, x relative to the line start.
struct DocxTextPiece {
  DocxTextPiece* next;
  char* text;
  int32_t length;
  double x;
  double width;
  DocxRunProps run;
  DocxNode mathNode;  // an m:oMath placed here instead of text
  double mathX;       // display zones: the page x they are drawn at
  double mathAscent;
  int32_t mathDisplay;
};

struct DocxTextLine {
  DocxTextLine* nextLine;
  int32_t lineNumber;
  double usedWidth;
  double availWidth;
  double lineHeight;  // under the paragraph's line rule
  double ascent;
  double fontHeight;
  int32_t endsAtBreak;  // the last piece ends in a space or hyphen
  int32_t pageBreakAfter;  // a w:br w:type="page" ends the line
  DocxTextPiece* pieces;
  DocxTextPiece* lastPiece;
  DocxTextPiece* breakAfter;  // last piece ending at a break; null: none
};

namespace docx_text_detail {

constexpr int kCancelled = -100;
constexpr int32_t kProbeBytes = 1024;
// Bounds the memory of hostile input (an indent wider than the page puts
// one character on each line).
constexpr int32_t kMaxParagraphLines = 200000;

double Px(const DocxDocument* d, double halfPoints) { return halfPoints * 0.5 / 72.0 * d->resolution; }

DocxTextLine* NewLine(DocxParaLayout* layout, double avail) {
  if (layout->lineCount >= kMaxParagraphLines) return nullptr;
  auto* line = static_cast<DocxTextLine*>(V_LocalAllocInit(1, sizeof(DocxTextLine), VK_SRC));
  if (!line) return nullptr;
  line->availWidth = avail;
  line->lineNumber = layout->lineCount + 1;
  if (layout->tail)
    layout->tail->nextLine = line;
  else
    layout->head = line;
  layout->tail = line;
  ++layout->lineCount;
  return line;
}

double AvailableWidth(const DocxDocument* d, const DocxParaProps* para, bool firstLine) {
  double width = d->para.areaWidth - (para->indentLeft + para->indentRight);
  if (firstLine) {
    if (para->firstLineKind == 2) width += para->indentHanging;
    if (para->firstLineKind == 1) width -= para->indentFirstLine;
  }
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
  DrawObjs_GetTextMetrics(d->measureEngine, &desc, &m);
  double height = m.height > 0 ? m.height / kMetricsScale : Px(d, run->size > 0 ? run->size : 20) * 1.15;
  if (height > line->fontHeight) {
    line->fontHeight = height;
    line->ascent = m.ascent > 0 ? m.ascent / kMetricsScale : height * 0.8;
  }
}

struct MeasureUser {
  DocxDocument* document;
  DrawFontDesc* desc;
};

double MeasureSpan(void* user, const char* text, int32_t length) {
  auto* u = static_cast<MeasureUser*>(user);
  DrawTextSize size{};
  DrawObjs_MeasureText(u->document->measureEngine, text, length, u->desc, &size);
  return size.width > 0 ? size.width : 0;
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

int AddPiece(DocxTextLine* line, DocxRunProps* run, const char* text, int32_t length, double width) {
  auto* piece = static_cast<DocxTextPiece*>(V_LocalAllocInit(1, sizeof(DocxTextPiece), VK_SRC));
  if (!piece) return VK_ERR_NO_MEMORY;
  piece->text = static_cast<char*>(V_LocalAlloc(static_cast<size_t>(length) + 1, 1, VK_SRC));
  if (!piece->text) {
    V_LocalFree(piece, VK_SRC);
    return VK_ERR_NO_MEMORY;
  }
  std::memcpy(piece->text, text, static_cast<size_t>(length));
  piece->text[length] = 0;
  piece->length = length;
  piece->x = line->usedWidth;
  piece->width = width;
  std::memcpy(&piece->run, run, sizeof *run);
  if (line->lastPiece)
    line->lastPiece->next = piece;
  else
    line->pieces = piece;
  line->lastPiece = piece;
  line->usedWidth += width;
  if (IsBreakByte(text[length - 1])) line->breakAfter = piece;
  return VK_SUCCESS;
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

int LayOutWords(DocxDocument* d, DocxRunProps* run, const char* text, int32_t length) {
  DocxParaLayout& layout = d->para;
  DocxParaProps* para = d->currentPara;
  DocxTextLine* line = layout.tail;
  if (!line) {
    line = NewLine(&layout, AvailableWidth(d, para, true));
    if (!line) return VK_ERR_NO_MEMORY;
  }
  RaiseHeight(d, line, run);
  DrawFontDesc desc;
  DocxDocument::MakeFontDesc(&desc, d, run, nullptr, 0, 0, d->resolution, 0, 0);
  MeasureUser user{d, &desc};
  int32_t p = 0;
  while (p < length) {
    // A word: up to and with a hyphen, or up to a space with the spaces after it.
    int32_t end = p, ink = p;
    while (end < length && text[end] != ' ' && text[end] != '-') ++end;
    if (end < length && text[end] == '-') {
      ink = ++end;
    } else {
      ink = end;
      while (end < length && text[end] == ' ') ++end;
    }
    // A long word is probed by its start first: measuring the whole rest
    // again on every line it is cut into would take quadratic time.
    const int32_t probe = ink - p > kProbeBytes ? kProbeBytes : ink - p;
    double inkWidth = probe > 0 ? MeasureSpan(&user, text + p, probe) : 0;
    if (probe < ink - p && (line->availWidth < 0 || inkWidth <= line->availWidth))
      inkWidth = MeasureSpan(&user, text + p, ink - p);
    double full = end > ink ? inkWidth + MeasureSpan(&user, text + ink, end - ink) : inkWidth;
    const bool bounded = line->availWidth >= 0;
    if (bounded && line->usedWidth + inkWidth > line->availWidth && (line->pieces || inkWidth > line->availWidth)) {
      if (line->pieces) {
        DocxTextLine* next = NewLine(&layout, AvailableWidth(d, para, false));
        if (!next) return VK_ERR_NO_MEMORY;
        // A word continued from the run before goes down with its start.
        if (p == 0 && !line->endsAtBreak) MovePieces(line, next);
        if (!next->pieces) next->usedWidth = 0;
        line = next;
        RaiseHeight(d, line, run);
      }
      const double room = line->availWidth - line->usedWidth;
      if (inkWidth > room) {
        // Longer than a line: cut at the last whole character that fits.
        double fitted = 0;
        const int32_t cut = DocxText_FitIndex(text, p, ink, room, MeasureSpan, &user, &fitted);
        const int status = AddPiece(line, run, text + p, cut - p, fitted);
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
    const int status = AddPiece(line, run, text + p, end - p, full);
    if (status != VK_SUCCESS) return status;
    line->endsAtBreak = IsBreakByte(text[end - 1]);
    p = end;
  }
  return VK_SUCCESS;
}

int AddRunText(void*, DocxDocument* d, DocxFlowContext*, DocxRunProps* run, const char* text, int32_t length,
               int32_t startOffset, int32_t) {
  if (!d || !run || !text || length <= 0 || startOffset >= length) return VK_SUCCESS;
  if (startOffset < 0) startOffset = 0;
  text += startOffset;
  length -= startOffset;
  if (run->caps) {
    char* copy = CapsCopy(text, length);
    if (!copy) return VK_ERR_NO_MEMORY;
    const int status = LayOutWords(d, run, copy, length);
    V_LocalFree(copy, VK_SRC);
    return status;
  }
  return LayOutWords(d, run, text, length);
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
  DocxTextLine* line = NewLine(&layout, AvailableWidth(d, d->currentPara, false));
  if (!line) return VK_ERR_NO_MEMORY;
  if (run) RaiseHeight(d, line, run);
  line->endsAtBreak = 1;
  return VK_SUCCESS;
}

// A page break inside the paragraph: the line ends and the page after it.
int PageBreak(void*, DocxDocument* d) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  DocxParaLayout& layout = d->para;
  if (!layout.tail) {
    if (!NewLine(&layout, AvailableWidth(d, d->currentPara, true))) return VK_ERR_NO_MEMORY;
    RaiseHeight(d, layout.tail, d->currentRun);
  }
  layout.tail->pageBreakAfter = 1;
  DocxTextLine* line = NewLine(&layout, AvailableWidth(d, d->currentPara, false));
  if (!line) return VK_ERR_NO_MEMORY;
  RaiseHeight(d, line, d->currentRun);
  line->endsAtBreak = 1;
  return VK_SUCCESS;
}

// A tab while lines are broken: the line continues at the next stop.
double NextTabStop(void*, DocxDocument* d, DocxParaProps* para, int32_t* kind, int32_t* defaultUsed, double,
                   double x) {
  if (!d || !para) return x;
  DocxParaLayout& layout = d->para;
  if (!layout.tail) {
    if (!NewLine(&layout, AvailableWidth(d, para, true))) return x;
    RaiseHeight(d, layout.tail, d->currentRun);
  }
  DocxTextLine* line = layout.tail;
  double start = para->indentLeft;
  if (line->lineNumber == 1) {
    if (para->firstLineKind == 2) start -= para->indentHanging;
    if (para->firstLineKind == 1) start += para->indentFirstLine;
  }
  int32_t leader = 0, isDefault = 0;
  const double stop = DocxText_NextStop(para, d->defaultTab, d->noTabHangingIndent, start, line->usedWidth, &leader,
                                        &isDefault);
  if (kind) *kind = leader;
  if (defaultUsed) *defaultUsed = isDefault;
  if (stop - start > line->usedWidth) line->usedWidth = stop - start;
  // The text after a tab may start the next line.
  line->endsAtBreak = 1;
  line->breakAfter = line->lastPiece;
  return x;
}
int ApplyTab(void*, DocxDocument*, DocxFlowContext*) { return VK_SUCCESS; }
int Metrics(void*, DocxDocument* d, DocxRunProps* run, int32_t size, DrawTextMetrics* out) {
  return d && d->GetFontMetrics(run, size, out) ? VK_SUCCESS : VK_ERR_NOT_AVAILABLE;
}
int DocumentNothing(void*, DocxDocument*) { return VK_SUCCESS; }
int ModeNothing(void*, DocxDocument*, int32_t) { return VK_SUCCESS; }
int CollectNothing(void*, DocxDocument*, int32_t, int32_t) { return VK_SUCCESS; }
// Inserted text: the same walk of the runs as the builder road's.
int RunsOf(void* user, DocxDocument* d, DocxNode node, DocxFlowContext* flow) {
  return DocxBody_DrawNothingCalls()->LayoutRunsOf(user, d, node, flow);
}
int DrawingNothing(void*, DocxDocument*, DocxNode, DocxFlowContext*, int32_t) { return VK_SUCCESS; }
int ShapesNothing(void*, DocxDocument*, DocxNode, DocxFlowContext*, int32_t, int32_t, int32_t) { return VK_SUCCESS; }

const DocxBodyCalls kTextCalls = {nullptr,     AddRunText,     FlushPendingText, AppendLine, NextTabStop,
                                  ApplyTab,    Metrics,        PageBreak,        ModeNothing, CollectNothing,
                                  RunsOf,      DrawingNothing, ShapesNothing,    DrawingNothing};

// Line height under w:spacing's line rule.
double SpacedHeight(const DocxDocument* d, const DocxParaProps* para, double height) {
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

double StartX(const DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line) {
  const DocxSectionProps* section = d->currentSection;
  double x = (section ? section->marginLeft : 0) + d->columnOffsetX + para->indentLeft;
  if (line->lineNumber == 1) {
    if (para->firstLineKind == 2) x -= para->indentHanging;
    if (para->firstLineKind == 1) x += para->indentFirstLine;
  }
  double visible = line->usedWidth;
  if (const DocxTextPiece* last = line->lastPiece) {
    int32_t n = last->length;
    while (n > 0 && last->text[n - 1] == ' ') --n;
    if (n < last->length) {
      // Trailing spaces do not count for alignment: measure them off.
      DrawFontDesc desc;
      DocxDocument::MakeFontDesc(&desc, const_cast<DocxDocument*>(d), const_cast<DocxRunProps*>(&last->run), nullptr, 0,
                                 0, d->resolution, 0, 0);
      MeasureUser user{const_cast<DocxDocument*>(d), &desc};
      visible = last->x + (n > 0 ? MeasureSpan(&user, last->text, n) : 0);
    }
  }
  const double free = line->availWidth - visible;
  if (free > 0) {
    if (para->justification == 2) x += static_cast<int64_t>(free * 0.5);
    if (para->justification == 3 || para->justification == 4) x += free;
  }
  return x;
}

int DrawLine(DocxDocument* d, const DocxParaProps* para, const DocxTextLine* line, double top) {
  const double x0 = StartX(d, para, line);
  // Extra height of a proportional line rule goes below the text; exact and
  // at-least heights put their difference above it.
  const double extra = line->lineHeight - line->fontHeight;
  const double baseline = top + (para->lineRule != 0 && extra > 0 ? extra : 0) + line->ascent;
  for (const DocxTextPiece* p = line->pieces; p; p = p->next) {
    if (p->run.vanish) continue;
    if (p->mathNode) {
      const double x = p->mathDisplay ? p->mathX : x0 + p->x;
      const int placed = DocxMath_DrawPlaced(d, p->mathNode, const_cast<DocxRunProps*>(&p->run), x,
                                             baseline - p->mathAscent, p->mathDisplay);
      // A zone that cannot be drawn leaves its room empty: the page's text
      // still renders.
      if (placed == kCancelled) return placed;
      continue;
    }
    DrawFontDesc desc;
    DocxDocument::MakeFontDesc(&desc, d, const_cast<DocxRunProps*>(&p->run), nullptr, 0, 0, d->resolution, 0, 0);
    DrawTextMetrics m;
    std::memset(&m, 0, sizeof m);
    d->GetFontMetrics(const_cast<DocxRunProps*>(&p->run), 0, &m);
    const double ascent = m.ascent > 0 ? m.ascent : line->ascent;
    const uint32_t colour = p->run.colourAuto ? 0xFF000000u : (p->run.colour | 0xFF000000u);
    const int status = DrawObjs_DrawText(d->pageEngine, p->text, p->length, &desc, colour, 0, x0 + p->x,
                                         baseline - ascent, 0, 0, 0, 0, nullptr);
    if (status != 1 && status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// Ends the page before line number lineNumber of the paragraph being laid
// out (1: before the paragraph) and opens the next at its top.
int OpenPageBefore(DocxDocument* d, DocxNode paragraph, int32_t lineNumber) {
  const int32_t index = d->currentElementIndex;
  DocxPageRecord& record = d->pageTable[d->pageNumber - 1];
  record.lastElement = lineNumber > 1 ? index : index - 1;
  record.lastLine = lineNumber > 1 ? lineNumber - 1 : -1;
  if (!d->NewPage()) return VK_ERR_NO_MEMORY;
  DocxPageRecord& next = d->pageTable[d->pageNumber - 1];
  next.firstElement = index;
  next.firstNode = paragraph;
  next.firstLine = lineNumber;
  next.section = d->currentSection;
  d->y = d->headerBlockHeight;
  return DocxCallStatusCallback(d->status);
}

}  // namespace docx_text_detail

const DocxBodyCalls* DocxText_Calls() { return &docx_text_detail::kTextCalls; }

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
  for (DocxTextLine* line = layout->head; line;) {
    for (DocxTextPiece* p = line->pieces; p;) {
      DocxTextPiece* next = p->next;
      V_LocalFree(p->text, VK_SRC);
      V_LocalFree(p, VK_SRC);
      p = next;
    }
    DocxTextLine* next = line->nextLine;
    V_LocalFree(line, VK_SRC);
    line = next;
  }
  layout->head = layout->tail = layout->drawLine = nullptr;
  layout->lineCount = 0;
}

int DocxText_LayoutParagraph(DocxDocument* d, pugi::xml_node_struct* paragraph, DocxFlowContext* flow) {
  using namespace docx_text_detail;
  if (!d || !paragraph) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node node(paragraph);
  const DocxSectionProps* section = d->currentSection;
  DocxText_FreeLines(&d->para);
  d->para.areaWidth = section ? section->pageWidth - section->marginLeft - section->marginRight : 0;
  const DocxBodyCalls* saved = d->reader.body;
  d->reader.body = DocxText_Calls();
  // Page breaks in the text end their line (the calls' NewPage) in both passes.
  const int32_t savedImmediate = d->immediatePage, savedPaginating = d->paginating;
  d->immediatePage = 1;
  d->paginating = 1;
  // A render's page starts at its first element: no page opens before it.
  if (d->rendering && d->pageTable && d->pageNumber >= 1 && d->pageNumber <= d->pageTableCapacity)
    d->pageTable[d->pageNumber - 1].firstElement = d->resumeState.firstElement;
  int status = DocxParser_ParseParagraph(d, node.first_child().internal_object(), flow, 0, 0, INT32_MAX, nullptr, 0);
  d->immediatePage = savedImmediate;
  d->paginating = savedPaginating;
  d->reader.body = saved;
  if (status == kDocxParseTableInRun) status = VK_SUCCESS;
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
  const DocxParaProps* para = d->currentPara;
  if (!d->para.head) {
    // An empty paragraph is one line of its mark's height.
    DocxTextLine* line = NewLine(&d->para, AvailableWidth(d, para, true));
    if (!line) return VK_ERR_NO_MEMORY;
    RaiseHeight(d, line, d->currentRun);
  }
  const double bottom = top + d->bodyBottom;
  double before = Px(d, para->spaceBefore);
  const double after = Px(d, para->spaceAfter);
  const bool atTop = d->y <= top;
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
  d->y = (atTop ? top : d->y) + gap;
  bool pageHasLine = !atTop;
  const DocxPageState& page = d->resumeState;
  const int32_t index = d->currentElementIndex;
  const bool firstElement = d->rendering && index == page.firstElement;
  const bool lastElement = d->rendering && index == page.lastElement;
  // The paragraph's first line on the current page; 0 when an earlier
  // paragraph precedes it there (the whole paragraph may then move).
  int32_t firstOnPage = pageHasLine ? 0 : 1;
  for (DocxTextLine* line = d->para.head; line; line = line->nextLine) {
    line->lineHeight = SpacedHeight(d, para, line->fontHeight);
    if (d->rendering) {
      if (firstElement && page.firstLine > 1 && line->lineNumber < page.firstLine) continue;
      if (lastElement && page.lastLine > 0 && line->lineNumber > page.lastLine) break;
      status = DrawLine(d, para, line, d->y);
      if (status != VK_SUCCESS) return status;
      d->y += line->lineHeight;
      continue;
    }
    // The extra height of a proportional rule lies below the text and may
    // pass the body's bottom; half a pixel absorbs the rounding of metrics.
    const double extraBelow = para->lineRule == 0 && line->lineHeight > line->fontHeight
                                  ? line->lineHeight - line->fontHeight
                                  : 0;
    if (d->paginating && pageHasLine && d->y + line->lineHeight - extraBelow > bottom + 0.5) {
      const int32_t breakAt =
          para->widowControl ? DocxText_WidowBreak(line->lineNumber, d->para.lineCount, firstOnPage) : line->lineNumber;
      status = OpenPageBefore(d, paragraph, breakAt);
      if (status != VK_SUCCESS) return status;
      firstOnPage = breakAt;
      // Lines moved down with the break are placed again at the top.
      for (DocxTextLine* moved = d->para.head; moved && moved != line; moved = moved->nextLine)
        if (moved->lineNumber >= breakAt) d->y += moved->lineHeight;
    }
    d->y += line->lineHeight;
    pageHasLine = true;
    if (d->paginating && line->pageBreakAfter) {
      status = OpenPageBefore(d, paragraph, line->lineNumber + 1);
      if (status != VK_SUCCESS) return status;
      pageHasLine = false;
      firstOnPage = line->lineNumber + 1;
    }
  }
  d->y += after;
  d->spacingDebt = after;
  DocxConv_CopyBounded(d->para.previousStyleName, sizeof d->para.previousStyleName, para->styleId);
  d->para.contextual = para->contextualSpacing;
  DocxText_FreeLines(&d->para);
  return VK_SUCCESS;
}

int DocxText_LayoutArea(DocxDocument* d, pugi::xml_node_struct* paragraph, DocxFlowContext* flow, double width,
                        int32_t draw, double* height) {
  using namespace docx_text_detail;
  if (height) *height = 0;
  if (!d || !paragraph || !d->currentPara) return VK_ERR_INVALID_PARAMETER;
  // The paragraph that reached the area (a note's reference) keeps its lines.
  const DocxParaLayout saved = d->para;
  d->para.head = d->para.tail = d->para.drawLine = nullptr;
  d->para.lineCount = 0;
  d->para.areaWidth = width > 0 ? width : 0;
  const DocxBodyCalls* savedCalls = d->reader.body;
  const int32_t savedImmediate = d->immediatePage, savedPaginating = d->paginating;
  const int32_t savedBreak = d->reader.pageBreakBefore;
  d->reader.body = DocxText_Calls();
  // An area opens no page: its page breaks only end their line.
  d->immediatePage = 1;
  d->paginating = 0;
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
  double y = d->y + Px(d, para->spaceBefore);
  for (DocxTextLine* line = d->para.head; line && status == VK_SUCCESS; line = line->nextLine) {
    line->lineHeight = SpacedHeight(d, para, line->fontHeight);
    if (draw && d->pageEngine) status = DrawLine(d, para, line, y);
    y += line->lineHeight;
  }
  y += Px(d, para->spaceAfter);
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
  piece->x = line->usedWidth;
  piece->width = vanish ? 0 : width;
  std::memcpy(&piece->run, d->currentRun, sizeof piece->run);
  piece->mathNode = oMath;
  piece->mathX = x;
  piece->mathAscent = ascent;
  piece->mathDisplay = display ? 1 : 0;
  if (line->lastPiece)
    line->lastPiece->next = piece;
  else
    line->pieces = piece;
  line->lastPiece = piece;
  line->usedWidth += piece->width;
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
