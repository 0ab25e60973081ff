/*
 * Turns a paper-size code, an orientation and four margins into a page measured in inches. The
 * code is looked up in a fixed table, landscape swaps the two sides, and the margins are then
 * checked against the sides as swapped.
 */
#include "SheetPaper.h"

#include <cmath>

namespace sheet_paper_detail {

struct PaperCode {
  int32_t code;
  double width, height;  // inches, portrait
};

// Inches in a millimetre: 210 * kMm is about 8.27.
constexpr double kMm = 1 / 25.4;

// The common sizes of the code table the spreadsheet formats share.
constexpr PaperCode kPapers[] = {
    {1, 8.5, 11},          {2, 8.5, 11},           {3, 11, 17},            {4, 17, 11},
    {5, 8.5, 14},          {6, 5.5, 8.5},          {7, 7.25, 10.5},        {8, 297 * kMm, 420 * kMm},
    {9, 210 * kMm, 297 * kMm}, {10, 210 * kMm, 297 * kMm}, {11, 148 * kMm, 210 * kMm}, {12, 257 * kMm, 364 * kMm},
    {13, 182 * kMm, 257 * kMm}, {14, 8.5, 13},     {15, 215 * kMm, 275 * kMm}, {16, 10, 14},
    {17, 11, 17},          {18, 8.5, 11},          {19, 3.875, 8.875},     {20, 4.125, 9.5},
    {27, 110 * kMm, 220 * kMm}, {28, 162 * kMm, 229 * kMm}, {34, 176 * kMm, 250 * kMm}, {37, 3.875, 7.5},
    {66, 420 * kMm, 594 * kMm}, {70, 105 * kMm, 148 * kMm},
};

// Negative, infinite and not-a-number margins become 0.
double Margin(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

}  // namespace sheet_paper_detail

// Both outputs are written in either case, so they must not be null.
bool SheetPaper_SizeOfCode(int32_t code, double* width, double* height) {
  for (const auto& paper : sheet_paper_detail::kPapers) {
    if (paper.code != code) continue;
    *width = paper.width;
    *height = paper.height;
    return true;
  }
  *width = 8.5;
  *height = 11;
  return false;
}

SheetPaper SheetPaper_Make(int32_t code, bool landscape, double left, double right, double top, double bottom) {
  using sheet_paper_detail::Margin;
  SheetPaper paper;
  SheetPaper_SizeOfCode(code, &paper.width, &paper.height);
  if (landscape) {
    const double width = paper.width;
    paper.width = paper.height;
    paper.height = width;
  }
  constexpr double kLeast = 0.1;
  paper.left = Margin(left);
  paper.right = Margin(right);
  paper.top = Margin(top);
  paper.bottom = Margin(bottom);
  // Margins that leave too little room are dropped as a pair: on a width of 8.5, 5 and 4 exceed
  // 8.4 and both become 0.
  if (paper.left + paper.right > paper.width - kLeast) paper.left = paper.right = 0;
  if (paper.top + paper.bottom > paper.height - kLeast) paper.top = paper.bottom = 0;
  return paper;
}
