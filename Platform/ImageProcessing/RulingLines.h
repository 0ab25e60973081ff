// Ruling lines: long, thin horizontal and vertical strokes (table borders,
// separators, underlines). Thick long shapes are not lines: they belong to
// pictures.
#ifndef VKIMGCOR_RULINGLINES_H
#define VKIMGCOR_RULINGLINES_H

#include <vector>

#include "Components.h"

namespace vkimgcor {

struct RulingLine {
  Rect box;
  bool horizontal = true;
  int32_t thickness = 1;      // mean across the line
  std::vector<Run> pixels;    // the line's own pixels (runs along x)
};

struct LineLimits {
  int32_t minLength;  // shortest line
  int32_t maxThickness;
};

namespace rulinglines_detail {

struct ColumnRun {
  int32_t x, y0, y1;  // rows y0 .. y1 - 1 of column x
};

// The runs of ink down each column at least minLength long, in no set order.
void LongColumnRunsFound(const InkMask& mask, int32_t minLength, std::vector<ColumnRun>& found);

}  // namespace rulinglines_detail

// `bands` as PassBands takes it (the lines are the same for any).
std::vector<RulingLine> FindRulingLines(const InkMask& mask, const LineLimits& limits, size_t bands = 0);

// Keeps the lines with paper along both sides (at most a fifth of a line's
// share of ink on the two rows or columns either side), cut back where they
// run on through a dark area: the dark strips between white letters on a
// dark band, and text's thin layers, have ink beside them. On bridged
// lines a pixel beside a dot, with paper beyond, widens the dot and joins
// the line's pixels.
void KeepLinesAlongPaper(const InkMask& mask, const LineLimits& limits, std::vector<RulingLine>& lines,
                         bool bridged = false);

// Dashed and dotted lines (and hairlines drawn broken): along each row
// (column), ink runs at most maxGap apart join into one bridged run; bridged
// runs of at least three pieces and minLength that stack no thicker than a
// line, with paper along both sides, are a line. A line's pixels are the
// ink of its bridged runs; they are erased from the mask, rows' lines
// before the columns are searched, so crossings do not join letters into
// columns. A rule solid in stretches is found whole; one solid throughout
// is one piece, so it is left to FindRulingLines.
// solid: the solid lines found before; the rows among them are left out of
// the search down the page (the mask is as it was after).
std::vector<RulingLine> FindBrokenLines(InkMask& mask, const LineLimits& limits, int32_t maxGap, size_t bands = 0,
                                        const std::vector<RulingLine>* solid = nullptr);

// Clears the lines' pixels from the mask.
void EraseLines(InkMask& mask, const std::vector<RulingLine>& lines);

}  // namespace vkimgcor

#endif
