// One page of a laid-out document: the page borders, the header and footer
// that apply to the page, then the body, drawn at the layout's 150 dpi into
// an engine scaled to the output resolution.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocFlow.h"
#include "DocLoad.h"
#include "DocText.h"
#include "DrawObjects.h"
#include "vkdrw.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {

// The document's background colour over the whole page, under everything.
int32_t DrawBackground(DocPageContext* ctx, uint32_t colour, const DocSection* s) {
  if (!ctx->engine || colour == 0 || (colour & 0x00FFFFFFu) == 0x00FFFFFFu) return VK_SUCCESS;
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakePen(ctx->engine, colour, kDrawLineNone, &pen, nullptr, 1);
  DrawObjs_MakeBrush(ctx->engine, colour, 0, 0, &brush);
  // The page's size as the host's page is made: unsigned twips.
  const double width = static_cast<uint16_t>(s->pageWidth) / kDocTwipsPerPixel;
  const double height = static_cast<uint16_t>(s->pageHeight) / kDocTwipsPerPixel;
  const int32_t status = DrawObjs_Rectangle(ctx->engine, pen, brush, 0, 0, width, height);
  vkdrw::Disposable* held = pen;
  DrawObjs_DisposeIfSetPtr(ctx->engine, nullptr, &held);
  held = brush;
  DrawObjs_DisposeIfSetPtr(ctx->engine, nullptr, &held);
  return status;
}

int32_t DrawBorders(DocPageContext* ctx, const DocSection* s, int32_t page) {
  if (!ctx->engine) return VK_SUCCESS;
  const int32_t applies = s->pageBorderProps & 7;
  if (applies > 2 || (applies == 1 && page != 1) || (applies == 2 && page == 1)) return VK_SUCCESS;
  const DocBorder* b = s->pageBorderSides;  // top, left, right, bottom
  const auto distance = [&](int k) { return b[k].space * kDocLayoutDpi / 72.0; };
  const double w = s->pageWidth / kDocTwipsPerPixel, h = s->pageHeight / kDocTwipsPerPixel;
  double left, top, right, bottom;
  if (((s->pageBorderProps >> 5) & 7) == 1) {
    left = distance(1);
    top = distance(0);
    right = w - distance(2);
    bottom = h - distance(3);
  } else {
    left = s->leftMargin / kDocTwipsPerPixel - distance(1);
    top = s->topMargin / kDocTwipsPerPixel - distance(0);
    right = w - s->rightMargin / kDocTwipsPerPixel + distance(2);
    bottom = h - s->bottomMargin / kDocTwipsPerPixel + distance(3);
  }
  // The decoded width is in points; the pen's is in layout pixels.
  const auto draw = [&](int k, double x1, double y1, double x2, double y2) {
    if (!b[k].present) return static_cast<int32_t>(VK_SUCCESS);
    DocBorder side = b[k];
    side.width = b[k].width * kDocLayoutDpi / 72.0;
    return Doc_DrawBorderLine(ctx->engine, &side, x1, y1, x2, y2);
  };
  int32_t status = VK_SUCCESS;
  if ((status = draw(0, left, top, right, top)) != VK_SUCCESS) return status;
  if ((status = draw(1, left, top, left, bottom)) != VK_SUCCESS) return status;
  if ((status = draw(2, right, top, right, bottom)) != VK_SUCCESS) return status;
  if ((status = draw(3, left, bottom, right, bottom)) != VK_SUCCESS) return status;
  return VK_SUCCESS;
}

// The header or footer of the page, the one its body's margins leave room for.
DocMarginalStory* Marginal(DocSection* s, const DocPageRecord& record, int32_t page, bool header) {
  return &s->marginals[CpsProp_MarginalSlot(s, record.firstOfSection, page == 1 ? 1 : 0, page, header)];
}

int32_t DrawMarginal(DocPageContext* ctx, DocMarginalStory* m, double y) {
  if (!m || !m->story.chars || m->story.charCount <= 0) return VK_SUCCESS;
  ctx->penY = ctx->topLimit = y;
  ctx->inMarginal = 1;
  const int32_t status = CpsProp_DrawParagraphs(ctx, &m->story, 0, m->story.charCount, 0);
  ctx->inMarginal = 0;
  return status;
}

// The notes of the page, stacked up from the body's bottom: what earlier
// pages carried over first, then those the page's text refers to
// (footnotes and endnotes alike) as far as the page keeps them.
int32_t DrawNotes(DocPageContext* ctx, DocLayout* layout, const DocPageRecord& record, int32_t page) {
  DocStory& main = layout->stories[kDocStoryMain];
  // No note text at all: no need to walk the page's characters.
  const DocStory& foot = layout->stories[kDocStoryFootnotes];
  const DocStory& end = layout->stories[kDocStoryEndnotes];
  if (!main.chars || (!(foot.chars && foot.charCount > 0) && !(end.chars && end.charCount > 0))) return VK_SUCCESS;
  std::vector<DocNotePiece> parts;
  try {
    if (layout->notePieces) {
      // Kept in page order: the page's run found by halving.
      const std::vector<DocNotePiece>& pieces = layout->notePieces->pieces;
      auto at = std::lower_bound(pieces.begin(), pieces.end(), page,
                                 [](const DocNotePiece& piece, int32_t p) { return piece.page < p; });
      for (; at != pieces.end() && at->page == page; ++at)
        if (at->limit > at->first && at->height > 0) parts.push_back(*at);
    }
    const int32_t last = record.lastChar < main.charCount ? record.lastChar : main.charCount - 1;
    for (int32_t k = record.firstChar; k <= last; ++k) {
      DocNoteRecord* note = main.chars[k].kind == kDocCharNoteReference ? DocChar_Extra(main.chars[k]).note : nullptr;
      if (!note || !(note->height > 0)) continue;
      if (record.noteCut && k > record.noteCut - 1) break;
      int32_t first = 0, limit = 0;
      if (!DocNote_Text(layout, note, &first, &limit)) continue;
      if (record.noteCut && k == record.noteCut - 1) {
        if (record.noteCutChar > first && record.noteCutHeight > 0)
          parts.push_back({page, note, first, std::min(record.noteCutChar, limit), record.noteCutHeight});
        break;
      }
      parts.push_back({page, note, first, limit, note->height});
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  double total = 0;
  for (const DocNotePiece& part : parts) total += part.height;
  if (!(total > 0)) return VK_SUCCESS;
  // The last note's space after stands below the page's text: its lines
  // end at the body's bottom.
  double below = 0;
  int32_t first = 0, limit = 0;
  const DocNotePiece& tail = parts.back();
  DocStory* text = DocNote_Text(layout, tail.note, &first, &limit);
  if (text && tail.limit <= limit && text->chars[tail.limit - 1].ch == 0x0D &&
      (tail.limit < limit || limit - 1 == tail.note->last))
    below = std::fmin(DocFlow_SpaceAfter(text, DocFlow_Paragraph(text, tail.limit - 1), -1), total);
  ctx->penY = ctx->bottomLimit - total + below;
  // The separator: a short black line above the notes, from the text's
  // left; a page that goes on with notes of the one before shows it too.
  if (ctx->engine && !ctx->textOutput && ctx->section) {
    vkdrw::Pen* pen = DrawObjs_CreatePen(ctx->engine, 0xFF000000u, 0, nullptr, 1.0);
    if (pen) {
      const double x = ctx->section->leftMargin / kDocTwipsPerPixel, y = ctx->penY - kDocNoteSeparatorAbove;
      DrawObjs_Line(ctx->engine, pen, x, y, x + 300, y);
      DrawObjs_DisposeObject(ctx->engine, pen);
    }
  }
  for (const DocNotePiece& part : parts) {
    DocStory* notes = DocNote_Text(layout, part.note, &first, &limit);
    if (!notes) continue;
    const double y = ctx->penY;
    // The note's own reference mark shows its number while it is drawn
    // (a part carried over starts after it).
    const bool mark = part.first == first && notes->chars[first].kind == kDocCharNoteReference &&
                      !DocChar_Extra(notes->chars[first]).note;
    ctx->drawnNote = mark ? part.note : nullptr;
    ctx->drawnNoteMark = mark ? &notes->chars[first] : nullptr;
    const int32_t status = CpsProp_DrawParagraphs(ctx, notes, part.first, std::min(part.limit, limit), 2);
    ctx->drawnNote = nullptr;
    ctx->drawnNoteMark = nullptr;
    if (status != VK_SUCCESS) return status;
    ctx->penY = y + part.height;
  }
  return VK_SUCCESS;
}

int32_t DrawContent(DocPageContext* ctx, DocLayout* layout, int32_t page) {
  const DocPageRecord& record = layout->pages[page - 1];
  DocSection* shared = record.section ? record.section : &layout->sections[0];
  // The page's own copy of its section (its margins, the column drawn):
  // drawing writes nothing that other pages' drawing reads.
  DocSection pageSection;
  CpsProp_SectionForPage(shared, page, &pageSection);
  DocSection* s = &pageSection;
  ctx->section = s;
  int32_t status = DrawBackground(ctx, layout->pageBackground, s);
  if (status == VK_SUCCESS) status = DrawBorders(ctx, s, page);
  if (status != VK_SUCCESS) return status;
  if (s->storiesRead) {
    DocMarginalStory* header = Marginal(shared, record, page, true);
    if ((status = DrawMarginal(ctx, header, s->headerDistance / kDocTwipsPerPixel)) != VK_SUCCESS) return status;
    DocMarginalStory* footer = Marginal(shared, record, page, false);
    const double y = (s->pageHeight - s->footerDistance) / kDocTwipsPerPixel - (footer ? footer->height : 0);
    if ((status = DrawMarginal(ctx, footer, y)) != VK_SUCCESS) return status;
  }
  if ((status = Doc_CallStatusCallback(ctx->status)) != VK_SUCCESS) return status;
  DocReader margins;
  margins.layout = layout;
  double top = 0, bottom = 0;
  CpsProp_BodyMargins(&margins, s, &top, &bottom, record.firstOfSection, page == 1 ? 1 : 0, page);
  ctx->topLimit = ctx->penY = top;
  ctx->bottomLimit = s->pageHeight / kDocTwipsPerPixel - bottom;
  ctx->footerReserve = bottom;
  ctx->section = s;
  ctx->textBoxStory = &layout->stories[kDocStoryTextBoxes];
  DocStory& main = layout->stories[kDocStoryMain];
  if (record.lastChar >= record.firstChar && record.firstChar < main.charCount) {
    // Floating objects anchored on the page: those behind the text first,
    // then the paragraphs, then those in front.
    const int32_t first = record.firstChar, limit = std::min(record.lastChar + 1, main.charCount);
    std::vector<int32_t> anchored;
    // The reader counts the objects it prepares: a story without any has no
    // page to look through for them.
    try {
      for (int32_t i = first; main.preparedObjects > 0 && i < limit; ++i)
        if (main.chars[i].kind == kDocCharObject && main.chars[i].objectPrepared) anchored.push_back(i);
    } catch (const std::bad_alloc&) {
      return VK_ERR_NO_MEMORY;
    }
    const int32_t count = static_cast<int32_t>(anchored.size());
    // The shapes draw from a copy of their own section's column, the
    // paragraphs start the page's section in its first column.
    status = DocShapes_DrawAnchoredShapes(ctx, &main, anchored.data(), count, 1, limit);
    // A text box behind the text leaves the pen below its own lines: the
    // body's lines start at the body's top all the same.
    ctx->penY = top;
    if (status == VK_SUCCESS) status = CpsProp_DrawParagraphs(ctx, &main, first, limit, 1);
    if (status == VK_SUCCESS) status = DocShapes_DrawAnchoredShapes(ctx, &main, anchored.data(), count, 0, limit);
  }
  DocSection_SelectColumn(s, 0);
  if (status == VK_SUCCESS) status = DrawNotes(ctx, layout, record, page);
  if (status != VK_SUCCESS) return status;
  return Doc_CallStatusCallback(ctx->status);
}

}  // namespace

int32_t DocPage_DrawPage(DocLayout* layout, vkdrw::Engine* engine, int32_t page, double outputDpi,
                         const StatusCallbackRecord* status, int32_t hostEngine,
                         decltype(DocLayout::loadFromMemory) loadFromMemory) {
  if (!layout || !engine) return VK_ERR_NULL_POINTER;
  if (!layout->pages || page < 1 || page > layout->pageCount || !layout->sections) return VK_ERR_INVALID_PARAMETER;
  DocPageContext ctx;
  std::memset(&ctx, 0, sizeof ctx);
  ctx.layout = layout;
  ctx.unitMode = 0;
  ctx.fineDivisor = kDocTwipsPerFineUnit;
  ctx.twipsPerPixel = kDocTwipsPerPixel;
  ctx.dpi = kDocLayoutDpi;
  ctx.layoutResolution = kDocLayoutDpi;
  ctx.outputResolution = outputDpi > 0 ? outputDpi : 96;
  ctx.engine = engine;
  ctx.hostEngine = hostEngine;
  ctx.pageNumber = page;
  ctx.status = status;
  ctx.loadFromMemory = loadFromMemory;
  ctx.dataHandle = layout->dataHandle;
  std::memcpy(ctx.dataPath, layout->dataPath, sizeof ctx.dataPath);
  VK_MATRIX saved, scaled;
  V_Matrix_Identity(&saved);
  engine->GetTransform(&saved);
  scaled = saved;
  V_Matrix_ScalePrepend(&scaled, ctx.outputResolution / kDocLayoutDpi, ctx.outputResolution / kDocLayoutDpi);
  engine->SetTransform(&scaled);
  int32_t result = VK_SUCCESS;
  try {
    result = DrawContent(&ctx, layout, page);
  } catch (...) {
    result = VK_ERR_EXCEPTION;
  }
  engine->ResetTransform();
  engine->SetTransform(&saved);
  DocText_FreePageState(&ctx);
  return result;
}
