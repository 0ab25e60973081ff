#include "RulingLines.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "vkkrn_threads.h"
#include "vkworkthreads.h"

namespace vkimgcor {

namespace {

constexpr size_t kPixelsPerThread = size_t(1) << 20;

// The runs along x of the mask of pixels lying on a run of at least
// minLength along x (horizontal) or y, in row order, without that mask: the
// rows' own long runs, or each column's long runs laid back into rows.
void LongRowRuns(const InkMask& mask, int32_t minLength, std::vector<Run>& runs) {
  for (int32_t y = 0; y < mask.height; ++y)
    ForEachInkRun(mask.Row(y), mask.width, [&](int32_t x0, int32_t x1) {
      if (x1 - x0 >= minLength) runs.push_back(Run{y, x0, x1, 0});
    });
}

}  // namespace

namespace rulinglines_detail {

// Each column's long runs of ink, in the order their ends are met, row by
// row: the length of every column's current run is kept and a run is
// closed where a column turns to paper, sixteen columns at a time.
void LongColumnRunsFound(const InkMask& mask, int32_t minLength, std::vector<ColumnRun>& found) {
  const int32_t w = mask.width;
  std::vector<int32_t> length(size_t(w), 0);
  int32_t* len = length.data();
  // A run of `length` pixels counts when it is at least minLength long (and
  // is a run at all).
  const int32_t least = std::max(minLength, 1);
  const __m128i below = _mm_set1_epi32(least - 1), one = _mm_set1_epi32(1), zero = _mm_setzero_si128();
  for (int32_t y = 0; y < mask.height; ++y) {
    const uint8_t* row = mask.Row(y);
    int32_t x = 0;
    for (; x + 16 <= w; x += 16) {
      const __m128i paper8 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), zero);
      const __m128i lo = _mm_unpacklo_epi8(paper8, paper8), hi = _mm_unpackhi_epi8(paper8, paper8);
      const __m128i paper[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo), _mm_unpacklo_epi16(hi, hi),
                                _mm_unpackhi_epi16(hi, hi)};
      int ends = 0;
      for (int k = 0; k < 4; ++k) {
        __m128i* at = reinterpret_cast<__m128i*>(len + x + 4 * k);
        const __m128i l = _mm_loadu_si128(at);
        ends |= _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(paper[k], _mm_cmpgt_epi32(l, below)))) << (4 * k);
        if (ends >> (4 * k))
          for (int i = 0; i < 4; ++i)
            if (ends >> (4 * k + i) & 1) found.push_back({x + 4 * k + i, y - len[x + 4 * k + i], y});
        _mm_storeu_si128(at, _mm_andnot_si128(paper[k], _mm_add_epi32(l, one)));
      }
    }
    for (; x < w; ++x) {
      if (row[x]) {
        ++len[x];
      } else {
        if (len[x] >= least) found.push_back({x, y - len[x], y});
        len[x] = 0;
      }
    }
  }
  for (int32_t x = 0; x < w; ++x)
    if (len[x] >= least) found.push_back({x, mask.height - len[x], mask.height});
}

}  // namespace rulinglines_detail

namespace {

using rulinglines_detail::ColumnRun;

void LongColumnRuns(const InkMask& mask, int32_t minLength, std::vector<Run>& runs) {
  std::vector<ColumnRun> found;
  rulinglines_detail::LongColumnRunsFound(mask, minLength, found);
  // Rows top to bottom, each with the columns whose runs cover it; a column
  // holds one run at a time, and touching columns join into one row run.
  std::sort(found.begin(), found.end(),
            [](const ColumnRun& a, const ColumnRun& b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x < b.x; });
  std::vector<ColumnRun> covering;  // by x
  size_t next = 0;
  for (int32_t y = 0; next < found.size() || !covering.empty(); ++y) {
    if (covering.empty()) y = std::max(y, found[next].y0);
    covering.erase(std::remove_if(covering.begin(), covering.end(), [y](const ColumnRun& c) { return c.y1 <= y; }),
                   covering.end());
    for (; next < found.size() && found[next].y0 == y; ++next) {
      const auto at = std::lower_bound(covering.begin(), covering.end(), found[next].x,
                                       [](const ColumnRun& c, int32_t x) { return c.x < x; });
      covering.insert(at, found[next]);
    }
    for (size_t i = 0; i < covering.size();) {
      const int32_t x0 = covering[i].x;
      while (i + 1 < covering.size() && covering[i + 1].x == covering[i].x + 1) ++i;
      runs.push_back(Run{y, x0, covering[i].x + 1, 0});
      ++i;
    }
  }
}

void Collect(std::vector<Run>& runs, bool horizontal, const LineLimits& limits, std::vector<RulingLine>& lines) {
  std::vector<Component> comps;
  LabelRuns(runs, comps);
  std::vector<int32_t> slot(comps.size(), -1);
  for (size_t i = 0; i < comps.size(); ++i) {
    const Component& c = comps[i];
    const int32_t length = horizontal ? c.box.W() : c.box.H();
    const int32_t across = horizontal ? c.box.H() : c.box.W();
    if (length < limits.minLength) continue;
    const int64_t mean = (c.pixels + length - 1) / length;
    // A slightly skewed line spans a few more rows than it is thick.
    if (mean > limits.maxThickness || across > limits.maxThickness + length / 28) continue;
    slot[i] = int32_t(lines.size());
    RulingLine line;
    line.box = c.box;
    line.horizontal = horizontal;
    line.thickness = int32_t(std::max<int64_t>(1, c.pixels / length));
    lines.push_back(std::move(line));
  }
  for (const Run& r : runs)
    if (slot[size_t(r.label)] >= 0) lines[size_t(slot[size_t(r.label)])].pixels.push_back(r);
}

}  // namespace

std::vector<RulingLine> FindRulingLines(const InkMask& mask, const LineLimits& limits) {
  // Both directions only read the mask: they are searched at once, and the
  // columns' lines still follow the rows' lines.
  auto search = [&mask, &limits](bool horizontal, std::vector<RulingLine>& found) {
    std::vector<Run> runs;
    if (horizontal)
      LongRowRuns(mask, limits.minLength, runs);
    else
      LongColumnRuns(mask, limits.minLength, runs);
    Collect(runs, horizontal, limits, found);
  };
  std::vector<RulingLine> lines, vertical;
  // A small mask is not worth a thread.
  if (VKThreadToolsManaged::GetCoreCount() > 1 && mask.px.size() >= kPixelsPerThread) {
    vk::OnWorkThreads(2, [&](size_t i) { search(i == 0, i == 0 ? lines : vertical); });
  } else {
    search(true, lines);
    search(false, vertical);
  }
  lines.insert(lines.end(), std::make_move_iterator(vertical.begin()), std::make_move_iterator(vertical.end()));
  return lines;
}

void EraseLines(InkMask& mask, const std::vector<RulingLine>& lines) {
  for (const RulingLine& line : lines)
    for (const Run& r : line.pixels) std::fill(mask.Row(r.y) + r.x0, mask.Row(r.y) + r.x1, uint8_t(0));
}

}  // namespace vkimgcor
