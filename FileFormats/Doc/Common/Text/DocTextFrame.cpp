// Positioned frames: the frame's place from its references, and its
// paragraphs broken into lines of the frame's width (or of their own width
// for automatic frames).
#include <cmath>

#include "DocTextInternal.h"
#include "PendingDocLayout.h"
#include "vkstatus.h"

using namespace doc_text;

namespace {

// Height and descent travel together from the tallest character; the ascent is worked out as their
// difference when the line is drawn.
struct FrameLine {
  double height = 0, descent = 0;
};

// Only the first paragraph's flag is read, so the order of arguments matters: the paragraph whose
// spacing is in question goes first. A missing neighbour gives false, and the spacing is kept.
bool ContextualWith(const DocParaRecord* a, const DocParaRecord* b) {
  return a && b && a->contextualSpacing && a->style == b->style;
}

}  // namespace

int32_t DocText_DrawFrame(DocPageContext* layout, const DocDrawTarget* target, DocStory* story,
                          const DocCharRecord* frameRecord, int32_t extra, int32_t restore) {
  if (!layout || !story || !story->chars || !frameRecord) return VK_ERR_NULL_POINTER;
  const DocCharExtra& framed = DocChar_Extra(*frameRecord);
  const int32_t first = framed.frameFirst, last = framed.frameLast;
  if (first < 0 || first > last || last >= story->charCount) return VK_ERR_INVALID_PARAMETER;
  const DocFrameRecord& frame = framed.frame;
  const double tpp = layout->twipsPerPixel > 0 ? layout->twipsPerPixel : kDocTwipsPerPixel;
  // The layout's position and widths are borrowed for the frame and put back at the end, so that
  // body text goes on as if the frame had not been there.
  const double savedX = layout->currentX, savedOffset = layout->lineXOffset, savedY = layout->penY;
  const double savedWrap = layout->defaultWrapWidth, savedLineWidth = layout->lineNaturalWidth;
  const uint16_t width = static_cast<uint16_t>(frame.width);
  // A frame of width 0 is as wide as all its characters together and is not wrapped; its lines end
  // at break characters alone.
  const bool automatic = width == 0;
  int64_t w = static_cast<int64_t>(width / tpp);
  if (automatic) {
    double sum = 0;
    for (int32_t i = first; i <= last; ++i) sum += story->chars[i].width;
    w = static_cast<int64_t>(sum);
  }
  const DocSection* s = layout->section;
  const double leftMargin = s ? s->leftMargin : 0, rightMargin = s ? s->rightMargin : 0;
  const double topMargin = s ? s->topMargin : 0, leftGutter = s ? s->leftGutter : 0;
  const double pageWidth = s ? static_cast<uint16_t>(s->pageWidth) : 0;
  // The section's left margin holds a gutter on the left already; the right
  // edge stays that gutter's width inside the right margin.
  const double left = leftMargin / tpp;
  const double right = std::trunc((pageWidth - rightMargin - leftGutter) / tpp);
  const double half = static_cast<double>(w / 2);
  double x = 0;
  // With pcHorz 2, aligned frames sit outside the text: for a left edge of 96, a right edge of 720
  // and a width of 60, x is 36 or 720. The other references keep them inside, at 96 or 660.
  if (frame.pcHorz == 2) {
    switch (frame.hAlign) {
      case 0: x = left - w; break;
      case 1: x = pageWidth / 2 / tpp - half; break;
      case 2: x = right; break;
      default: x = frame.dxaAbs / tpp; break;
    }
  } else {
    switch (frame.hAlign) {
      case 0: x = left; break;
      case 1: x = (savedWrap / 2 + left) - half; break;
      case 2: x = right - w; break;
      default: x = (frame.dxaAbs + leftMargin) / tpp; break;
    }
  }
  double y = frame.dyaAbs / tpp;
  // The offset counts from the top margin for pcVert 0, from the current pen for 2, and from the
  // page's top otherwise.
  if (frame.pcVert == 0) y = (frame.dyaAbs + topMargin) / tpp;
  if (frame.pcVert == 2) y = frame.dyaAbs / tpp + savedY;
  layout->penY = y;
  // Limited before the cast, since a value beyond the 32-bit range would make the conversion
  // undefined.
  layout->frameBase = static_cast<int32_t>(std::fmax(std::fmin(x, 1e9), -1e9));

  int32_t status = VK_SUCCESS;
  const DocCharRecord& head = story->chars[first];
  // An automatic frame that opens with a PAGE field is drawn as the number alone; the line
  // breaking below is not run for it.
  if (automatic && head.ch == 0x13 && DocChar_Extra(head).fieldType == kDocFieldPage) {
    int32_t n = layout->pageNumber;
    if (s && s->restartNumbering) n = layout->pageNumber - 1 + static_cast<uint16_t>(s->startNumber);
    status = DocText_DrawPageNumber(layout, target, story, first, 0, n, kDocPlaceFrame);
  } else {
    const bool fullSpacing = layout->layout && layout->layout->fullSpacing;
    // lineWidth covers the text up to the last break opportunity, wordWidth what came after it.
    // Their sum decides when the line is full.
    double lineWidth = 0, wordWidth = 0;
    FrameLine line, word;
    int32_t lastBreak = -1, lineStart = first, spaced = -1;
    // Draws lineStart through end with the collected height, then moves the pen below the line and
    // resets the sums. The metrics go into the layout first because the paragraph drawing works
    // from them.
    auto drawLine = [&](int32_t end, int32_t finalLine) -> int32_t {
      layout->lineHeight = line.height;
      layout->descent = line.descent;
      layout->ascent = line.height - line.descent;
      layout->textRises = 0;
      layout->lineNaturalWidth = lineWidth + wordWidth;
      if (!automatic) layout->defaultWrapWidth = static_cast<double>(w);
      const int32_t drawn = CpsProp_DrawParagraph(layout, target, story, lineStart, end, kDocPlaceFrame, 0, 0, 0, 0,
                                                  finalLine, extra);
      if (drawn != VK_SUCCESS) return drawn;
      DocPage_SetX(layout, 0);
      layout->lineXOffset = 0;
      layout->penY += line.height;
      const DocCharRecord& e = story->chars[end];
      // Space after belongs to the paragraph's end, so a line that was merely wrapped adds none.
      // It is remembered for the next paragraph's space before.
      if (e.ch == 13) {
        const DocParaRecord* p = ParagraphOf(story, e);
        const DocParaRecord* next = end + 1 < story->charCount ? ParagraphOf(story, story->chars[end + 1]) : nullptr;
        if (p && !ContextualWith(p, next)) {
          layout->lastSpaceAfter = p->spaceAfter / tpp;
          layout->penY += layout->lastSpaceAfter;
        }
      }
      lineStart = end + 1;
      lineWidth = wordWidth = 0;
      line = word = FrameLine{};
      lastBreak = -1;
      return VK_SUCCESS;
    };
    for (int32_t i = first; i <= last; ++i) {
      const DocCharRecord& c = story->chars[i];
      if ((i == first || story->chars[i - 1].ch == 13) && i != spaced) {
        spaced = i;  // once, also when a line restarts here
        // Space before goes ahead of the paragraph's first line.
        const DocParaRecord* p = ParagraphOf(story, c);
        const DocParaRecord* previous = i > 0 ? ParagraphOf(story, story->chars[i - 1]) : nullptr;
        if (p && !ContextualWith(p, previous)) {
          const double before = p->spaceBefore / tpp;
          layout->lastSpaceBefore = before;
          // Without full spacing the larger of the two gaps wins: after 10, a space before of 14
          // adds 4 more and one of 6 adds nothing. Full spacing adds both.
          if (fullSpacing)
            layout->penY += before;
          else if (before > layout->lastSpaceAfter)
            layout->penY += before - layout->lastSpaceAfter;
        }
      }
      wordWidth += c.width;
      // The test on lineStart lets a line hold at least one character, so one wider than the frame
      // cannot stall the loop.
      if (!automatic && lineWidth + wordWidth > w && i > lineStart) {
        // The line ends at the last break before this character; what follows starts the next.
        int32_t end = lastBreak >= lineStart ? lastBreak : i - 1;
        // A word with no break before it is split in front of this character, and its height has
        // not yet been passed to the line.
        if (lastBreak < lineStart && word.height > line.height) line = word;
        if ((status = drawLine(end, 1)) != VK_SUCCESS) return status;
        // Goes back to the line's last character, so the characters after the break are measured
        // again for the next line.
        i = end;
        continue;
      }
      if (c.height > word.height) word = FrameLine{c.height, c.descentPart};
      // Characters of a special kind are the places where a line may break; the word so far now
      // belongs to the line.
      if (c.kind != 0) {
        lineWidth += wordWidth;
        wordWidth = 0;
        lastBreak = i;
        if (word.height > line.height) line = word;
        word = FrameLine{};
      }
      const bool breaks = c.ch == 0x0B || c.kind == kDocCharLineEnd || c.kind == kDocCharCellParaMark ||
                          c.kind == kDocCharFrameParaMark;
      if (breaks) {
        // A line break of the ordinary kind did not pass through the step above, so its word's
        // height is taken over here.
        if (word.height > line.height) line = word;
        if ((status = drawLine(i, automatic ? 0 : 1)) != VK_SUCCESS) return status;
      }
    }
    // The frame's last characters may lack a closing mark; they still get their line.
    if (lineStart <= last) {
      if (word.height > line.height) line = word;
      if ((status = drawLine(last, automatic ? 0 : 1)) != VK_SUCCESS) return status;
    }
  }
  if (status != VK_SUCCESS) return status;
  // Puts the pen back at its height before the frame and, unless wrap is 2, moves it on by the
  // frame's height and its distance from the text. Otherwise it stays below the last line drawn.
  if (restore == 1 && frame.height != 0) {
    layout->penY = savedY;
    if (frame.wrap != 2) layout->penY += (frame.height + frame.dyaFromText) / 9.6;
  }
  layout->defaultWrapWidth = savedWrap;
  layout->lineNaturalWidth = savedLineWidth;
  DocPage_SetX(layout, std::trunc(savedX + savedOffset));
  return VK_SUCCESS;
}
