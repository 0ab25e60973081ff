// Drawing laid-out text: the lines that pagination and header measuring
// marked are placed one below the other with the same spacing rules, table
// rows are drawn by the table drawing, and each line's characters by kind.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "CpsPropLayout.h"
#include "DocFlow.h"
#include "DocList.h"
#include "DocLoad.h"
#include "DocPictures.h"
#include "DocShapeDrawing.h"
#include "DocTable.h"
#include "DrawObjects.h"
#include "DocText.h"
#include "PendingDocLayout.h"
#include "vkstatus.h"

namespace {

bool IsTextKind(int32_t kind) {
  return kind == kDocCharText || kind == kDocCharOpenParen || kind == kDocCharBreakOpportunity;
}

// An East Asian character, which LibreOffice spreads a justified line's
// room after as after a space.
bool EastAsianText(const DocCharRecord& c) { return IsTextKind(c.kind) && Doc_IsEastAsian(c.ch); }

// A hidden space is not on the line: it takes none of the justification.
bool Stretchable(const DocStory* s, int32_t i) {
  const DocCharRecord& c = s->chars[i];
  if (c.kind == kDocCharHidden || (c.ch != 0x20 && !EastAsianText(c))) return false;
  const DocRunRecord* run = c.run >= 0 && c.run < s->runCount ? &s->runs[c.run] : nullptr;
  return !(run && (run->hidden || (c.ch == 0x20 && run->underline)));
}

// The end on the line of the field that begins at i (nested fields counted), or last.
int32_t FieldStop(const DocStory* story, int32_t i, int32_t last) {
  int32_t stop = i + 1, depth = 1;
  for (; stop < last; ++stop) {
    const uint16_t ch = story->chars[stop].ch;
    if (ch == 0x13) ++depth;
    if (ch == 0x15 && --depth == 0) break;
  }
  return stop;
}

// Width of the line's characters that are drawn, trailing spaces and marks left out.
double NaturalWidth(const DocStory* s, int32_t first, int32_t last, int32_t* trailing) {
  int32_t end = last;
  // Trailing spaces, marks and hidden text take no room; a picture (its
  // character is a control code) does.
  while (end >= first && s->chars[end].kind != kDocCharPicture &&
         (s->chars[end].ch == 0x20 || s->chars[end].ch < 0x20 || s->chars[end].kind == kDocCharHidden))
    --end;
  if (trailing) *trailing = end;
  double w = 0;
  for (int32_t k = first; k <= end; ++k) {
    const DocCharRecord& c = s->chars[k];
    if (c.kind == kDocCharHidden || c.kind == kDocCharField) continue;
    if (std::isfinite(c.width)) w += c.width;
  }
  return w;
}

double ColumnWidthPixels(const DocSection* s, int32_t column, int32_t marginal) {
  int32_t w = !marginal && column >= 0 && column < kDocMaxSectionColumns ? s->columnWidths[column] : 0;
  if (w <= 0) w = s->pageWidth - s->leftMargin - s->rightMargin;
  if (w <= 0) w = 1440;
  // The width pagination broke the lines at: a forced page size has set the
  // columns already (its horizontal scale is for table widths alone).
  return w / kDocTwipsPerPixel;
}

int32_t DrawNoteReference(DocPageContext* ctx, const DocDrawTarget* target, DocStory* story, int32_t i, int32_t first,
                          int32_t context) {
  const DocCharRecord& c = story->chars[i];
  const DocNoteRecord* note = DocChar_Extra(c).note ? DocChar_Extra(c).note : &c == ctx->drawnNoteMark ? ctx->drawnNote : nullptr;
  const int32_t number = note ? note->index + 1 : 0;
  if (number <= 0) return VK_SUCCESS;
  // Endnotes are numbered in the document's endnote format.
  if (note->story == kDocStoryEndnotes && ctx->layout)
    return CpsProp_DrawNoteNumberAs(ctx, target, story, i, first, context, number, ctx->layout->endnoteFormat);
  return CpsProp_DrawNoteNumber(ctx, target, story, i, first, context, number);
}

// Text is placed by its top: while one is alive, a run of the given ascent
// sits lower than the line's top by the difference of its ascent from the
// line's (none when its ascent is not known; higher than the top where an
// exact spacing lets the text rise over it); a negative ascent keeps the
// line's own, for a picture that stands on the baseline. A placement opened
// while another of the context is alive (a field's result) is taken from
// the line's ascent, not from the outer one's offset, so a rise counts once.
class TopPlacement {
 public:
  TopPlacement(DocPageContext* ctx, double ascent)
      : ctx_(ctx), ascent_(ctx->ascent), descent_(ctx->descent), box_(ctx->lineBoxHeight),
        outer_(static_cast<const TopPlacement*>(ctx->openPlacement)),
        lineAscent_(outer_ ? outer_->lineAscent_ : ctx->ascent), rises_(outer_ ? outer_->rises_ : ctx->textRises) {
    ctx->openPlacement = this;
    if (ascent < 0) return;
    const double drop = ascent > 0 && (lineAscent_ > ascent || rises_) ? lineAscent_ - ascent : 0;
    ctx->ascent = ctx->lineBoxHeight = drop;
    ctx->descent = 0;
  }
  ~TopPlacement() {
    ctx_->ascent = ascent_;
    ctx_->descent = descent_;
    ctx_->lineBoxHeight = box_;
    ctx_->openPlacement = outer_;
  }
  TopPlacement(const TopPlacement&) = delete;
  TopPlacement& operator=(const TopPlacement&) = delete;

 private:
  DocPageContext* ctx_;
  double ascent_, descent_, box_;
  const TopPlacement* outer_;
  double lineAscent_;
  uint8_t rises_;
};

// A field whose result shows a picture and no text (an embedded object's
// preview).
bool ShowsOnlyPicture(const DocStory* s, int32_t first, int32_t last) {
  bool picture = false;
  for (int32_t k = first; k <= last; ++k) {
    const DocCharRecord& c = s->chars[k];
    if (c.kind == kDocCharPicture) picture = true;
    else if (c.kind == kDocCharText && c.width > 0) return false;
  }
  return picture;
}

// The ascent of the first measured character of [first, last].
double FirstAscent(const DocStory* s, int32_t first, int32_t last) {
  for (int32_t k = first; k <= last; ++k)
    if (s->chars[k].ascentPart > 0 && s->chars[k].kind != kDocCharHidden) return s->chars[k].ascentPart;
  return 0;
}

}  // namespace

namespace {

// How far the text of a line jumps past the floating shapes in it.
double ShapeJumps(const DocPageContext* ctx, const DocStory* story, int32_t first, int32_t last) {
  double x = ctx->currentX, jumps = 0;
  for (int32_t k = first; k <= last; ++k) {
    const DocCharRecord& c = story->chars[k];
    const double resume = c.wrapFlags[0] != 0 ? DocChar_Extra(c).resume[1] : 0;
    if (c.wrapFlags[0] != 0 && std::isfinite(resume) && resume > x) {
      jumps += resume - x;
      x = resume;
    }
    if (std::isfinite(c.width)) x += std::fabs(c.width);
  }
  return jumps;
}

}  // namespace

namespace {

// A segment: characters of one run up to a change of kind (and, on a
// justified line, up to each space, which takes the extra width).
int32_t SegmentEnd(const DocStory* story, int32_t i, int32_t last, double extra) {
  const DocCharRecord& c = story->chars[i];
  int32_t j = i;
  while (j < last && !(extra > 0 && (story->chars[j].ch == 0x20 || EastAsianText(story->chars[j])))) {
    const DocCharRecord& next = story->chars[j + 1];
    if (!IsTextKind(next.kind) || next.ch < 0x20 || next.run != c.run || next.wrapFlags[0] != 0) break;
    ++j;
  }
  return j;
}

// The segment [i, j] at the pen, with the justification's share of its
// closing space: after it, or before it where the segment stands mirrored
// (its closing space then lies on its left).
int32_t DrawTextSegment(DocPageContext* ctx, const DocDrawTarget* target, DocStory* story, int32_t i, int32_t j,
                        int32_t context, double extra, int32_t trailing, bool mirrored) {
  const bool stretches = extra > 0 && j < trailing && Stretchable(story, j);
  // Raised and lowered characters are measured at the two thirds they are
  // drawn at; the segment drawer places them from the full size's ascent.
  // The segment's own closing space is placed as its letters are, so its
  // underline stays on theirs.
  const DocCharRecord& c = story->chars[i];
  const DocRunRecord* run = c.run >= 0 && c.run < story->runCount ? &story->runs[c.run] : nullptr;
  const bool script = run && (run->subSuper == 1 || run->subSuper == 2);
  const double ascent = script ? c.ascentPart * 1.5 : c.ascentPart;
  int32_t status = VK_SUCCESS;
  // A mirrored segment's closing space is laid out on its left here: the
  // shaper puts it there only within one right-to-left face run, not after
  // digits or text of a fallback face.
  const int32_t space = j;
  if (mirrored && j > i && story->chars[j].ch == 0x20) {
    const TopPlacement top(ctx, ascent);
    status = DocText_DrawSegment(ctx, target, story, j, j, 0, context);
    --j;
  }
  // A highlighted or shaded space keeps its colour over the room it takes.
  if (status == VK_SUCCESS && stretches && mirrored) {
    status = DocText_FillSpaceBackground(ctx, story, space, context, extra);
    DocPage_AdvanceX(ctx, extra);
  }
  if (status == VK_SUCCESS) {
    const TopPlacement top(ctx, ascent);
    status = DocText_DrawSegment(ctx, target, story, i, j, 0, context);
  }
  if (status == VK_SUCCESS && stretches && !mirrored) {
    status = DocText_FillSpaceBackground(ctx, story, j, context, extra);
    DocPage_AdvanceX(ctx, extra);
  }
  return status;
}

bool PlainText(const DocStory* story, int32_t k) {
  const DocCharRecord& c = story->chars[k];
  return IsTextKind(c.kind) && c.ch >= 0x20 && c.wrapFlags[0] == 0;
}

bool RightToLeftText(const DocStory* story, int32_t k) {
  const DocCharRecord& c = story->chars[k];
  const DocRunRecord* run = c.run >= 0 && c.run < story->runCount ? &story->runs[c.run] : nullptr;
  return PlainText(story, k) && run && run->rightToLeft;
}

// A letter of a left-to-right script (Latin, Greek, Cyrillic, the Indic and
// East Asian scripts), which keeps its words in reading order on any line.
bool LeftToRightLetter(uint16_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x00C0 && c < 0x0590 && c != 0x00D7 && c != 0x00F7) ||
         (c >= 0x0900 && c < 0x2000) || (c >= 0x3040 && c < 0xFB1D);
}

bool LeftToRightSegment(const DocStory* story, int32_t i, int32_t j) {
  for (int32_t k = i; k <= j; ++k)
    if (LeftToRightLetter(story->chars[k].ch)) return true;
  return false;
}

// Spaces, ASCII punctuation and digits only: between two right-to-left
// segments such text reads with them.
bool WeakSegment(const DocStory* story, int32_t i, int32_t j) {
  for (int32_t k = i; k <= j; ++k) {
    const uint16_t c = story->chars[k].ch;
    if (c < 0x20 || c >= 0x7F || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
  }
  return true;
}

// The last character of the right-to-left text that starts at i on a
// left-to-right line, or i when there is none. Spaces at its ends belong
// to the line around it, which keeps them in its own order. A segment with
// a left-to-right letter ends it: the words after it keep their own order
// as a bidirectional reading does. Neutrals and digits are carried through
// when right-to-left text follows them. A right-to-left paragraph's pieces are
// already placed from the line's right end. segments gets the stretch's
// segments, the last one cut at its end, for the drawing to use as they are:
// a smaller bound only cuts a segment (SegmentEnd stops at it and nowhere
// else sooner), so they are the ones the stretch's own scan would find.
using Segments = std::vector<std::pair<int32_t, int32_t>>;
int32_t RightToLeftStretchEnd(const DocStory* story, const DocParaRecord& para, int32_t i, int32_t last,
                              double extra, Segments* segments) {
  segments->clear();
  if (para.rightToLeft == 1 || story->chars[i].ch == 0x20 || !RightToLeftText(story, i)) return i;
  int32_t b = i;
  for (int32_t k = i; k <= last && PlainText(story, k);) {
    const int32_t j = SegmentEnd(story, k, last, extra);
    if (RightToLeftText(story, k)) {
      if (LeftToRightSegment(story, k, j)) break;
      b = j;
    } else if (!WeakSegment(story, k, j)) {
      break;
    }
    segments->push_back({k, j});
    k = j + 1;
  }
  while (b > i && story->chars[b].ch == 0x20) --b;
  // A segment ends at the stretch's end at the latest: those past it go,
  // the last one is cut there.
  while (!segments->empty() && segments->back().first > b) segments->pop_back();
  if (!segments->empty() && segments->back().second > b) segments->back().second = b;
  return b;
}

// Right-to-left text reads from its right end: its segments (words, on a
// justified line) are set in reverse order, so the spaces between its words
// stay between them.
int32_t DrawRightToLeftStretch(DocPageContext* ctx, const DocDrawTarget* target, DocStory* story,
                               const Segments& segments, int32_t context, double extra, int32_t trailing) {
  int32_t status = VK_SUCCESS;
  for (size_t k = segments.size(); k > 0 && status == VK_SUCCESS; --k)
    status = DrawTextSegment(ctx, target, story, segments[k - 1].first, segments[k - 1].second, context, extra,
                             trailing, true);
  return status;
}

}  // namespace

int32_t CpsProp_DrawParagraph(DocPageContext* ctx, const DocDrawTarget* target, DocStory* story, int32_t first,
                              int32_t last, int32_t context, double, double, double, double, int32_t finalLine,
                              int32_t pass) {
  if (!ctx || !story || !story->chars || !story->paras || story->paraCount <= 0) return VK_ERR_NULL_POINTER;
  if (first < 0 || last < first || last >= story->charCount) return VK_ERR_INVALID_PARAMETER;
  const DocDrawTarget engineTarget{kDocTargetEngine, nullptr};
  if (!target) target = &engineTarget;
  int32_t status = VK_SUCCESS;
  const int32_t p = DocFlow_Paragraph(story, first);
  const DocParaRecord& para = story->paras[p];
  // A paragraph's shading is the background of its own text only: the
  // text after it (automatic colour) is set against what was there before.
  struct BackgroundKept {
    DocPageContext* ctx;
    uint32_t colour;
    ~BackgroundKept() { ctx->textBackground = colour; }
  } kept{ctx, ctx->textBackground};
  if (context != kDocPlaceCell) {
    if ((status = CpsProp_DrawParaShading(ctx, story, first, last, pass)) != VK_SUCCESS)
      return status;
    if ((status = CpsProp_DrawParaBorders(ctx, story, first, last)) != VK_SUCCESS)
      return status;
  }
  // Justification: the room left over spread over the line's spaces.
  const DocCharRecord& end = story->chars[last];
  const bool ends = end.ch == 0x0D || end.ch == 0x0B || end.kind == kDocCharCellMark || end.kind == kDocCharCellParaMark ||
                    end.kind == kDocCharLineEnd;
  double extra = 0;
  int32_t trailing = last;
  const double natural = NaturalWidth(story, first, last, &trailing);
  if (para.justification == 3 && !finalLine && !ends && context != kDocPlaceCell) {
    // A field is drawn as pieces that spread nothing: its spaces take no share.
    int32_t spaces = 0;
    for (int32_t k = first; k < trailing; ++k) {
      if (story->chars[k].kind == kDocCharField && story->chars[k].ch == 0x13) {
        k = FieldStop(story, k, last);
        continue;
      }
      if (Stretchable(story, k)) ++spaces;
    }
    double room = ctx->lineWidth - (para.leftIndent + para.rightIndent) / kDocTwipsPerPixel -
                        (ctx->firstLine && para.firstLineKind == 1 ? para.firstLineIndent / kDocTwipsPerPixel : 0) -
                        (!ctx->firstLine && para.firstLineKind == 2 ? para.firstLineIndent / kDocTwipsPerPixel : 0) -
                        ctx->currentX - natural;
    // A line beside a floating shape fills only the room the shape leaves.
    room -= ShapeJumps(ctx, story, first, trailing);
    const double wrapLimit = DocChar_Extra(story->chars[first]).wrapLimit;
    if (wrapLimit > 0) room -= ctx->lineWidth - wrapLimit;
    if (spaces > 0 && room > 0 && std::isfinite(room)) extra = room / spaces;
  }
  // One list for the line's right-to-left stretches.
  Segments segments;
  for (int32_t i = first; i <= last && status == VK_SUCCESS;) {
    DocCharRecord& c = story->chars[i];
    // Text resumes after the floating shape or dropped capital the pagination
    // kept it out of.
    const double resume = c.wrapFlags[0] != 0 ? DocChar_Extra(c).resume[1] : 0;
    if (c.wrapFlags[0] != 0 && context == kDocPlaceBody && std::isfinite(resume) && resume > ctx->currentX)
      DocPage_SetX(ctx, resume);
    switch (c.kind) {
      case kDocCharField: {
        if (c.ch == 0x13) {
          // The field's end on this line (nested fields counted); its result is drawn by its type.
          const int32_t stop = FieldStop(story, i, last);
          const TopPlacement top(ctx, ShowsOnlyPicture(story, i, stop) ? -1 : FirstAscent(story, i, stop));
          status = DocField_Draw(ctx, target, story, i, stop, context, 0);
          i = stop + 1;
        } else {
          ++i;
        }
        continue;
      }
      case kDocCharTab:
        {
          const double x = ctx->currentX;
          // Leaders stand on the line's baseline as the text beside them.
          const TopPlacement top(ctx, c.ascentPart > 0 ? c.ascentPart : FirstAscent(story, i, last));
          status = CpsProp_DrawTabLeader(ctx, target, story, first, i, context);
          if (ctx->currentX <= x) DocPage_SetX(ctx, x + c.width);
        }
        ++i;
        continue;
      case kDocCharPicture: {
        const DocRunRecord* run = c.run >= 0 && c.run < story->runCount ? &story->runs[c.run] : nullptr;
        if (DocChar_Extra(c).picture) status = DocPictures_DrawInlinePicture(ctx, target, ctx->dataHandle, &c, run, &para, context);
        DocPage_AdvanceX(ctx, c.width);
        ++i;
        continue;
      }
      case kDocCharCheckBox:
        status = DocPictures_DrawFormCheckBox(ctx, target, story, i, context);
        DocPage_AdvanceX(ctx, c.width);
        ++i;
        continue;
      case kDocCharDropDown:
        status = DocPictures_DrawDropDown(ctx, target, story, i, context);
        DocPage_AdvanceX(ctx, c.width);
        ++i;
        continue;
      case kDocCharNoteReference: {
        // A mark neither raised nor lowered (a note's own number) stands on
        // the baseline of the text after it, whatever size it was measured in.
        const DocRunRecord* run = c.run >= 0 && c.run < story->runCount ? &story->runs[c.run] : nullptr;
        const double after = i < last ? FirstAscent(story, i + 1, last) : 0;
        const bool level = run && run->subSuper == 0 && run->baselineOffset == 0;
        const TopPlacement top(ctx, level && after > 0 ? after : c.ascentPart);
        status = DrawNoteReference(ctx, target, story, i, first, context);
      }
        ++i;
        continue;
      case kDocCharObject:
        DocPage_AdvanceX(ctx, std::isfinite(c.width) ? c.width : 0);
        ++i;
        continue;
      default:
        break;
    }
    if (!IsTextKind(c.kind) || c.ch < 0x20) {
      ++i;
      continue;
    }
    const int32_t stretch = RightToLeftStretchEnd(story, para, i, last, extra, &segments);
    if (stretch > i) {
      status = DrawRightToLeftStretch(ctx, target, story, segments, context, extra, trailing);
      i = stretch + 1;
      continue;
    }
    const int32_t j = SegmentEnd(story, i, last, extra);
    status = DrawTextSegment(ctx, target, story, i, j, context, extra, trailing, false);
    i = j + 1;
  }
  return status;
}

namespace {

// A table row at the pen; the pen moves down by the height pagination gave
// the row, and the row keeps its laid-out height for the next drawing.
// Where a row starts: a table in the text flow stands by its justification
// in the column (centred, right-aligned against the column's right edge
// whatever its left indent, or for a right-to-left table from the column's
// right edge, which is where its first cell begins); a positioned one where
// its position puts it.
double RowStart(DocTableRowLayout* row, const DocSection* section) {
  // Found on a copy: DocTable_RowLeft stores the table's width on the row
  // it is given, and the row is the layout's, which other pages' drawing
  // reads (the copy shares the row's further cells, which it only reads).
  DocTableRowLayout probe = *row;
  const double x = DocTable_RowLeft(&probe, section, kDocTwipsPerPixel);
  if (DocTable_IsPositioned(row)) return x;
  const int32_t column = section->currentColumn >= 1 && section->currentColumn <= kDocMaxSectionColumns
                             ? section->currentColumn - 1
                             : 0;
  const double left = (section->leftMargin + static_cast<double>(section->columnOffset)) / kDocTwipsPerPixel;
  const double cw = section->columnWidths[column] / kDocTwipsPerPixel, tw = probe.drawnWidth;
  if (row->rightToLeft) return row->alignment == 1 ? left + (cw + tw) / 2 : row->alignment == 2 ? left + tw : left + cw;
  const double first = row->cells[0].columnLeft.firstBoundary / kDocTwipsPerPixel;
  if (row->alignment == 1) return left + (cw - tw) / 2 - first;
  if (row->alignment == 2) return left + cw - tw - first;
  return x;
}

// The page context's section given back (when one was saved) as the
// drawing that stood in another one ends.
struct SectionRestore {
  DocPageContext* ctx;
  const DocSection* saved;
  ~SectionRestore() {
    if (saved) ctx->section = saved;
  }
};

int32_t DrawRow(DocPageContext* ctx, DocStory* story, DocTableRowLayout* row) {
  const double y = ctx->penY;
  const DocSection* section = ctx->section;
  ctx->cellBaseX = section ? RowStart(row, section) : 0;
  ctx->cellOffset = 0;
  // The height drawn is the page's: the row is the layout's, which other
  // pages' drawing reads.
  double drawn = 0;
  const int32_t status = DocTable_DrawTable(ctx, story, row, 1, 0, &drawn);
  ctx->penY = y + DocFlow_RowHeight(row);
  return status;
}

// The line between the columns of a section that asks for it, as
// LibreOffice draws it: a black hairline in the middle of each gap, from the
// columns' top to the bottom of the deepest one on the page.
int32_t DrawColumnLines(DocPageContext* ctx, const DocSection* section, double top, double bottom) {
  if (!ctx->engine || ctx->textOutput || !section || !section->lineBetween || section->columnCount < 2 ||
      !(bottom > top + 0.5))
    return VK_SUCCESS;
  // One pixel of the output wide, on one column of output pixels (a line
  // across a pixel edge shows as two grey ones).
  const double width = ctx->layoutResolution > 0 && ctx->outputResolution > 0
                           ? ctx->layoutResolution / ctx->outputResolution
                           : 1.0;
  const auto onPixel = [width](double x) { return (std::floor(x / width + 0.5) + 0.5) * width; };
  vkdrw::Pen* pen = DrawObjs_CreatePen(ctx->engine, 0xFF000000u, 0, nullptr, width);
  if (!pen) return VK_SUCCESS;
  double x = section->leftMargin;
  int32_t status = VK_SUCCESS;
  for (int32_t k = 0; k + 1 < section->columnCount && k + 1 < kDocMaxSectionColumns && status == VK_SUCCESS; ++k) {
    x += section->columnWidths[k] + section->columnSpacings[k];
    const double at = onPixel((x - section->columnSpacings[k] / 2.0) / kDocTwipsPerPixel);
    status = DrawObjs_Line(ctx->engine, pen, at, top, at, bottom);
  }
  DrawObjs_DisposeObject(ctx->engine, pen);
  // The engine answers 1 when it had nothing to draw with.
  return status == 1 ? VK_SUCCESS : status;
}

// The prepared floating shapes anchored in the line first..last.
// A line's drawing state before its first character.
void StartLine(DocPageContext* ctx, bool first, double height, double ascent, double descent) {
  ctx->currentX = ctx->xExtra = ctx->lineXOffset = 0;
  ctx->firstLine = first ? 1 : 0;
  ctx->lineHeight = ctx->lineBoxHeight = height;
  ctx->ascent = ascent;
  ctx->descent = descent;
  ctx->baselineAtBottom = 0;
  ctx->gridPlaced = 0;
  ctx->textRises = 0;
  ctx->spaceCount = 0;
  ctx->spaceExtra = ctx->justificationBase = 0;
  ctx->listIndent = 0;
}

int32_t DrawLineShapes(DocPageContext* ctx, const DocDrawTarget* target, DocStory* story, int32_t first, int32_t last) {
  for (int32_t k = first; k <= last; ++k) {
    const DocCharRecord& c = story->chars[k];
    if (c.kind != kDocCharObject || !c.objectPrepared || !DocChar_Extra(c).object) continue;
    const double x = ctx->currentX;
    ctx->currentX = 0;
    const int32_t status = DocShapes_DrawShape(ctx, target, story, k, 1, 0);
    ctx->currentX = x;
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

}  // namespace

// Text-box text: its lines are broken here by the box's text width (the
// shape drawing gave every character its box), from the box's top; a line
// ends at a line or paragraph end, or at the last break opportunity before
// the width runs out. Lines below the box's bottom are not drawn. Without
// drawing, the walk only measures: the pen ends below the last line.
static int32_t WalkBoxLines(DocPageContext* ctx, DocStory* story, int32_t first, int32_t limit, int32_t mode,
                            double left, double width, double bottom, bool draw) {
  const DocDrawTarget target{kDocTargetEngine, nullptr};
  int32_t previous = -1;
  // The last line walked: its last character and its tallest one.
  int32_t lineBefore[2] = {-1, -1};
  for (int32_t i = first; i < limit && (!draw || ctx->penY < bottom);) {
    const int32_t p = DocFlow_Paragraph(story, i);
    const int32_t paraFirst = DocFlow_ParagraphFirst(story, p);
    if (i == paraFirst) ctx->penY += DocFlow_SpaceBefore(ctx->layout, story, p, previous, i == first ? 1 : 0);
    // The line's end: a line or paragraph end, or the last break before the overflow.
    double used = 0;
    int32_t j = i, lastBreak = -1;
    for (; j < limit; ++j) {
      const DocCharRecord& c = story->chars[j];
      if (c.ch == 0x0D || c.kind == kDocCharLineEnd) break;
      const double w = std::isfinite(c.width) ? std::fabs(c.width) : 0;
      // A space may hang past the box's edge at a line's end, as LibreOffice sets it.
      if (used + w > width && j > i && c.ch != ' ') {
        j = lastBreak >= i ? lastBreak : j - 1;
        break;
      }
      used += w;
      if (c.kind == kDocCharBreakOpportunity || c.ch == ' ') lastBreak = j;
    }
    if (j >= limit) j = limit - 1;
    double ascent = 0, descent = 0;
    int32_t tallest = -1;
    const double h = DocFlow_LineHeight(story, i, j, ctx->section, &ascent, &descent, &tallest);
    ctx->penY += CpsProp_LineLead(story, i, j, ctx->section, tallest, lineBefore[0] == i - 1 ? lineBefore[1] : -1);
    // A text box's first line under multiple spacing keeps its spacing's
    // extra above its text, as LibreOffice sets it: the box's text stands
    // that much lower.
    if (i == first && tallest >= 0 && story->chars[i].textBoxChar) {
      double extra = 0;
      CpsProp_LineHeight(story, tallest, 1, &extra, kDocLayoutDpi, ctx->section, CpsProp_StoryLineMode(story));
      if (std::isfinite(extra) && extra > 0) ctx->penY += extra;
    }
    lineBefore[0] = j;
    lineBefore[1] = tallest;
    if (draw) {
      ctx->frameBase = static_cast<int32_t>(std::fmax(std::fmin(left, 1e9), -1e9));
      ctx->lineWidth = width;
      StartLine(ctx, i == paraFirst, h, ascent, descent);
      // At-least and exact spacing keep their room above the text: a framed
      // block's as the body's, a text box's on the line's foot under exact
      // spacing too, as LibreOffice sets them (a shorter line lets the text
      // rise over its top).
      const int32_t rule = p >= 0 && p < story->paraCount ? story->paras[p].lineRule : 0;
      bool picture = false;
      for (int32_t k = i; k <= j && !picture; ++k) picture = story->chars[k].kind == kDocCharPicture;
      if ((rule == 2 || rule == 3) && !picture) {
        const bool box = story->chars[i].textBoxChar != 0;
        double drop = CpsProp_RuleTextDrop(box ? 2 : rule, h, ascent, descent);
        if (box && rule == 3 && ascent + descent > h) drop = h - descent - ascent;
        if (std::isfinite(drop)) {
          ctx->ascent += drop;
          ctx->textRises = drop < 0 ? 1 : 0;
        }
      }
      ctx->lineNaturalWidth = NaturalWidth(story, i, j, nullptr);
      const bool finalLine = story->chars[j].ch == 0x0D || j + 1 >= limit;
      const int32_t status = CpsProp_DrawParagraph(ctx, &target, story, i, j, kDocPlaceFrame, 0, 0, 0, 0,
                                                   finalLine ? 1 : 0, mode);
      if (status != VK_SUCCESS) return status;
    }
    ctx->penY += h > 0 ? h : 1;
    if (story->chars[j].ch == 0x0D) {
      const int32_t next = j + 1 < story->charCount ? DocFlow_Paragraph(story, j + 1) : -1;
      ctx->penY += DocFlow_SpaceAfter(story, p, next);
      previous = p;
    }
    i = j + 1;
  }
  return VK_SUCCESS;
}

// The box's text from its top, or, anchored in the middle or at the bottom,
// moved down by half or all of the room its lines leave.
static int32_t DrawBoxLines(DocPageContext* ctx, DocStory* story, int32_t first, int32_t limit, int32_t mode,
                            const double box[4], int32_t anchor) {
  const double left = box[0], right = box[2], bottom = box[3];
  double top = box[1];
  const double width = right - left;
  if (!(width > 0) || !std::isfinite(width) || !std::isfinite(top) || !std::isfinite(bottom)) return VK_SUCCESS;
  const bool middle = anchor == kDocTextAnchorMiddle || anchor == kDocTextAnchorMiddleCentred;
  const bool low = anchor == kDocTextAnchorBottom || anchor == kDocTextAnchorBottomCentred;
  if (middle || low) {
    ctx->penY = top;
    int32_t status = WalkBoxLines(ctx, story, first, limit, mode, left, width, bottom, false);
    if (status != VK_SUCCESS) return status;
    // Text taller than its box stays at the top, where the clip keeps it.
    const double room = bottom - ctx->penY;
    if (std::isfinite(room) && room > 0) top += middle ? room / 2 : room;
  }
  ctx->penY = top;
  const int32_t status = WalkBoxLines(ctx, story, first, limit, mode, left, width, bottom, true);
  if (status != VK_SUCCESS) return status;
  DocPage_SetX(ctx, 0);
  return Doc_CallStatusCallback(ctx->status);
}

int32_t CpsProp_DrawParagraphs(DocPageContext* ctx, DocStory* story, int32_t first, int32_t limit, int32_t mode) {
  if (!ctx || !story) return VK_ERR_NULL_POINTER;
  if (!story->chars || !story->paras || story->paraCount <= 0 || story->charCount <= 0) return VK_SUCCESS;
  if (limit > story->charCount) limit = story->charCount;
  if (first < 0) first = 0;
  if (mode != 1 && first < limit && story->chars[first].textBoxChar)
    return ctx->textBoxOn ? DrawBoxLines(ctx, story, first, limit, mode, ctx->textBox, ctx->textBoxAnchor)
                          : VK_SUCCESS;
  const DocDrawTarget target{kDocTargetEngine, nullptr};
  const bool marginal = mode != 1;
  DocSection* section = const_cast<DocSection*>(ctx->section);
  // A header's, footer's or note's lines and rows stand across the page's
  // text width from its left margin, whatever column the page's section
  // was left in: drawn from a one-column copy of it.
  DocSection whole;
  SectionRestore restore{ctx, nullptr};
  if (marginal && section && (section->columnCount > 1 || section->currentColumn != 1 || section->columnOffset != 0)) {
    whole = *section;
    const int32_t w = whole.pageWidth - whole.leftMargin - whole.rightMargin;
    if (w > 0 && w <= INT16_MAX) whole.columnWidths[0] = static_cast<int16_t>(w);
    whole.columnCount = 1;
    DocSection_SelectColumn(&whole, 0);
    restore.saved = ctx->section;
    ctx->section = section = &whole;
  }
  DocLayout* layout = ctx->layout;
  int32_t column = 0;
  // The deepest column bottom without the space after of the paragraph
  // ending that column; the space after the last line drawn added.
  double columnTop = ctx->penY, deepestBare = ctx->penY, afterAdded = 0;
  int32_t previous = first > 0 ? DocFlow_Paragraph(story, first - 1) : -1;
  bool firstInColumn = true;
  // A continuous section begun below text of the page: its first paragraph
  // takes its space before, and its other columns start level with it.
  bool sectionOpens = false;
  const double pageTop = ctx->penY;
  // The rows of a positioned table drawn so far: their height and the row
  // that would go on under them.
  double floatingDrop = 0;
  int32_t floatingNext = -1;
  int32_t status = VK_SUCCESS;
  if (section && !marginal) {
    // A page whose body begins in a later column (its first line beside its
    // own shape there) starts its lines in it.
    const DocPageRecord* record =
        layout && layout->pages && ctx->pageNumber >= 1 && ctx->pageNumber <= layout->pageCount
            ? &layout->pages[ctx->pageNumber - 1]
            : nullptr;
    const bool later = record && record->firstChar == first && record->firstColumn > 0 &&
                       record->firstColumn < section->columnCount;
    DocSection_SelectColumn(section, later ? record->firstColumn : 0);
    column = section->currentColumn - 1;
  }
  // A table continued from the page before shows its header row again.
  if (!marginal && first < limit && first > 0 && story->chars[first].rowStart && story->chars[first].rowLayouts) {
    const DocTableRowLayout& row = story->chars[first].rowLayouts[0];
    const int32_t h0 = row.headerRow ? row.headerFirstChar : -1;
    if (h0 >= 0 && h0 < first && story->chars[h0].rowLayouts && section) {
      DocTableRowLayout* header = &story->chars[h0].rowLayouts[0];
      if ((status = DrawRow(ctx, story, header)) != VK_SUCCESS) return status;
    }
  }
  // The last line drawn: its last character and its tallest one.
  int32_t lineBefore[2] = {-1, -1};
  for (int32_t i = first; i < limit;) {
    DocCharRecord& c = story->chars[i];
    if (c.truncated && marginal) break;
    int32_t j = i;
    // A break that leaves its paragraph open takes no height: the space
    // after of the line before it stays the last one added.
    if (c.kind != kDocCharPageBreak && c.kind != kDocCharColumnBreak) afterAdded = 0;
    if (c.rowStart && c.rowLayouts && c.rowLayoutCount >= 1 && section) {
      DocTableRowLayout* row = &c.rowLayouts[0];
      // A row split by the pagination ends here before its continuation.
      j = DocFlow_RowLastOnPage(story, i);
      if (DocTable_IsFloating(row)) {
        // A positioned table's rows stand one under another at its place and
        // take no height in the flow (the lines after it flow around it).
        if (i != floatingNext) floatingDrop = 0;
        const double flowY = ctx->penY, savedOffset = ctx->floatingTableOffset;
        ctx->penY = flowY + floatingDrop;
        ctx->floatingTableOffset = savedOffset + floatingDrop;
        status = DrawRow(ctx, story, row);
        floatingDrop = ctx->penY - flowY;
        ctx->penY = flowY;
        ctx->floatingTableOffset = savedOffset;
        if (status != VK_SUCCESS) return status;
        floatingNext = j + 1;
      } else if ((status = DrawRow(ctx, story, row)) != VK_SUCCESS) {
        return status;
      }
      previous = DocFlow_Paragraph(story, j);
    } else if (!marginal && section && c.extra && c.extra->frame.positioned && c.extra->frameFirst == i &&
               c.extra->frameLast >= i && c.extra->frameLast < limit) {
      // A framed block at the place the pagination gave it (from the left
      // margin and the body's top), its lines broken by the frame's width.
      const DocCharExtra& e = *c.extra;
      j = e.frameLast;
      const double x = section->leftMargin / kDocTwipsPerPixel;
      const double box[4] = {x + e.frameBox[0], ctx->topLimit + e.frameBox[1], x + e.frameBox[2],
                             ctx->topLimit + e.frameBox[3]};
      const double y = ctx->penY;
      if ((status = DrawBoxLines(ctx, story, i, j + 1, mode, box, kDocTextAnchorTop)) != VK_SUCCESS) return status;
      ctx->penY = y;
      ctx->penY += e.frame.pcVert == 2 ? 0 : e.frameBox[3] - e.frameBox[1] + e.frame.dyaFromText / kDocTwipsPerPixel;
      previous = DocFlow_Paragraph(story, j);
    } else if (c.kind == kDocCharPageBreak || c.kind == kDocCharColumnBreak) {
      j = i;
      const int32_t p = DocFlow_Paragraph(story, i);
      if (DocFlow_BreakEndsParagraph(story, i)) {
        afterAdded = DocFlow_SpaceAfter(story, p, i + 1 < story->charCount ? DocFlow_Paragraph(story, i + 1) : -1);
        ctx->penY += afterAdded;
        previous = p;
      }
    } else {
      while (j + 1 < limit && !story->chars[j].lineEnd && !story->chars[j].columnEnd) ++j;
      DocFlow_PrefetchNextLine(story, i, j, limit);
      const int32_t p = DocFlow_Paragraph(story, i);
      const DocParaRecord& para = story->paras[p];
      const int32_t paraFirst = DocFlow_ParagraphFirst(story, p);
      if (i == paraFirst)
        ctx->penY += DocFlow_SpaceBefore(layout, story, p, i == 0 ? -1 : previous, firstInColumn && !sectionOpens ? 1 : 0);
      if (sectionOpens) columnTop = ctx->penY;
      const double wrapDrop = DocChar_Extra(c).wrapDrop;
      if (!marginal && wrapDrop > 0 && std::isfinite(wrapDrop)) ctx->penY += wrapDrop;
      double ascent = 0, descent = 0;
      int32_t tallest = -1;
      double h = DocFlow_KeptLineHeight(layout, story, i, j, section, &ascent, &descent, &tallest);
      // A label taller than its list paragraph's first line raises it, as
      // the pagination measured the line; the room goes below the text.
      if (c.listParagraph && DocChar_Extra(c).listLabel && i == paraFirst && !c.tableDepth && layout) {
        double label[2] = {h, h};
        if (CpsProp_MeasureListLabelHeight(layout, story, i, label) == VK_SUCCESS && std::isfinite(label[0]) &&
            label[0] < 1e6)
          h = label[0];
      }
      // A paragraph continued at a column's top opens without the lead.
      if (!firstInColumn)
        ctx->penY += CpsProp_LineLead(story, i, j, section, tallest, lineBefore[0] == i - 1 ? lineBefore[1] : -1);
      lineBefore[0] = j;
      lineBefore[1] = tallest;
      ctx->lineWidth = section ? ColumnWidthPixels(section, column, marginal ? 1 : 0) : 0;
      // A line ending at a floating area on its right aligns at the area.
      const double wrapLimit = marginal ? 0 : DocChar_Extra(c).wrapLimit;
      ctx->rightCut = 0;
      if (wrapLimit > 0 && std::isfinite(wrapLimit) && wrapLimit < ctx->lineWidth) {
        ctx->rightCut = ctx->lineWidth - wrapLimit;
        ctx->lineWidth = wrapLimit;
      }
      StartLine(ctx, i == paraFirst, h, ascent, descent);
      // A line holding a picture stands on its baseline at the line's bottom;
      // on a grid a line of text stands centred in its rows.
      bool picture = false;
      for (int32_t k = i; k <= j && !picture; ++k)
        if (story->chars[k].kind == kDocCharPicture) {
          if (h - descent > ascent) ctx->ascent = h - descent;
          picture = true;
        }
      const int32_t lineMode = CpsProp_StoryLineMode(story);
      ctx->gridPlaced = CpsProp_PlacedOnGrid(section, para.lineRule, lineMode) ? 1 : 0;
      if (!picture) ctx->ascent += CpsProp_GridTextLead(section, para.lineRule, lineMode, h, ascent, descent);
      // A dropped capital keeps its own placement below.
      if (!picture && !ctx->gridPlaced && para.dropCapKind == 0) {
        const double drop = CpsProp_RuleTextDrop(para.lineRule, h, ascent, descent);
        ctx->ascent += drop;
        ctx->textRises = drop < 0 ? 1 : 0;
      }
      // A dropped capital stands on the baseline of the last line it drops
      // beside, the following paragraph's first lines (text is placed by its
      // top, so the letter's own ascent is taken off).
      double dropShift = 0;
      if (para.dropCapKind != 0 && para.dropCapLines > 1 && story->chars[j].ch == 0x0D && j + 1 < limit) {
        int32_t nextEnd = j + 1, letter = i;
        while (nextEnd + 1 < limit && !story->chars[nextEnd].lineEnd) ++nextEnd;
        while (letter < j && story->chars[letter].kind == kDocCharHidden) ++letter;
        double nextAscent = 0, nextDescent = 0;
        const double pitch = DocFlow_LineHeight(story, j + 1, nextEnd, section, &nextAscent, &nextDescent);
        const double shift = (para.dropCapLines - 1) * pitch + nextAscent - story->chars[letter].ascentPart;
        if (std::isfinite(shift) && story->chars[letter].ascentPart > 0) dropShift = shift;
      }
      ctx->lineNaturalWidth = NaturalWidth(story, i, j, nullptr);
      ctx->labelOriginY = ctx->penY;
      if (c.listParagraph && DocChar_Extra(c).listLabel && i == paraFirst && !c.tableDepth) {
        const double advance = CpsProp_LabelRecord(DocChar_Extra(c).listLabel)->advance;
        ctx->lineNaturalWidth += advance;
        {
          const TopPlacement top(ctx, DocChar_Extra(c).listLabel->ascent);
          DocList_DrawNumber(ctx, &target, story, i, 1, kDocPlaceBody, 0);
        }
        DocPage_SetX(ctx, std::isfinite(advance) && advance > 0 ? advance : 0);
      }
      const bool finalLine = DocFlow_LineEndsParagraph(story, j);
      // Shapes anchored in a header or footer: placed from the line that
      // holds their anchor, under the line's text.
      if (mode == 0 && (status = DrawLineShapes(ctx, &target, story, i, j)) != VK_SUCCESS) return status;
      ctx->penY += dropShift;
      status = CpsProp_DrawParagraph(ctx, &target, story, i, j, kDocPlaceBody, 0, 0, 0, 0, finalLine ? 1 : 0, mode);
      ctx->penY -= dropShift;
      ctx->rightCut = 0;
      if (status != VK_SUCCESS) return status;
      if (para.dropCapKind == 0) ctx->penY += h;
      if (story->chars[j].ch == 0x0D && para.dropCapKind == 0) {
        const int32_t next = j + 1 < story->charCount ? DocFlow_Paragraph(story, j + 1) : -1;
        afterAdded = DocFlow_SpaceAfter(story, p, next);
        ctx->penY += afterAdded;
        previous = p;
      }
    }
    firstInColumn = sectionOpens = false;
    if (story->chars[j].columnEnd && !marginal && section) {
      if (layout && j + 1 < story->charCount && j + 1 >= section->limitCp - story->firstCp) {
        status = DrawColumnLines(ctx, section, columnTop, std::fmax(deepestBare, ctx->penY - afterAdded));
        if (status != VK_SUCCESS) return status;
        // A continuous section starts below on the same page.
        const DocSection* next =
            DocSection_FindByPosition(story->firstCp + j + 1, layout->sections, layout->sectionCount);
        // Drawn from the page's copy of it, as the page's own section is.
        if (next) {
          CpsProp_SectionForPage(next, ctx->pageNumber, &ctx->continuedSection);
          section = &ctx->continuedSection;
        }
        ctx->section = section;
        column = 0;
        // Below the tallest column of the section before, then the space
        // after its last paragraph (the pagination's place).
        ctx->penY = std::fmax(ctx->penY, deepestBare + afterAdded);
        columnTop = deepestBare = ctx->penY;
        sectionOpens = ctx->penY > pageTop + 0.5;
      } else {
        ++column;
        deepestBare = std::fmax(deepestBare, ctx->penY - afterAdded);
        ctx->penY = columnTop;
      }
      DocSection_SelectColumn(section, column);
      column = section->currentColumn - 1;  // past the last column the section falls back to the first
      firstInColumn = true;
    }
    i = j + 1;
    if ((status = Doc_CallStatusCallback(ctx->status)) != VK_SUCCESS) return status;
  }
  if (!marginal && (status = DrawColumnLines(ctx, section, columnTop, std::fmax(deepestBare, ctx->penY - afterAdded))) !=
                       VK_SUCCESS)
    return status;
  if (section) DocSection_SelectColumn(section, 0);
  return VK_SUCCESS;
}
