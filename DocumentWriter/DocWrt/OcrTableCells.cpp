/*
 * Finds table cells from the ruling lines in the page image. OcrDetectTableCells makes one upright
 * 24-bit copy, marks in each table the rows and columns with a long enough dark run, reduces
 * neighbouring marks to one centre and makes a rectangle between each pair of adjacent centres.
 * The results are in image pixels.
 */
#include "OcrTableCells.h"

#include <algorithm>
#include <cstring>

#include "vkkrn.h"

namespace {

// A line must cover this share of the table's width or height.
constexpr double kLineCover = 0.6;

struct Bitmap {
  BITMAPHANDLE h;
  Bitmap() { std::memset(&h, 0, sizeof h); }
  ~Bitmap() {
    if (h.Flags & 1u) V_FreeBitmap(&h);
  }
};

bool Dark(const BITMAPHANDLE& b, int x, int y) {
  const uint8_t* p = b.Data + static_cast<size_t>(y) * b.BytesPerLine + static_cast<size_t>(x) * 3;
  // The three bytes must average below 128: 100, 120 and 150 add up to 370, which is under 384 and
  // so dark.
  return p[0] + p[1] + p[2] < 3 * 128;
}

// Centres of runs of consecutive marked positions.
std::vector<int> Centres(const std::vector<bool>& marked, int origin) {
  std::vector<int> out;
  size_t i = 0;
  while (i < marked.size()) {
    if (!marked[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < marked.size() && marked[j]) ++j;
    // A line marked at positions 4 to 6 has i = 4 and j = 7, which gives centre 5, so a thick line
    // counts once.
    out.push_back(origin + static_cast<int>((i + j - 1) / 2));
    i = j;
  }
  return out;
}

// Longest dark run along a row (horizontal) or a column inside the rectangle.
int LongestRun(const BITMAPHANDLE& b, const VK_RECT& r, int at, bool horizontal) {
  int best = 0, run = 0;
  int from = horizontal ? r.left : r.top, to = horizontal ? r.right : r.bottom;
  for (int k = from; k <= to; ++k) {
    bool dark = horizontal ? Dark(b, k, at) : Dark(b, at, k);
    // A light pixel starts the count again, so scattered letters do not add up to a line.
    run = dark ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

}  // namespace

int OcrDetectTableCells(BITMAPHANDLE* image, const std::vector<VK_RECT>& tables,
                        std::vector<std::vector<VK_RECT>>* cells) {
  // One list per table, so results match the input by index even for skipped tables.
  cells->assign(tables.size(), {});
  if (!image || tables.empty()) return VK_SUCCESS;
  // Only the table areas on white are looked at, as 24-bit pixels in view perspective 1.
  Bitmap canvas;
  int status = V_ColorResBitmap(image, &canvas.h, sizeof canvas.h, 24, 6, nullptr, nullptr, 0);
  if (status != VK_SUCCESS) return status;
  if (canvas.h.ViewPerspective != 1) {
    status = V_ChangeBitmapViewPerspective(nullptr, &canvas.h, sizeof canvas.h, 1);
    if (status != VK_SUCCESS) return status;
  }
  const int width = canvas.h.Width, height = canvas.h.Height;
  for (size_t t = 0; t < tables.size(); ++t) {
    VK_RECT r = {std::max(0, tables[t].left), std::max(0, tables[t].top), std::min(width - 1, tables[t].right),
                 std::min(height - 1, tables[t].bottom)};
    if (r.right - r.left < 2 || r.bottom - r.top < 2) continue;
    int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    std::vector<bool> rows(static_cast<size_t>(h)), columns(static_cast<size_t>(w));
    // A table 500 pixels wide needs an unbroken dark run of 300.
    for (int y = r.top; y <= r.bottom; ++y) rows[y - r.top] = LongestRun(canvas.h, r, y, true) >= kLineCover * w;
    for (int x = r.left; x <= r.right; ++x)
      columns[x - r.left] = LongestRun(canvas.h, r, x, false) >= kLineCover * h;
    std::vector<int> ys = Centres(rows, r.top), xs = Centres(columns, r.left);
    if (ys.size() < 2 || xs.size() < 2) continue;
    // Three horizontal and four vertical lines give 2 x 3 = 6 cells.
    for (size_t i = 0; i + 1 < ys.size(); ++i)
      for (size_t j = 0; j + 1 < xs.size(); ++j) (*cells)[t].push_back({xs[j], ys[i], xs[j + 1], ys[i + 1]});
  }
  return VK_SUCCESS;
}
