// Page rendering: the page frame, the walk over the items of a page with its
// columns, section changes and split paragraphs, the lines of a paragraph
// with their alignment, and the delivery of the bitmap's rows.
#include "RtfLoad.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "DrawObjects.h"
#include "DrawText.h"
#include "RtfDrawing.h"
#include "RtfFieldPage.h"
#include "RtfFilter.h"
#include "RtfPictures.h"
#include "RtfShapes.h"
#include "RtfHeaders.h"
#include "RtfLists.h"
#include "RtfNotes.h"
#include "RtfMemory.h"
#include "RtfTableLayout.h"
#include "RtfText.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {
// There are 1440 twips to an inch, so resolution / kLoadTwips gives pixels per twip. At 150 dots
// per inch, 720 twips become 75 pixels.
constexpr double kLoadTwips = 1440.0;

// Turns NaN and infinity into 0, so one bad measurement does not spread into every coordinate
// computed from it.
double LoadFinite(double v) { return std::isfinite(v) ? v : 0.0; }

// Offsets of the body area on the page, in pixels at the layout's resolution rather than at the
// output's.
struct SectionFrame {
  double leftMargin, topOfBody, bodyHeight;
};

// The page frame as the page calculation computed it for this page.
void FrameOfSection(const RtfDocument* document, RtfPageRenderContext* c, const RtfSection& section,
                    SectionFrame* out) {
  // A zeroed scratch context stands in for the layout's own, so the document's layout is only read
  // while a page is drawn. RtfPageCalc_SetBodyArea works from the few fields set here and from the
  // section.
  RtfLayoutContext frame{};
  frame.layoutResolution = c->resolution;
  frame.pageCount = c->pageNumber;
  frame.column = 1;
  frame.facingPages = document->settings.facingPages;
  RtfPageCalc_SetBodyArea(&frame, &section);
  out->leftMargin = LoadFinite(frame.leftMargin);
  out->topOfBody = LoadFinite(frame.bodyTop);
  out->bodyHeight = LoadFinite(frame.bodyHeight);
  // The header and footer positions go straight into the render context, while the body's values
  // go through `out`. A caller may therefore take over just some of the body's values.
  c->headerY = LoadFinite(frame.headerY);
  c->footerTop = LoadFinite(frame.footerTop);
}

// Columns count from 1. A column's own width wins; without one, the text width less the gaps is
// shared equally. With a page of 12240 twips, margins of 1440 and two columns 720 apart, each gets
// (9360 - 720) / 2 = 4320 twips, or 450 pixels at 150 dots per inch.
double ColumnWidthPx(const RtfSectionProps& props, int32_t column, double r) {
  const int32_t n = props.columnCount > 1 ? props.columnCount : 1;
  const double text = static_cast<double>(props.pageWidth) - props.marginLeft - props.marginRight;
  if (n == 1) return LoadFinite(text * r);
  const int32_t i = column - 1;
  if (i >= 0 && i < kRtfMaxColumns && props.columnDefs[i].width > 0) return props.columnDefs[i].width * r;
  return LoadFinite((text - static_cast<double>(n - 1) * props.columnSpacing) / n * r);
}

// The gap after a column, which counts from 1. An own gap of 0 counts as not given and falls back
// to the section's common spacing.
double ColumnSpacePx(const RtfSectionProps& props, int32_t column, double r) {
  const int32_t i = column - 1;
  if (i >= 0 && i < kRtfMaxColumns && props.columnDefs[i].spaceAfter > 0) return props.columnDefs[i].spaceAfter * r;
  return props.columnSpacing * r;
}

// The column block of a section that covers the page, or null.
const RtfColumnBlock* BlockOfPage(const RtfSection& section, int32_t pageIndex) {
  // A section without a layout has no blocks. The page compared here counts from 0, unlike the
  // context's pageNumber.
  const auto* layout = static_cast<const RtfSectionLayout*>(section.layout);
  if (!layout) return nullptr;
  for (int32_t b = 0; b < layout->blockCount; ++b)
    if (layout->blocks[b].page == pageIndex) return &layout->blocks[b];
  return nullptr;
}

// Both branches force the top byte to FF, since the engine takes the alpha from it; the RGB part
// of a colour that is not 0 is kept.
uint32_t TextColor(uint32_t color) {
  // 0 and the automatic colour are black.
  return color == 0 ? 0xFF000000u : (color | 0xFF000000u);
}

// A paragraph's characters as its lines count them, with the run of each.
struct Piece {
  int32_t run;
  int32_t first;  // first character index of the run
  int32_t length;
};

// The sum of these counts is the character index that a line's firstChar and lastChar refer to, so
// they must agree with the layout's counts. Fields and objects therefore give the count they were
// laid out with, even if the text shown now is longer or shorter. Text counts in bytes of its
// UTF-8 form.
int32_t RunChars(const RtfRun& run) {
  if (run.deleted || run.layoutHidden) return 0;
  if (run.kind == kRtfRunFieldStart || run.kind == kRtfRunObject) return run.layoutChars;
  // Note references carry their number as text.
  if (run.kind == kRtfRunText || run.kind == kRtfRunFootnoteMark || run.kind == kRtfRunEndnoteMark)
    return run.text ? static_cast<int32_t>(run.text->length) : 0;
  if (run.kind == kRtfRunTab || run.kind == kRtfRunPositionalTab) return 1;
  return 0;
}

// A standard horizontal rule's grey.
constexpr uint32_t kRuleGrey = 0xFFA0A0A0u;

// What the drawing helpers share while one paragraph is drawn. RtfLoad_DrawParagraph sets it up,
// passes it to each line and releases `kept` at the end.
struct LineDraw {
  RtfDocument* document;
  RtfPageRenderContext* context;
  const RtfParagraph* paragraph;
  const RtfParaLayout* layout;
  DrawKeptText kept;
  int32_t tabIndex, ptabIndex;
};

double MeasureWidth(LineDraw* d, const char* text, int32_t length, const DrawFontDesc* desc,
                    const RtfCharProps* props) {
  DrawTextSize size{};
  // Measured through the engine, never through the layout's width cache,
  // so that concurrent pages do not write it.
  RtfText_MeasureRunAt(nullptr, d->context->measureEngine, text, length, desc, d->context->resolution,
                       RtfText_KerningOn(props), &size);
  return size.width;
}

// The text calls take the top of the text, so callers subtract this ascent from the baseline. That
// is how runs of different fonts and sizes come to stand on one baseline.
double RunAscent(LineDraw* d, const DrawFontDesc* desc) {
  DrawTextMetrics metrics{};
  DrawObjs_GetTextMetricsEx(d->context->measureEngine, desc, &metrics);
  return metrics.ascent;
}

// A tab leader over [x, x + width] in a line of height L at top y.
int DrawLeader(RtfPageRenderContext* c, int32_t kind, uint32_t color, double x, double width, double top, double L) {
  const double k = kind == 1 ? 0.2 : kind == 3 ? 0.5 : 0.13106;
  const int32_t style = kind == 1 ? 2 : kind == 3 ? 1 : 0;
  const double y = top + L - k * L;
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(c->engine, color, style, &pen, nullptr, std::ceil(L * 0.13106 * 0.5));
  const int status = DrawObjs_Line(c->engine, pen, x, y, x + width, y);
  // The pen is disposed of before the status is looked at, so a failed line does not leak it.
  DrawObjs_DisposeIfSet(c->engine, reinterpret_cast<vkdrw::Disposable*>(pen));
  return status == 1 || status == VK_SUCCESS ? VK_SUCCESS : status;
}

// Superscript raised by a third of the run's size, subscript lowered a
// little, \up and \dn by their half-points.
double BaselineShift(const RtfCharProps& props, double resolution) {
  // Font sizes are in half-points and y grows downwards, so a negative shift raises the text. A
  // superscript of size 24 is 12 points, or 25 pixels at 150 dots per inch, and moves up by 25 *
  // 0.33 = 8.25 pixels.
  const double point = resolution / 72.0;
  double shift = 0;
  if (props.superscript) shift = -props.fontSize / 2.0 * point * 0.33;
  else if (props.subscript) shift = props.fontSize / 2.0 * point * 0.08;
  // This adds to the superscript or subscript shift instead of replacing it. An `up` of 6
  // half-points is 3 points, which raises the text by 6.25 pixels at 150 dots per inch.
  shift += (props.down - props.up) / 2.0 * point;
  return std::isfinite(shift) ? shift : 0;
}

// The list label of a paragraph's first line, its own font at the line's
// baseline.
int DrawLabel(LineDraw* d, double left, double baseline) {
  // A paragraph without a label, or with an empty one, counts as drawn, so its text still follows.
  const auto* number = static_cast<const RtfListNumber*>(d->paragraph->listNumber);
  if (!number || !number->text || !number->text[0]) return VK_SUCCESS;
  DrawFontDesc desc;
  RtfText_MakeFontDesc(&desc, d->document, &number->charProps, d->context->resolution);
  // The ascent is that of the label's own font, which may differ from the fonts of the line;
  // taking it off the baseline lines both up.
  const double y = baseline - RunAscent(d, &desc);
  const int32_t length = static_cast<int32_t>(std::strlen(number->text));
  const int status = DrawObjs_DrawTextKept(&d->kept, d->context->engine, number->text, length, &desc,
                                           TextColor(number->charProps.color), 0, left + d->layout->listX, y);
  return status == 1 ? VK_SUCCESS : status;
}

// A SYMBOL character or a form check box at the pen's place.
int DrawFieldMark(LineDraw* d, const RtfRun& run, const RtfFieldChoice& choice, const std::string& body, double x,
                  double lineTop, double baseline, double lineHeight) {
  // The box is a square as wide as the run was laid out, centred in the height of a taller line.
  // With a line of 40 pixels and a box of 20 it starts 10 pixels below the line's top; in a lower
  // line it starts at the top.
  if (choice.show == kRtfFieldShowCheckBox) {
    const double side = run.layoutWidth;
    const double top = lineTop + (lineHeight > side ? (lineHeight - side) / 2 : 0);
    return RtfFields_DrawCheckBox(d->context, x, top, RtfFields_CheckBoxState(run), TextColor(run.charProps.color),
                                  side);
  }
  DrawFontDesc desc;
  char utf8[8] = {};
  // Fills in both the font and the character to show. If the text stays empty there is nothing to
  // draw, which is not an error.
  RtfFields_SymbolOf(d->document, run, body, d->context->resolution, &desc, utf8);
  if (!utf8[0]) return VK_SUCCESS;
  const int status = DrawObjs_DrawTextKept(&d->kept, d->context->engine, utf8, static_cast<int32_t>(std::strlen(utf8)),
                                           &desc, TextColor(run.charProps.color), 0, x, baseline - RunAscent(d, &desc));
  return status == 1 ? VK_SUCCESS : status;
}

// Declared early because DrawLine boxes runs with it. `side` is 0 for the top, 1 for the left, 2
// for the right and 3 for the bottom, which is not the order of a section's pageBorders array.
int DrawBorderLine(RtfPageRenderContext* c, const RtfBorder& border, int side, double x1, double y1, double x2,
                   double y2);

// A piece of a right-to-left paragraph's line, drawn once its place in the
// visual order is known: its logical start and width, its direction (1
// right-to-left letters, 0 left-to-right letters or digits, -1 neutral) and
// how to draw it at a given start.
struct LinePiece {
  double x, width;
  int32_t direction;
  // Takes the start within the paragraph and adds the paragraph's left edge itself. It may run
  // long after the loop that made it has moved on, so it must hold copies of short-lived text and
  // may point only to things that outlive the line.
  std::function<int(double)> draw;
};

// The direction of a UTF-8 piece: Hebrew, Arabic and their presentation
// forms are right-to-left, letters and digits left-to-right, the rest neutral.
int32_t PieceDirection(const char* text, int32_t length) {
  int32_t direction = -1;
  for (int32_t i = 0; i < length;) {
    const auto c0 = static_cast<unsigned char>(text[i]);
    // A byte that starts no complete sequence is taken alone, so the loop moves on even in broken
    // or cut text. The Hebrew letter D7 90 gives (0x17 << 6) | 0x10 = 0x5D0.
    uint32_t cp = c0;
    int32_t n = 1;
    if (c0 >= 0xF0 && i + 3 < length) { cp = ((c0 & 7u) << 18) | ((text[i + 1] & 63u) << 12) | ((text[i + 2] & 63u) << 6) | (text[i + 3] & 63u); n = 4; }
    else if (c0 >= 0xE0 && i + 2 < length) { cp = ((c0 & 15u) << 12) | ((text[i + 1] & 63u) << 6) | (text[i + 2] & 63u); n = 3; }
    else if (c0 >= 0xC0 && i + 1 < length) { cp = ((c0 & 31u) << 6) | (text[i + 1] & 63u); n = 2; }
    i += n;
    // One right-to-left letter settles the piece at once, even after Latin letters or digits.
    if ((cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF)) return 1;
    if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= 0xC0 && cp < 0x0590))
      direction = 0;
  }
  return direction;
}

// Lays the pieces of a right-to-left line out in visual order from `from`:
// neutrals between left-to-right pieces join them, other neutrals take the
// paragraph's direction; the runs go right to left, a left-to-right run
// keeps its own order.
int DrawPiecesRightToLeft(std::vector<LinePiece>& pieces, double from) {
  const size_t n = pieces.size();
  std::vector<int32_t> level(n, 1);
  for (size_t i = 0; i < n; ++i) {
    // Pieces with letters or digits keep their own direction; only neutral ones need the look
    // around them below.
    if (pieces[i].direction >= 0) {
      level[i] = pieces[i].direction;
      continue;
    }
    // a and b widen to the whole stretch of neutral pieces around i, so that all of a stretch get
    // the same answer. A stretch at either end of the line lacks a neighbour on one side and takes
    // the paragraph's direction.
    size_t a = i, b = i;
    while (a > 0 && pieces[a - 1].direction < 0) --a;
    while (b + 1 < n && pieces[b + 1].direction < 0) ++b;
    const bool ltrBefore = a > 0 && pieces[a - 1].direction == 0;
    const bool ltrAfter = b + 1 < n && pieces[b + 1].direction == 0;
    level[i] = ltrBefore && ltrAfter ? 0 : 1;
  }
  double x = from;
  int status = VK_SUCCESS;
  // Takes groups of equal level from the logical end, because the line is filled from its left
  // edge. For the pieces abc, space, def, space and a Hebrew word, the Hebrew word is drawn first,
  // then the space before it, then abc, space, def in their own order.
  for (size_t end = n; end > 0 && status == VK_SUCCESS;) {
    size_t begin = end - 1;
    while (begin > 0 && level[begin - 1] == level[end - 1]) --begin;
    if (level[end - 1] == 0) {
      for (size_t k = begin; k < end && status == VK_SUCCESS; ++k) {
        status = pieces[k].draw(x);
        x += pieces[k].width;
      }
    } else {
      for (size_t k = end; k > begin && status == VK_SUCCESS; --k) {
        status = pieces[k - 1].draw(x);
        x += pieces[k - 1].width;
      }
    }
    end = begin;
  }
  return status;
}

// Draws one line by walking the paragraph's runs from the first one, counting characters until the
// line's range is reached. x is the pen within the paragraph; `left` and `top` are added only when
// something is drawn.
int DrawLine(LineDraw* d, const RtfLine* line, int32_t index, double left, double top) {
  const RtfParaLayout* layout = d->layout;
  const RtfParagraph* p = d->paragraph;
  // The first line adds its own indent, which may be negative and hang to the left; the sum is
  // kept from passing the paragraph's left edge.
  double x = layout->leftIndent + (index == 0 ? layout->firstIndent : 0);
  if (x < 0) x = 0;
  // A line beside a frame starts right of it.
  if (line->startX > x) x = line->startX;
  const double start = x;
  const double room = line->rightLimit - start;
  // The pen's advance over the line without the spaces that end it.
  const double used = line->curX - start - line->trailingWidth;
  // The paragraph's last line is not stretched when it is justified.
  const bool lastLine = line->next == nullptr;
  const int16_t alignment = p->props.alignment;
  double extraPerSpace = 0;
  // Alignment 0 centres, 3 sets right, 1 and 4 justify, and others stay left. With a room of 600
  // pixels and 540 used, a centred line moves by 30 and a right-set one by 60, while a justified
  // line with 6 inner spaces widens each by 10.
  if (alignment == 0) x += (room - used) / 2;
  else if (alignment == 3) x += room - used;
  else if ((alignment == 1 || alignment == 4) && !lastLine) {
    // The spaces that end the line are left out, as `used` leaves out their width; otherwise the
    // last word would stop short of the right edge.
    const int32_t spaces = line->spaceCount - line->trailingSpaces;
    if (spaces > 0 && room > used) extraPerSpace = (room - used) / spaces;
  }
  if (!std::isfinite(x)) x = start;
  // A line raised by a picture has its baseline at the picture's bottom.
  double ascent = line->ascent;
  if (line->objectFlag && line->objectHeight - line->descent > ascent) ascent = line->objectHeight - line->descent;
  const double baseline = top + line->top + ascent;
  // Comes before the test for an empty line, so a list paragraph without any text still shows its
  // number.
  if (index == 0 && layout->hasListLabel) {
    const int status = DrawLabel(d, left, baseline);
    if (status != VK_SUCCESS) return status;
  }
  if (line->lastChar < line->firstChar) return VK_SUCCESS;
  // A right-to-left paragraph's pieces are kept and drawn in visual order
  // at the end; others are drawn as they come.
  const bool rightToLeft = p->props.rtl != 0;
  std::vector<LinePiece> pieces;
  const double lineFrom = x;
  // Lets the code below draw both kinds of paragraph alike. Left to right, the piece is drawn here
  // and its status returned. Right to left, it is only stored and success returned, so a failure
  // shows up when DrawPiecesRightToLeft runs.
  auto piece = [&](double at, double width, int32_t direction, std::function<int(double)> draw) -> int {
    if (!rightToLeft) return draw(at);
    pieces.push_back(LinePiece{at, width, direction, std::move(draw)});
    return VK_SUCCESS;
  };
  // The character index of the current run's start, comparable with the line's firstChar and
  // lastChar. It has to grow for skipped runs too.
  int32_t at = 0;
  int status = VK_SUCCESS;
  // Form-field shading and the link target of the field being drawn.
  bool shaded = false;
  std::string link;
  for (int32_t r = 0; r < p->runCount && status == VK_SUCCESS; ++r) {
    const RtfRun& run = p->runs[r];
    // Done before the character count is tested, because a field's end counts no characters and is
    // skipped there.
    if (run.kind == kRtfRunFieldEnd) {
      shaded = false;
      link.clear();
    }
    RtfFieldChoice choice;
    std::string body;
    // Asked before the run is compared with the line's range. A field that began on an earlier
    // line thus still gives its shading and link to the runs after it on this line.
    if (run.kind == kRtfRunFieldStart && run.fieldShow != kRtfFieldShowStored) {
      status = RtfFields_DrawChoice(d->document, d->context, run, &choice, &body);
      if (status != VK_SUCCESS) break;
      shaded = choice.show == kRtfFieldShowChoice || choice.show == kRtfFieldShowFormText;
      link = choice.show == kRtfFieldShowLink ? choice.linkTarget : std::string();
    }
    const int32_t n = RunChars(run);
    const int32_t runFirst = at;
    at += n;
    if (n == 0) continue;
    if (runFirst + n <= line->firstChar) {
      if (run.kind == kRtfRunTab) ++d->tabIndex;
      if (run.kind == kRtfRunPositionalTab) ++d->ptabIndex;
      continue;
    }
    // The runs after this one lie beyond the line too. Leaving the loop keeps the status at
    // success, so the stored pieces of a right-to-left line are still drawn.
    if (runFirst > line->lastChar) break;
    if (run.kind == kRtfRunTab || run.kind == kRtfRunPositionalTab) {
      const RtfTabResult* entry = nullptr;
      if (run.kind == kRtfRunTab && layout->tabs && d->tabIndex < layout->tabCount) entry = &layout->tabs[d->tabIndex];
      if (run.kind == kRtfRunPositionalTab && layout->ptabs && d->ptabIndex < layout->ptabCount)
        entry = &layout->ptabs[d->ptabIndex];
      run.kind == kRtfRunTab ? ++d->tabIndex : ++d->ptabIndex;
      if (entry) {
        // A positional tab numbers its fills differently: its 2 becomes 3 here, the leader drawn
        // at half the line's height.
        int32_t leader = entry->leader;
        // Positional-tab fills as the tab leaders of the same look.
        if (run.kind == kRtfRunPositionalTab) leader = leader == 1 ? 1 : leader == 2 ? 3 : leader == 3 ? 4 : leader == 4 ? 2 : 0;
        const double width = entry->width;
        const uint32_t color = TextColor(run.charProps.color);
        RtfPageRenderContext* context = d->context;
        const double lineTop = top + line->top, lineHeight = line->height;
        status = piece(x, width, -1, [=](double nx) {
          return leader > 0 && width > 0 ? DrawLeader(context, leader, color, left + nx, width, lineTop, lineHeight)
                                         : VK_SUCCESS;
        });
        if (status != VK_SUCCESS) break;
        x += entry->width;
      }
      continue;
    }
    // A depth of -1, set when the page starts, hides nothing. The run's characters are already
    // counted above, so leaving it out does not disturb the position of later runs.
    if (run.fieldDepth == d->context->hiddenFieldDepth && d->context->hiddenFieldDepth >= 0) continue;
    if (run.kind == kRtfRunFieldStart && (choice.show == kRtfFieldShowSymbol || choice.show == kRtfFieldShowCheckBox)) {
      const RtfRun* mark = &run;
      const double lineTop = top + line->top, lineHeight = line->height;
      status = piece(x, run.layoutWidth, -1, [=](double nx) {
        return DrawFieldMark(d, *mark, choice, body, left + nx, lineTop, baseline, lineHeight);
      });
      // The pen moves by the width the layout gave the mark, not by what was drawn, so that the
      // text after it stays where the line breaking put it.
      x += run.layoutWidth;
      continue;
    }
    if (run.kind == kRtfRunObject) {
      const auto* object = static_cast<const RtfDrawingObject*>(run.object);
      double ruleWidth = 0, ruleHeight = 0;
      // Only an object of kind 0 is asked whether its picture is a horizontal rule. The test has
      // to come before the general picture drawing below, which would otherwise take the rule as
      // well.
      if (object && object->kind == 0 &&
          RtfDrawing_HorizontalRule(object->picture, d->context->resolution, &ruleWidth, &ruleHeight)) {
        // The rule's own picture is mostly a metafile, never decoded here:
        // a grey bar of the rule's size stands on the baseline.
        const double width = run.layoutWidth;
        RtfPageRenderContext* context = d->context;
        status = piece(x, width, -1, [=](double nx) {
          return width > 0 && ruleHeight > 0
                     ? RtfLoad_FillRect(context, kRuleGrey, left + nx, baseline - ruleHeight, width, ruleHeight)
                     : VK_SUCCESS;
        });
        x += run.layoutWidth;
        continue;
      }
      // The pointer is to the paragraph's own run, which outlives a stored piece.
      const RtfRun* picture = &run;
      status = piece(x, run.layoutWidth, -1, [=](double nx) {
        return RtfDrawing_DrawInlinePicture(d->document, d->context, *picture, left + nx, baseline);
      });
      x += run.layoutWidth;
      continue;
    }
    const char* text = run.text ? run.text->utf8 : nullptr;
    int32_t length = n;
    // A field shows the text chosen for this page. n stays the laid-out count and still places the
    // run in the line, while `length` is the real size of the text.
    if (run.kind == kRtfRunFieldStart) {
      text = choice.text.c_str();
      length = static_cast<int32_t>(choice.text.size());
    }
    if (!text) continue;
    // The part of the run that falls on this line, as offsets into its text with `to` just past
    // the end. A run that starts at 10 with 20 characters, on a line from 15 to 24, gives 5 and
    // 15.
    const int32_t from = line->firstChar > runFirst ? line->firstChar - runFirst : 0;
    int32_t to = line->lastChar < runFirst + n - 1 ? line->lastChar - runFirst + 1 : n;
    // A page number drawn on another page than the one laid out may be longer.
    if (to == n) to = length;
    // Covers the opposite case: a field's text that came out shorter than its laid-out count must
    // not be read past its end.
    if (to > length) to = length;
    DrawFontDesc desc;
    RtfText_MakeFontDesc(&desc, d->document, &run.charProps, d->context->resolution);
    // Holds the capitals for as long as `text` points to them. Only a to z are changed, so the
    // text keeps its byte length and the offsets above stay valid.
    std::string upper;
    if (run.charProps.caps || run.charProps.smallCaps) {
      upper.assign(text, static_cast<size_t>(length));
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      text = upper.c_str();
    }
    const double y = baseline - RunAscent(d, &desc) + BaselineShift(run.charProps, d->context->resolution);
    // Automatic text on a shaded cell takes the colour that reads on it.
    const uint32_t color = run.charProps.color == 0 && d->context->background
                               ? RtfTables_AutoTextColor(d->context->background)
                               : TextColor(run.charProps.color);
    // A percentage; 0 or less means not given and counts as 100.
    const double scale = run.charProps.scaleX > 0 && run.charProps.scaleX != 100 ? run.charProps.scaleX / 100.0 : 1.0;
    // Extra space between characters in pixels. expandTwips wins when it is set; otherwise a unit
    // of `expand` is 5 twips, a quarter of a point. An `expand` of 4 is 20 twips, about 2.08
    // pixels at 150 dots per inch.
    const double extra = (run.charProps.expandTwips != 0 ? run.charProps.expandTwips : run.charProps.expand * 5.0) *
                         d->context->resolution / kLoadTwips;
    // Highlight, else character shading, behind the run's part of the line.
    uint32_t back = 0;
    // The first colour that is set wins, in this order, with the form field's shading last. Both 0
    // and 0xFFFFFFFF count as not set.
    if (run.charProps.highlight && run.charProps.highlight != 0xFFFFFFFFu) back = run.charProps.highlight;
    else if (run.charProps.patternBackground && run.charProps.patternBackground != 0xFFFFFFFFu)
      back = run.charProps.patternBackground;
    else if (run.charProps.background && run.charProps.background != 0xFFFFFFFFu) back = run.charProps.background;
    else if (shaded) back = kRtfFormShading;
    // Kept so that the character border can box all that the run put on this line.
    const double runStartX = x;
    // Word by word: the spaces of justified lines widen.
    const RtfCharProps* props = &run.charProps;
    const double lineTop = top + line->top, lineHeight = line->height;
    // One word (or, in a right-to-left line, a word's letters or the marks
    // before and after them) with its highlight.
    auto word = [&](int32_t i, int32_t j) -> int {
      const double w = (MeasureWidth(d, text + i, j - i, &desc, props) + (j - i) * extra) * scale;
      // Copied: a field's shown text and capitals live for this run only.
      const std::string piece_text(text + i, static_cast<size_t>(j - i));
      const int32_t length = j - i;
      const DrawFontDesc font = desc;
      const std::string target = link;
      // The direction is worked out only for right-to-left paragraphs, as others draw the piece at
      // once and do not use it.
      const int status = piece(x, w, rightToLeft ? PieceDirection(piece_text.data(), length) : -1, [=](double nx) {
        if (back) {
          const int filled = RtfLoad_FillRect(d->context, back | 0xFF000000u, left + nx, lineTop, w, lineHeight);
          if (filled != VK_SUCCESS) return filled;
        }
        // Link text carries its target to the engine as the alternative string.
        const int drawn = target.empty() ? DrawObjs_DrawTextKept(&d->kept, d->context->engine, piece_text.data(), length,
                                                                 &font, color, 0, left + nx, y)
                                         : DrawObjs_DrawText(d->context->engine, piece_text.data(), length, &font, color,
                                                             0, left + nx, y, 0, 0, 0, 0, target.c_str());
        return drawn == 1 ? VK_SUCCESS : drawn;
      });
      // The pen moves on even when the piece was only stored, so that the line's total advance is
      // the same in both cases.
      x += w;
      return status;
    };
    // Word by word: the spaces of justified lines widen.
    for (int32_t i = from; i < to && status == VK_SUCCESS;) {
      // Each pass takes a word and then the spaces after it. One of the two may be empty, as at a
      // leading space, but not both, so i moves forward.
      int32_t j = i;
      while (j < to && text[j] != ' ') ++j;
      if (j > i) {
        if (rightToLeft) {
          // Marks before and after the letters stand on their own, so that
          // the paragraph's direction places them.
          auto mark = [](char c) { return std::strchr(".,;:!?\"'()[]-", c) != nullptr && c != 0; };
          // For "(abc)." a stops after the opening bracket and b after the c, which gives the
          // pieces "(", "abc", ")" and ".". In a word of marks alone a runs up to b, and the first
          // loop below draws them all.
          int32_t a = i, b = j;
          while (a < b && mark(text[a])) ++a;
          while (b > a && mark(text[b - 1])) --b;
          for (int32_t m = i; m < a && status == VK_SUCCESS; ++m) status = word(m, m + 1);
          if (status == VK_SUCCESS && b > a) status = word(a, b);
          for (int32_t m = b; m < j && status == VK_SUCCESS; ++m) status = word(m, m + 1);
        } else {
          status = word(i, j);
        }
        if (status != VK_SUCCESS) break;
      }
      int32_t k = j;
      while (k < to && text[k] == ' ') ++k;
      if (k > j) {
        // Scaled text keeps its spaces at their own width, as the layout
        // measures them.
        double w = MeasureWidth(d, text + j, k - j, &desc, props) + (k - j) * extra;
        // Widens the spaces of a justified line, except those that reach the line's end. If the
        // run itself ends in spaces but more of the line follows in the next run, they are widened
        // too.
        if (k < to || runFirst + k <= line->lastChar) w += extraPerSpace * (k - j);
        const double fill = MeasureWidth(d, text + j, k - j, &desc, props) + (k - j) * extra;
        status = piece(x, w, -1, [=](double nx) {
          return back ? RtfLoad_FillRect(d->context, back | 0xFF000000u, left + nx, lineTop, fill, lineHeight)
                      : VK_SUCCESS;
        });
        if (status != VK_SUCCESS) break;
        x += w;
      }
      i = k;
    }
    // A character border boxes the run's part of the line.
    const RtfBorder& box = run.charProps.border;
    // A run that added no width to this line gets no box.
    if (status == VK_SUCCESS && RtfBorder_Shows(box) && x > runStartX) {
      const double x1 = left + runStartX, x2 = left + x, y1 = top + line->top, y2 = y1 + line->height;
      status = DrawBorderLine(d->context, box, 0, x1, y1, x2, y1);
      if (status == VK_SUCCESS) status = DrawBorderLine(d->context, box, 1, x1, y1, x1, y2);
      if (status == VK_SUCCESS) status = DrawBorderLine(d->context, box, 2, x2, y1, x2, y2);
      if (status == VK_SUCCESS) status = DrawBorderLine(d->context, box, 3, x1, y2, x2, y2);
    }
  }
  // Starts at the place that the alignment gave the line, so centred and right-set lines hold for
  // right-to-left text as well.
  if (status == VK_SUCCESS && rightToLeft) status = DrawPiecesRightToLeft(pieces, lineFrom);
  return status;
}

// The rule for border and shading colours: 0 is black, and every colour gets a full alpha byte.
uint32_t Opaque(uint32_t color) { return color == 0 ? 0xFF000000u : (color | 0xFF000000u); }

int DrawBorderLine(RtfPageRenderContext* c, const RtfBorder& border, int side, double x1, double y1, double x2,
                   double y2) {
  // Border widths are in twips and are cut to whole pixels but stay at least one pixel wide, so
  // that thin borders do not vanish. 15 twips at 150 dots per inch are 1.56 pixels and give 1.
  double width = std::trunc(border.width * c->resolution / kLoadTwips);
  if (width < 1) width = 1;
  // The left and right sides move outwards by half their width, so the line lies beside the box,
  // and grow by half a width at both ends, which closes the corners. A left side 4 pixels wide
  // moves 2 to the left and reaches 2 further up and down.
  if (side == 1 || side == 2) {
    const double shift = side == 1 ? -width / 2 : width / 2;
    x1 += shift;
    x2 += shift;
    y1 -= width / 2;
    y2 += width / 2;
  }
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(c->engine, Opaque(border.color), 0, &pen, nullptr, width);
  const int status = DrawObjs_Line(c->engine, pen, x1, y1, x2, y2);
  DrawObjs_DisposeIfSet(c->engine, reinterpret_cast<vkdrw::Disposable*>(pen));
  return status == 1 || status == VK_SUCCESS ? VK_SUCCESS : status;
}

// Shading under the paragraph, then its borders.
int DrawBordersAndShading(RtfPageRenderContext* c, const RtfParagraph* paragraph, const RtfParaLayout* layout,
                          double left, double top) {
  // The paragraph must have a first line, as its right limit gives the box its right edge; the
  // caller tests for that.
  const RtfParaProps& p = paragraph->props;
  const double r = c->resolution / kLoadTwips;
  const double boxLeft = left + layout->leftIndent;
  const double right = left + layout->firstLine->rightLimit + (RtfBorder_Shows(p.borderRight) ? p.borderRight.spacing * r : 0);
  const double bottom = top + layout->textHeight;
  int status = VK_SUCCESS;
  // A background of 0 or white counts as none, whatever its top byte holds, and leaves the shading
  // percentage to decide.
  const bool background = p.patternBackground != 0 && (p.patternBackground & 0xFFFFFFu) != 0xFFFFFFu;
  if (background) {
    status = RtfLoad_FillRect(c, Opaque(p.patternBackground), boxLeft, top, right - boxLeft, layout->textHeight);
  } else if (p.shading > 0 && p.shading <= 10000) {
    // An unset or automatic pattern colour shades in black.
    const uint32_t base = p.patternColor == 0xFFFFFFFFu || p.patternColor == 0 ? 0 : p.patternColor;
    // Shading is in hundredths of a percent, and the colour is lightened by the part that is
    // missing to 10000. Black at 2500 gets 0.75 * 255 = 191.25 added to each channel, a light grey
    // of 191; at 10000 the colour stays as it is.
    const double lift = (1 - p.shading / 10000.0) * 255;
    uint32_t color = 0xFF000000u;
    // Works on the three colour bytes one at a time and caps each at 255, so that a bright channel
    // does not run over into the next.
    for (int shift = 0; shift < 24; shift += 8) {
      const double v = ((base >> shift) & 0xFF) + lift;
      color |= static_cast<uint32_t>(v > 255 ? 255 : v) << shift;
    }
    status = RtfLoad_FillRect(c, color, boxLeft, top, right - boxLeft, layout->textHeight);
  }
  if (status == 1) status = VK_SUCCESS;
  if (status != VK_SUCCESS) return status;
  // Without a bottom border to close the box, the sides run on through the space after the
  // paragraph.
  const double sideBottom = RtfBorder_Shows(p.borderBottom) ? bottom : bottom + layout->spaceAfter;
  if (RtfBorder_Shows(p.borderTop)) status = DrawBorderLine(c, p.borderTop, 0, boxLeft, top, right, top);
  if (status == VK_SUCCESS && RtfBorder_Shows(p.borderLeft)) status = DrawBorderLine(c, p.borderLeft, 1, boxLeft, top, boxLeft, sideBottom);
  if (status == VK_SUCCESS && RtfBorder_Shows(p.borderRight)) status = DrawBorderLine(c, p.borderRight, 2, right, top, right, sideBottom);
  if (status == VK_SUCCESS && RtfBorder_Shows(p.borderBottom)) {
    // Raises the bottom border by its own width to keep it within the height of the text.
    const double w = std::trunc(p.borderBottom.width * r);
    status = DrawBorderLine(c, p.borderBottom, 3, boxLeft, bottom - w, right, bottom - w);
  }
  return status;
}

// The section's page borders, by the low bits of \pgbrdropt: 1 its first
// page only, 2 all but its first, 4 to 7 none, else every page.
int DrawPageBorders(RtfPageRenderContext* c, const RtfSection& section) {
  const RtfSectionProps& props = section.props;
  const RtfPageBorderSide* sides = props.pageBorders;  // top, bottom, right, left
  if (!sides[0].present && !sides[1].present && !sides[2].present && !sides[3].present) return VK_SUCCESS;
  const auto* layout = static_cast<const RtfSectionLayout*>(section.layout);
  // The section's layout knows on which page it begins; without a layout the section is taken to
  // begin on page 1.
  const bool first = c->pageNumber == (layout ? layout->firstPage : 1);
  const int32_t which = props.pageBorderOptions & 7;
  if (which >= 4 || (which == 1 && !first) || (which == 2 && first)) return VK_SUCCESS;
  const double r = c->resolution / kLoadTwips;
  const double w = props.pageWidth * r, h = props.pageHeight * r;
  // A side that is not present adds no distance, so the sides that are drawn still meet the
  // corners at the margin or page edge.
  auto space = [&](int i) { return sides[i].present ? sides[i].border.spacing * r : 0.0; };
  double left, top, right, bottom;
  // With bit 0x20 the spacing is measured inwards from the page's edges, else outwards from the
  // text margins. At 150 dots per inch, with a margin of 1440 twips and a spacing of 480, the left
  // border lies at 50 pixels in the first case and at 150 - 50 = 100 in the second.
  if (props.pageBorderOptions & 0x20) {
    left = space(3);
    top = space(0);
    right = w - space(2);
    bottom = h - space(1);
  } else {
    left = props.marginLeft * r - space(3);
    top = props.marginTop * r - space(0);
    right = w - (props.marginRight * r - space(2));
    bottom = h - (props.marginBottom * r - space(1));
  }
  int status = VK_SUCCESS;
  // The array's index and the side number differ here: sides[3] is the left and is drawn as side
  // 1, while sides[1] is the bottom and is drawn as side 3.
  if (sides[0].present) status = DrawBorderLine(c, sides[0].border, 0, left, top, right, top);
  if (status == VK_SUCCESS && sides[3].present) status = DrawBorderLine(c, sides[3].border, 1, left, top, left, bottom);
  if (status == VK_SUCCESS && sides[2].present) status = DrawBorderLine(c, sides[2].border, 2, right, top, right, bottom);
  if (status == VK_SUCCESS && sides[1].present) status = DrawBorderLine(c, sides[1].border, 3, left, bottom, right, bottom);
  return status;
}

// Draws a paragraph item at the context's cursor, in whole or in part. Other items and deleted
// paragraphs count as drawn. The cursor does not move here; the caller advances it.
int DrawPiece(RtfDocument* document, RtfPageRenderContext* context, const RtfContentItem& item,
              const RtfParaSplit* split, int32_t continuation) {
  if (item.kind != kRtfItemParagraph || !item.paragraph || item.paragraph->deleted) return VK_SUCCESS;
  // A frame's paragraph at the frame's place.
  const auto* layout = static_cast<const RtfParaLayout*>(item.paragraph->layout);
  // A frame has its own place on the page, so both the cursor and the split are left out and the
  // paragraph is drawn whole.
  if (layout && layout->isFramed && layout->frame)
    return RtfLoad_DrawParagraph(document, context, item.paragraph, nullptr, 0, layout->frame->x, layout->frame->y);
  return RtfLoad_DrawParagraph(document, context, item.paragraph, split, continuation, context->curX, context->curY);
}

// How far a paragraph moves the cursor down. A framed one stands outside the flow and takes no
// room, as does one without a layout.
double WholeHeight(const RtfParagraph* paragraph) {
  const auto* layout = static_cast<const RtfParaLayout*>(paragraph->layout);
  if (!layout || layout->isFramed) return 0;
  return layout->spaceBefore + layout->wrapOffset + layout->textHeight + layout->spaceAfter;
}

// The height that the layout recorded for a paragraph's part at the top of a page or column; 0
// when the position splits no paragraph.
double SplitHeight(const RtfLayoutPos& pos) {
  return pos.hasParaSplit ? pos.paraSplit.usedHeight + pos.paraSplit.restHeight : 0.0;
}
}  // namespace

// 3 is given for each row, 4 is added for the first and 8 for the last. In a bitmap of 100 rows,
// row 0 gives 7, row 50 gives 3 and row 99 gives 11; a single row is both first and last and gives
// 15.
uint32_t RtfLoad_RowFlags(int32_t row, int32_t height) {
  return 3u | (row == 0 ? 4u : 0u) | (row == height - 1 ? 8u : 0u);
}

// Pen and brush share the colour, so the edge does not stand out. The colour is passed on as it
// is, and callers must put the alpha byte in themselves.
int RtfLoad_FillRect(RtfPageRenderContext* context, uint32_t color, double x, double y, double width, double height) {
  vkdrw::Brush* brush = nullptr;
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakeBrush(context->engine, color, 0, 0, &brush);
  DrawObjs_MakePen(context->engine, color, 0, &pen, nullptr, 1);
  const int status = DrawObjs_Rectangle(context->engine, pen, brush, x, y, width, height);
  DrawObjs_DisposeIfSet(context->engine, reinterpret_cast<vkdrw::Disposable*>(brush));
  DrawObjs_DisposeIfSet(context->engine, reinterpret_cast<vkdrw::Disposable*>(pen));
  return status;
}

// Draws the lines of a paragraph, or of the part that `split` names. The order decides what covers
// what: shading and borders, the shapes behind the text, the lines, then the shapes in front. x
// and y count from the body's corner, and the margins are added here. A paragraph that was not
// laid out is a format error.
int RtfLoad_DrawParagraph(RtfDocument* document, RtfPageRenderContext* context, const RtfParagraph* paragraph,
                          const RtfParaSplit* split, int32_t continuation, double x, double y) {
  const auto* layout = paragraph ? static_cast<const RtfParaLayout*>(paragraph->layout) : nullptr;
  if (!layout) return VK_ERR_FORMAT;
  // Both ends are included, and a last line of -1 means up to the paragraph's end.
  const int32_t first = split ? split->firstLine : 0;
  const int32_t last = split ? split->lastLine : -1;
  const double left = x + context->leftMargin;
  // Line tops hold the space before (the first line starts below it).
  double top = y + context->topOfBody + layout->wrapOffset;
  LineDraw d{document, context, paragraph, layout, DrawKeptText{}, 0, 0};
  int status = VK_SUCCESS;
  // A part of a paragraph starts at its first line's top.
  const RtfLine* line = layout->firstLine;
  int32_t index = 0;
  for (; line && index < first; line = line->next) ++index;
  // A part from line k > 0 puts that line at the top; a part from line 0
  // that continues loses the space before (the first line's top holds it).
  if (first > 0 && line) top -= line->top;
  else if (continuation && !layout->pageBreakBefore) top -= layout->spaceBefore;
  if (first == 0 && layout->firstLine) {
    status = DrawBordersAndShading(context, paragraph, layout, left, top + layout->spaceBefore);
    if (status == VK_SUCCESS && !context->storyShapesApart)
      status = RtfDrawing_DrawParagraphShapes(document, context, paragraph, top + layout->spaceBefore, left,
                                              layout->width, 1);
    if (status != VK_SUCCESS) return status;
  }
  // Tab entries of the lines before the part.
  if (first > 0) {
    const RtfLine* before = RtfParaLayout_Line(layout, first - 1);
    int32_t at = 0;
    for (int32_t r = 0; before && r < paragraph->runCount; ++r) {
      const int32_t n = RunChars(paragraph->runs[r]);
      if (n > 0 && at + n - 1 <= before->lastChar) {
        if (paragraph->runs[r].kind == kRtfRunTab) ++d.tabIndex;
        if (paragraph->runs[r].kind == kRtfRunPositionalTab) ++d.ptabIndex;
      }
      at += n;
    }
  }
  for (; line && status == VK_SUCCESS && (last < 0 || index <= last); line = line->next, ++index) {
    const int32_t tabs = d.tabIndex, ptabs = d.ptabIndex;
    status = DrawLine(&d, line, index, left, top);
    d.tabIndex = tabs;
    d.ptabIndex = ptabs;
    // The entries of this line's tabs are used up.
    int32_t at = 0;
    for (int32_t r = 0; r < paragraph->runCount; ++r) {
      const int32_t n = RunChars(paragraph->runs[r]);
      if (n > 0 && at >= line->firstChar && at <= line->lastChar) {
        if (paragraph->runs[r].kind == kRtfRunTab) ++d.tabIndex;
        if (paragraph->runs[r].kind == kRtfRunPositionalTab) ++d.ptabIndex;
      }
      at += n;
    }
    // The load's status is looked at after every line, so that a stop it reports takes effect
    // within a long paragraph.
    if (status == VK_SUCCESS) status = Rtf_StatusCheck(context->status);
  }
  // Runs after a failed line as well. The earlier return above needs no release, as no text has
  // been drawn by then.
  DrawObjs_ReleaseKeptText(&d.kept);
  // Shapes in front of the text, once for the paragraph's first part.
  if (status == VK_SUCCESS && first == 0 && layout->firstLine && !context->storyShapesApart)
    status = RtfDrawing_DrawParagraphShapes(document, context, paragraph, y + context->topOfBody + layout->wrapOffset +
                                                                    layout->spaceBefore,
                                            left, layout->width, 0);
  return status;
}

// Adds up the widths and gaps of the columns to the left, so column 1 starts at 0. With columns of
// 450 pixels and gaps of 75, column 2 starts at 525.
double RtfLoad_ColumnLeft(const RtfSectionProps& props, int32_t column, double r) {
  double x = 0;
  for (int32_t k = 1; k < column && k <= kRtfMaxColumns; ++k) x += ColumnWidthPx(props, k, r) + ColumnSpacePx(props, k, r);
  return LoadFinite(x);
}

double RtfLoad_ColumnWidth(const RtfSectionProps& props, int32_t column, double r) {
  return ColumnWidthPx(props, column, r);
}

// Draws one page from its first item to its last, as the layout recorded them, moving curX and
// curY the way the layout did. RtfLoad_SetupPage must have filled in the page, the section, the
// engine and the resolution. Page borders, header and footer, and notes come before the body's
// items.
int RtfLoad_DrawPage(RtfDocument* document, RtfPageRenderContext* c) {
  const RtfLayoutContext* layout = document->layout;
  const RtfPage& page = *c->page;
  RtfContentItem* items = document->body->items;
  const int32_t count = document->body->itemCount;
  const double r = c->resolution / kLoadTwips;
  c->curX = c->curY = 0;
  // No field is hidden when a page starts; a value left from elsewhere would drop runs in
  // DrawLine.
  c->hiddenFieldDepth = -1;
  c->column = 1;
  SectionFrame frame{};
  FrameOfSection(document, c, *c->section, &frame);
  c->leftMargin = frame.leftMargin;
  c->topOfBody = c->bodyTop = frame.topOfBody;
  c->bodyHeight = frame.bodyHeight;
  int status = DrawPageBorders(c, *c->section);
  if (status == VK_SUCCESS) status = RtfSection_DrawHeaderFooter(document, c, c->section);
  if (status != VK_SUCCESS) return status;
  const int32_t pageIndex = c->pageNumber - 1;
  const bool lastPage = c->pageNumber >= layout->pageCount;
  // A page without items or without a recorded start shows just its borders, header and footer.
  if (count == 0 || !page.start.valid) return VK_SUCCESS;
  {
    // The last page runs to the document's last item whatever its recorded end says. The notes
    // need this range to find the references that fall on the page.
    const int32_t lastItem = lastPage ? count - 1 : (page.end.valid ? page.end.index : count - 1);
    if (!page.start.notesOnly) status = RtfNotes_DrawPageNotes(document, c, page.start.index, lastItem);
    if (status == VK_SUCCESS) status = RtfNotes_DrawEndnotes(document, c);
    // A page that holds only notes has no body to draw.
    if (status != VK_SUCCESS || page.start.notesOnly) return status;
  }
  int32_t i = page.start.index;
  const RtfColumnBlock* block = BlockOfPage(*c->section, pageIndex);
  // The page both starts and ends inside one item, such as a paragraph longer than a page. That
  // item has to be drawn once with both limits, and then the page is done.
  const bool sameItem = !lastPage && page.end.valid && page.end.index == page.start.index;
  const int32_t lastDrawn = lastPage ? count - 1 : (page.end.valid ? page.end.index : count - 1);
  // The row at which the page ends while its table goes on to the next page, or -1 when the page
  // does not end inside a table.
  c->pageLastRow = lastDrawn >= 0 && lastDrawn < count && items[lastDrawn].kind == kRtfItemRow &&
                           !RtfTables_IsLastRow(items, count, lastDrawn)
                       ? lastDrawn
                       : -1;
  // The page starts inside a row, or with a row under repeated header rows.
  if (page.start.kind == 1 && page.start.rowSplit && i >= 0 && i < count && items[i].kind == kRtfItemRow) {
    // The row's end on this page matters only if the page ends in the same row; otherwise the rest
    // of the row is drawn.
    const RtfRowSplit* to = sameItem && page.end.kind == 1 ? page.end.rowSplit : nullptr;
    double drawn = 0;
    status = RtfTables_DrawRow(document, c, items, i, count, page.start.rowSplit, to, c->curX, c->curY, 1, &drawn);
    c->curY += drawn;
    ++i;
    if (sameItem || status != VK_SUCCESS) return status;
  }
  // The page starts inside a paragraph: its part first.
  if (page.start.kind == 0 && page.start.hasParaSplit && i >= 0 && i < count) {
    RtfParaSplit split = page.start.paraSplit;
    if (sameItem && page.end.hasParaSplit) split.lastLine = page.end.paraSplit.lastLine;
    status = DrawPiece(document, c, items[i], &split, 1);
    // Moves on by the height from the layout, so that the next item lands where the layout counted
    // on it.
    c->curY += SplitHeight(page.start);
    ++i;
    if (sameItem) return status;
  }
  const int32_t endIndex = lastPage ? count - 1 : (page.end.valid ? page.end.index : count - 1);
  for (; i <= endIndex && i < count && status == VK_SUCCESS; ++i) {
    const RtfContentItem& item = items[i];
    // The next column starts at this item.
    if (block && c->column < block->columnsUsed && c->column < kRtfMaxColumns) {
      // Blocks store their columns from 0 while c->column counts from 1, so this index gives the
      // next column. The test against kRtfMaxColumns above keeps it inside the array.
      const RtfLayoutPos& next = block->columns[c->column].start;
      if (next.valid && next.index == i) {
        const RtfSectionProps& props = c->section->props;
        if (next.kind == 0 && next.hasParaSplit && next.paraSplit.firstLine > 0) {
          RtfParaSplit head{0, next.paraSplit.firstLine - 1, 0, 0, 0, 0};
          status = DrawPiece(document, c, item, &head, 0);
          if (status != VK_SUCCESS) break;
        }
        // Uses the width and gap of the column being left, so it must come before the column
        // number goes up.
        c->curX += ColumnWidthPx(props, c->column, r) + ColumnSpacePx(props, c->column, r);
        ++c->column;
        if (c->column > kRtfMaxColumns) return VK_ERR_FORMAT;
        c->curY = next.startY;
        if (next.kind == 0 && next.hasParaSplit) {
          RtfParaSplit part = next.paraSplit;
          // The page may end in the same paragraph that opens the column; then the part stops at
          // the page's last line.
          if (i == endIndex && !lastPage && page.end.hasParaSplit) part.lastLine = page.end.paraSplit.lastLine;
          status = DrawPiece(document, c, item, &part, 1);
          c->curY += SplitHeight(next);
        } else if (item.kind == kRtfItemParagraph && item.paragraph) {
          status = DrawPiece(document, c, item, nullptr, 0);
          c->curY += WholeHeight(item.paragraph);
        } else if (item.kind == kRtfItemRow && item.row) {
          const RtfRowSplit* to = i == endIndex && !lastPage && page.end.kind == 1 ? page.end.rowSplit : nullptr;
          double drawn = 0;
          status = RtfTables_DrawRow(document, c, items, i, count, next.kind == 1 ? next.rowSplit : nullptr, to,
                                     c->curX, c->curY, 1, &drawn);
          c->curY += drawn;
        }
        if (status == VK_SUCCESS) status = Rtf_StatusCheck(c->status);
        continue;
      }
    }
    if (item.kind == kRtfItemParagraph && item.paragraph) {
      // The page ends inside this paragraph, so only its lines up to the recorded one are drawn
      // here and the next page takes the rest.
      const bool endPiece = i == endIndex && !lastPage && page.end.hasParaSplit && page.end.paraSplit.lastLine >= 0;
      RtfParaSplit head{0, endPiece ? page.end.paraSplit.lastLine : -1, 0, 0, 0, 0};
      if (!item.paragraph->deleted) status = DrawPiece(document, c, item, endPiece ? &head : nullptr, 0);
      const auto* pl = static_cast<const RtfParaLayout*>(item.paragraph->layout);
      // An empty paragraph right after a page break takes no height, so the text that follows
      // starts where the break left the cursor.
      const bool afterBreak = i > 0 && items[i - 1].kind == kRtfItemBreak && items[i - 1].breakKind &&
                              *items[i - 1].breakKind == kRtfBreakPage && pl && pl->isEmpty &&
                              item.paragraph->runCount == 0;
      if (!afterBreak) c->curY += WholeHeight(item.paragraph);
    } else if (item.kind == kRtfItemRow && item.row) {
      const RtfRowSplit* to = i == endIndex && !lastPage && page.end.kind == 1 ? page.end.rowSplit : nullptr;
      double drawn = 0;
      status = RtfTables_DrawRow(document, c, items, i, count, nullptr, to, c->curX, c->curY, 0, &drawn);
      c->curY += drawn;
    } else if (item.kind == kRtfItemBreak && item.breakKind && *item.breakKind == kRtfBreakSection &&
               i != page.start.index && c->sectionIndex + 1 < document->sectionCount) {
      // Reached only for a break after the page's first item. The section at the page's start
      // comes from the page's record, and counting a break at that place would go one section too
      // far.
      ++c->sectionIndex;
      c->section = &document->sections[c->sectionIndex];
      c->column = 1;
      c->curX = 0;
      const auto* next = static_cast<const RtfSectionLayout*>(c->section->layout);
      c->curY = next ? next->firstStartY : 0;
      block = BlockOfPage(*c->section, pageIndex);
      // The block's start on this very page is preferred over the section's first start and over
      // 0. Without a block the test for the next column above is switched off.
      if (block) c->curY = block->startY;
      // Only the left margin is taken over. The top and height of the body stay those of the
      // section that opened the page, because both sections share one body area.
      FrameOfSection(document, c, *c->section, &frame);
      c->leftMargin = frame.leftMargin;
    }
    if (status == VK_SUCCESS) status = Rtf_StatusCheck(c->status);
  }
  return status;
}

// Checks the page number, which counts from 1, and gets the bitmap and engine ready. On an error
// it leaves what it has made in the context, and RtfLoad_RenderPage releases it.
int RtfLoad_SetupPage(FilterLoadRecord* load, uint64_t file, RtfDocument* document, int32_t pageNumber,
                      RtfPageRenderContext* c) {
  RtfLayoutContext* layout = document->layout;
  if (!layout || !layout->pages || pageNumber < 1 || pageNumber > layout->pageCount) return VK_ERR_FORMAT;
  c->fileHandle = file;
  c->loadFromMemory = load->LoadFromMemory;
  c->pageNumber = pageNumber;
  c->pageCount = document->pageCount;
  c->page = &layout->pages[pageNumber - 1];
  // A section number outside the document falls back to the first section.
  c->sectionIndex = c->page->section >= 0 && c->page->section < document->sectionCount ? c->page->section : 0;
  c->section = &document->sections[c->sectionIndex];
  c->resolution = layout->layoutResolution > 0 ? layout->layoutResolution : 150.0;
  c->measureEngine = layout->engine;
  // The host's resolution: of the load, of its bitmap, of the file information.
  double output = layout->outputResolution;
  // A later line overrides an earlier one, so the weakest source comes first. With 150 from the
  // layout, 200 from the bitmap and 300 from the load, the page comes out at 300.
  if (load->FileInfo && load->FileInfo->XResolution > 0) output = load->FileInfo->XResolution;
  if (load->Bitmap && load->Bitmap->XResolution > 0) output = load->Bitmap->XResolution;
  if (load->Resolution > 0) output = load->Resolution;
  // Written as a negated test so that NaN falls back to 150 as well.
  if (!(output > 0)) output = 150.0;
  c->outputResolution = output;
  const double r = c->resolution / kLoadTwips;
  c->pageWidth = c->section->props.pageWidth * r;
  c->pageHeight = c->section->props.pageHeight * r;
  // The page's size in output pixels, cut to whole ones. 12240 twips are 1275 pixels at a layout
  // of 150, and 2550 at an output of 300.
  int64_t width = static_cast<int64_t>(c->pageWidth * output / c->resolution);
  int64_t height = static_cast<int64_t>(c->pageHeight * output / c->resolution);
  // A size that the host's bitmap already has wins over the computed one.
  if (load->Bitmap && load->Bitmap->Width > 0 && load->Bitmap->Height > 0) {
    width = load->Bitmap->Width;
    height = load->Bitmap->Height;
  }
  // Checked before anything is allocated, and before the sizes are narrowed to 32 bits below.
  if (width < 1 || height < 1 || width > kRtfMaxPagePixels || height > kRtfMaxPagePixels) return VK_ERR_FORMAT;
  c->bitmap = static_cast<BITMAPHANDLE*>(RtfMem_Alloc(sizeof(BITMAPHANDLE), __LINE__));
  if (!c->bitmap) return RtfMem_Failed(sizeof(BITMAPHANDLE));
  int status = V_InitBitmap(c->bitmap, sizeof(BITMAPHANDLE), static_cast<int32_t>(width), static_cast<int32_t>(height), 24);
  if (status != VK_SUCCESS) return status;
  if (load->Engine) {
    // The host's engine draws; no pixels of ours.
    c->engine = static_cast<vkdrw::Engine*>(load->Engine);
    // The host keeps its engine; with 0 here the release code does not destroy it. bitmapAllocated
    // stays unset too, so no rows are delivered in this case.
    c->ownsEngine = 0;
  } else {
    status = V_AllocateBitmap(c->bitmap, VK_MEMORY_CONVENTIONAL);
    if (status != VK_SUCCESS) return status;
    // Set as soon as the pixels exist, so that a failure in the steps below still frees them.
    c->bitmapAllocated = 1;
    // The page starts out white, because the drawing puts down only what stands on it.
    V_FillBitmap(c->bitmap, 0xFFFFFF);
    c->bitmap->XResolution = c->bitmap->YResolution = static_cast<int32_t>(output);
    status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &c->engine, c->bitmap);
    if (status != VK_SUCCESS) return status;
    if (!c->engine) return VK_ERR_NO_MEMORY;
    c->ownsEngine = 1;
  }
  DrawObjs_SetHighQuality(c->engine);
  // The scale from layout to output is not yet set on the engine, so this rectangle is in output
  // pixels and takes the bitmap's size.
  if (load->BackgroundFlag == 12) {
    const uint32_t color = load->BackgroundColor & 0xFFFFFFu;
    if (color != 0xFFFFFFu) RtfLoad_FillRect(c, color | 0xFF000000u, 0, 0, static_cast<double>(width), static_cast<double>(height));
  }
  return VK_SUCCESS;
}

// Hands the finished bitmap to the host row by row, from the top down. Without a callback there is
// nobody to give rows to, and that counts as success.
int RtfLoad_DeliverRows(FilterLoadRecord* load, BITMAPHANDLE* bitmap) {
  if (!bitmap) return 0;
  if (!load || !load->Callback) return VK_SUCCESS;
  const uint32_t bytes = static_cast<uint32_t>(bitmap->BytesPerLine);
  // One buffer serves all rows, so a row's content lasts only until the next one is read. At least
  // one byte is asked for, so a null result can only mean failure.
  auto* row = static_cast<uint8_t*>(RtfMem_Alloc(bytes ? bytes : 1, __LINE__));
  if (!row) return RtfMem_Failed(bytes);
  // Opens the bitmap for reading. Once this has succeeded, every way out passes through
  // V_IntReleaseBitmap below; on failure only the row buffer has to go.
  int status = V_IntAccessBitmap(bitmap, 0);
  if (status != VK_SUCCESS) {
    RtfMem_Free(row, __LINE__);
    return status;
  }
  const int32_t height = bitmap->Height;
  for (int32_t y = 0; y < height; ++y) {
    const int got = V_GetBitmapRow(bitmap, row, y, bytes);
    if (got <= 0) {
      status = got;
      break;
    }
    // A callback that returns anything but success ends the delivery, and its status becomes the
    // result.
    status = load->Callback(load->FileInfo, bitmap, row, RtfLoad_RowFlags(y, height), y, 1, load->UserData);
    if (status != VK_SUCCESS) break;
  }
  // Takes in the status so far and gives back the final one, so an earlier failure is handed
  // through the release.
  status = V_IntReleaseBitmap(bitmap, 1, status);
  RtfMem_Free(row, __LINE__);
  return status;
}

// Renders one page from start to end: set up, scale the engine, draw, then deliver the rows. The
// render context belongs to this call and is freed on every path once it exists.
int RtfLoad_RenderPage(FilterLoadRecord* load, uint64_t file, RtfDocument* document, int32_t pageNumber) {
  if (!document || !load) return VK_ERR_FORMAT;
  auto* c = RtfMem_New<RtfPageRenderContext>(__LINE__);
  if (!c) return RtfMem_Failed(sizeof(RtfPageRenderContext));
  // Undoes whatever the setup managed to make, so it can run at any stage. The engine goes before
  // the bitmap it draws on.
  auto release = [&]() {
    if (c->ownsEngine && c->engine) V_Drw_Destroy(c->engine);
    c->engine = nullptr;
    if (c->bitmap) {
      if (c->bitmapAllocated) V_FreeBitmap(c->bitmap);
      RtfMem_Free(c->bitmap, __LINE__);
    }
    RtfMem_Free(c, __LINE__);
  };
  int status = RtfLoad_SetupPage(load, file, document, pageNumber, c);
  if (status != VK_SUCCESS) {
    release();
    return status;
  }
  c->status = load->Status;
  VK_MATRIX matrix;
  // Gives the matrix a defined value before the engine fills it in.
  V_Matrix_Identity(&matrix);
  c->engine->GetTransform(&matrix);
  // Drawing is done in layout pixels, and this factor brings them to the output. A layout at 150
  // and an output of 300 give 2. It is joined to the transform that the engine already has, so a
  // host's own placement of the page is kept.
  const double s = c->outputResolution / c->resolution;
  V_Matrix_ScalePrepend(&matrix, s, s);
  c->engine->SetTransform(&matrix);
  status = RtfLoad_DrawPage(document, c);
  // An engine of ours is closed before the bitmap's rows are read. Clearing the pointer and the
  // flag keeps release() from destroying it a second time.
  if (c->ownsEngine && c->engine) V_Drw_Destroy(c->engine);
  c->engine = nullptr;
  c->ownsEngine = 0;
  // Rows go out only when the page was drawn without error and the pixels are ours; a page drawn
  // on the host's engine has none to deliver.
  if (status == VK_SUCCESS && c->bitmapAllocated) status = RtfLoad_DeliverRows(load, c->bitmap);
  release();
  return status;
}
