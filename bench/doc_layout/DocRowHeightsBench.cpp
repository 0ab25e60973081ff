// Row heights of long tables: the table layout computes the heights after
// every row with all rows so far, so the earlier rows' summaries must be kept
// between calls. A 5,000-row table may take at most 10x the time of a
// 500-row one, side by side in one run. Exits non-zero on a miss.
//
// Both sizes start from the same cache state: each round builds its table,
// then empties the caches before the clock starts. Built and timed at once,
// the 500-row table's records (1 MB) stayed in the processor's cache from
// set-up while the 5,000-row one's (10 MB) did not, and the 500-row run takes
// 0.2 ms, so the ratio measured cache size rather than growth. The sizes
// alternate over many rounds (small, large, large, small, ...) so a busy
// spell of the machine falls on both alike, and the ratio is that of the
// medians. Merges run over four rows and contents repeat every five, so each
// 500 rows of the large table are the small table's work again.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "CpsPropLayout.h"
#include "Read.h"

namespace {

constexpr int kRounds = 60;  // 30 of each size
constexpr double kGoal = 10.0;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Writes over a buffer far larger than any cache, so that what set-up left
// in the caches is gone. The machines the benches ran on report a 32 MB
// last-level cache, yet after writing 96 or 192 MB the small table still ran
// warm (the row heights of 500 rows 0.20 and 0.24 ms, against 0.25-0.27 ms
// after 384 MB or more).
void EmptyCaches() {
  static std::vector<unsigned char> flush(512u << 20);
  static unsigned char round = 0;
  ++round;
  for (size_t i = 0; i < flush.size(); i += 64) flush[i] = static_cast<unsigned char>(flush[i] + round);
}

// Seconds to lay out the heights of a table of rows rows of three cells, one
// merged vertically over each run of four rows; -1 on a failure.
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
      row.cells[c].contentHeight = row.cells[c].contentHeightFine = 10 + (r + c) % 5;
    }
    row.cells[0].flags = static_cast<uint16_t>((r % 4 == 0 ? 3 : 1) << 5);
    DocCharRecord& first = story.chars[r * per];
    first.rowStart = 1;
    first.rowLayouts = &row;
    first.rowLayoutCount = 1;
  }
  DocReader reader;
  EmptyCaches();
  const double start = Now();
  bool ok = true;
  for (int32_t n = 1; ok && n <= rows; ++n) ok = CpsProp_RowHeights(&reader, &story, (n - 1) * per, n, 1) == VK_SUCCESS;
  const double seconds = Now() - start;
  CpsProp_FreeRowCache(&reader);
  DocStory_Free(&story);
  return ok ? seconds : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main() {
  std::vector<double> smalls, larges;
  for (int round = 0; round < kRounds; ++round) {
    const bool tenth = (round & 1) == (round >> 1 & 1);
    const double s = Table(tenth ? 500 : 5000);
    if (s < 0) return 2;
    (tenth ? smalls : larges).push_back(s);
  }
  const double small = Median(smalls), large = Median(larges);
  const double ratio = large / std::max(small, 1e-6);
  std::printf("doc_layout: row heights of 500 rows %.3f ms, of 5000 rows %.3f ms (medians), ratio %.2f (goal %.0f)\n",
              small * 1e3, large * 1e3, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
