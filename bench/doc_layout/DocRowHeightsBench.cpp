// Row heights of long tables: the table layout computes the heights after
// every row with all rows so far, so the earlier rows' summaries must be kept
// between calls. A 5,000-row table may take at most 10x the time of a
// 500-row one, side by side in one run. Best of three each. Exits non-zero
// on a miss.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "CpsPropLayout.h"
#include "Read.h"

namespace {

constexpr int kRuns = 3;
constexpr double kGoal = 10.0;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds to lay out the heights of a table of rows rows of three cells, one
// merged vertically over each run of three rows; -1 on a failure.
double Table(int32_t rows) {
  DocStory story{};
  const int32_t per = 4;
  if (DocStory_Allocate(&story, rows * per, 0, 0) != VK_SUCCESS) return -1;
  std::vector<DocTableRowLayout> layouts(static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; ++r) {
    DocTableRowLayout& row = layouts[static_cast<size_t>(r)];
    row.cellCount = 3;
    for (int32_t c = 0; c < 3; ++c) {
      row.cells[c].columnLeft.firstBoundary = c * 1000;
      row.cells[c].contentHeight = row.cells[c].contentHeightFine = 10 + (r + c) % 7;
    }
    row.cells[0].flags = static_cast<uint16_t>((r % 3 == 0 ? 3 : 1) << 5);
    DocCharRecord& first = story.chars[r * per];
    first.rowStart = 1;
    first.rowLayouts = &row;
    first.rowLayoutCount = 1;
  }
  DocReader reader;
  const double start = Now();
  bool ok = true;
  for (int32_t n = 1; ok && n <= rows; ++n) ok = CpsProp_RowHeights(&reader, &story, (n - 1) * per, n, 1) == VK_SUCCESS;
  const double seconds = Now() - start;
  CpsProp_FreeRowCache(&reader);
  DocStory_Free(&story);
  return ok ? seconds : -1;
}

double Best(int32_t rows) {
  double best = -1;
  for (int i = 0; i < kRuns; ++i) {
    const double s = Table(rows);
    if (s < 0) return -1;
    best = best < 0 ? s : std::min(best, s);
  }
  return best;
}

}  // namespace

int main() {
  const double small = Best(500), large = Best(5000);
  if (small < 0 || large < 0) return 2;
  const double ratio = large / std::max(small, 1e-6);
  std::printf("doc_layout: row heights of 500 rows %.2f ms, of 5000 rows %.2f ms, ratio %.1f (goal %.0f)\n",
              small * 1e3, large * 1e3, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
