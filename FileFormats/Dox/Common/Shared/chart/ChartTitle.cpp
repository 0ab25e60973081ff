// The chart title: measured run by run, broken into lines within a share of
// the chart width, centred at the top and taking its height off the plot.
#include <cmath>
#include <cstring>
#include <vector>

#include "ChartDraw.h"
#include "DrawObjects.h"
#include "vkdrw.h"

namespace chart_title_detail {

// Draws a title in three steps: its runs are measured to choose a wrap width, TitleBreaker cuts
// them into lines, and the lines are drawn centred in a box whose height, unless the title
// overlays, comes off the area left for the plot. A piece is a stretch of one run and points into
// the title's own paragraphs without copying, so these must stay put until drawing ends. Breaks
// are also written back to the runs as byte offsets. One line can mix pieces of several runs and
// is as high as the tallest of them.
struct TitlePiece {
  ChartTextRun* run;
  int start, length;
  double width;
};

struct TitleLine {
  std::vector<TitlePiece> pieces;
  double width = 0;
  double height = 0;
};

double Width(ChartDrawContext* context, const ChartTextRun* run, int start, int length) {
  if (length <= 0) return 0;
  return Chart_MeasureText(context, nullptr, run->text + start, length, &run->runProps.font).width;
}

// Grows the array by exactly one on each call, so its capacity never has to be stored, and Run can
// restart the list just by setting breakCount to 0. If memory runs out, the old offsets stay.
int AddBreak(ChartTextRun* run, int offset) {
  int32_t* grown = static_cast<int32_t*>(ChartMem_Alloc(sizeof(int32_t) * size_t(run->breakCount + 1)));
  if (!grown) return -1;
  if (run->breakOffsets) std::memcpy(grown, run->breakOffsets, sizeof(int32_t) * size_t(run->breakCount));
  ChartMem_Free(run->breakOffsets);
  run->breakOffsets = grown;
  run->breakOffsets[run->breakCount++] = offset;
  return 1;
}

class TitleBreaker {
 public:
  TitleBreaker(ChartDrawContext* context, double wrap, double heightLimit)
      : context_(context), wrap_(wrap), heightLimit_(heightLimit) {}

  std::vector<TitleLine> lines;
  bool full = false;  // more lines than the chart can show

  int Paragraph(ChartParagraph& paragraph) {
    for (int r = 0; r < paragraph.runCount && !full; ++r) {
      int status = Run(paragraph.runs[r]);
      if (status != 1) return status;
    }
    EndLine();
    return 1;
  }

 private:
  ChartDrawContext* context_;
  double wrap_, heightLimit_;
  TitleLine line_;
  std::vector<int> spaces_;
  double total_ = 0;
  bool previousEndedWithSpace_ = false;

  // A line with neither pieces nor height is ignored, so ending twice adds no blank line. The line
  // that crosses the limit is kept: with a limit of 200 and lines of 30, the seventh makes 210 and
  // sets full.
  void EndLine() {
    if (line_.pieces.empty() && line_.height == 0) return;
    total_ += line_.height;
    lines.push_back(std::move(line_));
    // The move empties only the pieces; without this reset, width and height would carry over into
    // the next line.
    line_ = TitleLine();
    if (total_ > heightLimit_) full = true;
  }

  void Add(ChartTextRun& run, int start, int length, double width) {
    line_.pieces.push_back({&run, start, length, width});
    line_.width += width;
    line_.height = std::max(line_.height, run.lineHeight);
  }

  int Run(ChartTextRun& run) {
    run.breakCount = 0;
    const int length = run.text ? int(std::strlen(run.text)) : 0;
    run.lineHeight = Chart_MeasureText(context_, nullptr, length ? run.text : "0", length ? length : 1,
                                       &run.runProps.font)
                         .height;
    if (length == 0) {
      // An empty run is a blank line of its own height.
      EndLine();
      line_.height = run.lineHeight;
      EndLine();
      return 1;
    }
    int pos = 0;
    while (pos < length && !full) {
      const char* newline = static_cast<const char*>(std::memchr(run.text + pos, '\n', size_t(length - pos)));
      const int end = newline ? int(newline - run.text) : length;
      while (pos < end && !full) {
        const double width = Width(context_, &run, pos, end - pos);
        if (line_.width + width <= wrap_) {
          Add(run, pos, end - pos, width);
          pos = end;
          if (line_.width == wrap_) {
            EndLine();
            if (AddBreak(&run, pos) != 1) return -1;
          }
          break;
        }
        // The last space whose text before it still fits: widths grow with
        // the text, so a binary search over the spaces finds it.
        spaces_.clear();
        // Starting at pos + 1 puts any cut found past pos, so the loop moves forward with each
        // line it breaks at a space.
        for (int c = pos + 1; c < end; ++c)
          if (run.text[c] == ' ') spaces_.push_back(c);
        int cut = -1;
        size_t low = 0, high = spaces_.size();
        while (low < high) {
          const size_t middle = (low + high) / 2;
          const int c = spaces_[middle];
          if (line_.width + Width(context_, &run, pos, c - pos) <= wrap_) {
            cut = c;
            low = middle + 1;
          } else {
            high = middle;
          }
        }
        if (cut > pos) {
          Add(run, pos, cut - pos, Width(context_, &run, pos, cut - pos));
          EndLine();
          if (AddBreak(&run, cut) != 1) return -1;
          pos = cut + 1;  // the space at the cut is not drawn
          continue;
        }
        const bool startsWithSpace = run.text[pos] == ' ' && pos == 0;
        // No space in the segment fits, but a gap before this run's text lets it move to a fresh
        // line whole. The retry meets an empty line, so this branch cannot repeat.
        if (!line_.pieces.empty() && (startsWithSpace || previousEndedWithSpace_)) {
          EndLine();
          continue;
        }
        // Guesses the cut from the average character width, less one for margin: 40 characters
        // measuring 250 on an empty line of 100 give 100 / 250 * 40 = 16, so 15 are placed. The
        // text did not fit, so width exceeds the room left and is not 0.
        cut = pos + int((wrap_ - line_.width) / width * (end - pos)) - 1;
        if (cut <= pos) {
          // No room left on this line: a fresh line first, else one character.
          if (!line_.pieces.empty()) {
            EndLine();
            continue;
          }
          cut = pos + 1;
        }
        if (cut > end) cut = end;
        Add(run, pos, cut - pos, Width(context_, &run, pos, cut - pos));
        EndLine();
        if (AddBreak(&run, cut) != 1) return -1;
        pos = cut;
        if (pos < end && run.text[pos] == ' ') ++pos;
      }
      if (newline && pos == end) {
        EndLine();
        if (AddBreak(&run, pos) != 1) return -1;
        pos = end + 1;
      }
    }
    previousEndedWithSpace_ = run.text[length - 1] == ' ';
    return 1;
  }
};

}  // namespace chart_title_detail

// Leaves its results in the title: the widest paragraph as if unbroken, the tallest font and half
// a zero's width. A run without text counts for the font but not for the width. largestFont points
// into the title, so replacing the paragraphs can leave it stale.
int ChartTitle_MeasureRuns(ChartTitle* title, ChartDrawContext* context) {
  if (!title) return -13;
  title->maxLineWidth = 0;
  title->largestFont = &title->textProps.runProps;
  double tallest = -1;
  for (int p = 0; title->paragraphs && p < title->paragraphCount; ++p) {
    const ChartParagraph& paragraph = title->paragraphs[p];
    double sum = 0;
    for (int r = 0; paragraph.runs && r < paragraph.runCount; ++r) {
      ChartTextRun& run = paragraph.runs[r];
      if (run.runProps.font.height > tallest) {
        tallest = run.runProps.font.height;
        title->largestFont = &run.runProps;
      }
      if (!run.text || !run.text[0]) continue;
      sum += Chart_MeasureText(context, nullptr, run.text, int(std::strlen(run.text)), &run.runProps.font).width;
    }
    title->maxLineWidth = std::max(title->maxLineWidth, sum);
  }
  title->zeroHalfWidth = Chart_MeasureText(context, nullptr, "0", 1, &title->largestFont->font).width / 2;
  return 1;
}

// A title that would fit in 80% of the chart wraps at the narrower 69%; only a wider one gets the
// full 80%. For a chart 500 wide and no tolerance, 390 wraps at 345 and 600 at 400. The strict
// flag matters only exactly at the limit, where it picks 400.
double ChartTitle_WrapWidth(double widest, double chartWidth, double tolerance, int strictTolerance) {
  const double wide = 0.8 * chartWidth;
  const bool close = strictTolerance ? widest < wide + tolerance : widest <= wide + tolerance;
  return close ? 0.69 * chartWidth : wide;
}

int ChartTitle_Draw(ChartTitle* title, ChartDrawContext* context, vkdrw::Engine* engine, const ChartRect* chart,
                    ChartRect* remaining, double tolerance, int strictTolerance) {
  namespace d = chart_title_detail;
  if (!engine || !context || !context->measureEngine) return -13;
  if (!title || !chart || !remaining) return -13;
  if (!title->hasText) return 1;
  int status = ChartTitle_MeasureRuns(title, context);
  if (status != 1) return status;
  const double wrap = ChartTitle_WrapWidth(title->maxLineWidth, chart->width, tolerance, strictTolerance);
  const double zero = Chart_MeasureText(context, nullptr, "0", 1, &title->largestFont->font).width;
  // A wrap width that cannot hold one digit draws nothing and takes no space; written this way
  // round, the test also catches NaN.
  if (!(zero < wrap)) return 1;

  std::vector<d::TitleLine> lines;
  try {
    d::TitleBreaker breaker(context, wrap, std::max(chart->height, 0.0) * 2);
    for (int p = 0; title->paragraphs && p < title->paragraphCount && !breaker.full; ++p) {
      if (!title->paragraphs[p].runs) continue;
      status = breaker.Paragraph(title->paragraphs[p]);
      if (status != 1) return status;
    }
    lines.swap(breaker.lines);
  } catch (...) {
    return -1;
  }
  double blockWidth = 0, blockHeight = 0;
  for (const d::TitleLine& line : lines) {
    blockWidth = std::max(blockWidth, line.width);
    blockHeight += line.height;
  }
  double x, y;
  if (title->layout.automatic) {
    x = chart->x + (chart->width - blockWidth) / 2;
    y = chart->y + context->scale * 12.3;
  } else {
    x = chart->x + title->layout.x * chart->width;
    y = chart->y + title->layout.y * chart->height;
  }
  x -= title->zeroHalfWidth;
  // A box starting left of or above the chart is not moved back: nothing is drawn and the plot
  // keeps its room.
  if (!(x >= chart->x) || !(y >= chart->y)) return 1;
  const ChartRect box{x, y, blockWidth + 2 * title->zeroHalfWidth, 1.05 * blockHeight};
  if (!(title->lineFill.fill.kind == 1 && title->lineFill.lineStyle == 5)) {
    ChartPenBrush frame(engine);
    frame.SetLineFill(title->lineFill);
    status = DrawObjs_Rectangle(engine, frame.pen, frame.brush, box.x, box.y, box.width, box.height);
    if (status != 1) return status;
  }
  // lineY is the middle of a line, so each step is half of both heights: lines of 20 and 30 have
  // their middles 10 and 10 + 25 = 35 below the top.
  double lineY = box.y + (lines.empty() ? 0 : lines[0].height / 2);
  for (size_t i = 0; i < lines.size() && status == 1; ++i) {
    const d::TitleLine& line = lines[i];
    if (i > 0) lineY += (lines[i - 1].height + line.height) / 2;
    if (line.pieces.size() == 1) {
      const d::TitlePiece& piece = line.pieces[0];
      status = Chart_DrawTextAt(engine, piece.run->text + piece.start, piece.length, &piece.run->runProps.font,
                                piece.run->runProps.fill.colour, box.x + box.width / 2, lineY, 1, 1);
    } else {
      double px = box.x + (box.width - line.width) / 2;
      for (const d::TitlePiece& piece : line.pieces) {
        status = Chart_DrawTextAt(engine, piece.run->text + piece.start, piece.length, &piece.run->runProps.font,
                                  piece.run->runProps.fill.colour, px, lineY, 0, 1);
        if (status != 1) break;
        px += piece.width;
      }
    }
  }
  if (status != 1) return status;
  if (!title->overlay) {
    const double bottom = box.y + box.height;
    // The height must change first, as it needs the old y: with y 0, height 300 and a box ending
    // at 50, the plot is left with y 50 and height 250.
    remaining->height -= bottom - remaining->y;
    remaining->y = bottom;
  }
  return 1;
}
