#include "RulingLines.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "vkworkthreads.h"

namespace vkimgcor {

namespace {

// Rows [from, to)'s runs of at least minLength along x, in row order.
void LongRowRuns(const InkMask& mask, int32_t from, int32_t to, int32_t minLength, std::vector<Run>& runs) {
  for (int32_t y = from; y < to; ++y)
    ForEachInkRun(mask.Row(y), mask.width, [&](int32_t x0, int32_t x1) {
      if (x1 - x0 >= minLength) runs.push_back(Run{y, x0, x1, 0});
    });
}

}  // namespace

namespace rulinglines_detail {

// Any `least` rows in a row hold one whose number is a multiple of least:
// only those rows are read across, and each column inked there is followed
// up and down to its run's ends. A run that reaches up past the sampled
// row before was met there already (the column remembers how far down it
// was followed), so the climb is shorter than a line and each run is
// followed once; the rest of the page is never read.
void LongColumnRunsFound(const InkMask& mask, int32_t minLength, std::vector<ColumnRun>& found) {
  const int32_t w = mask.width, h = mask.height;
  const int32_t least = std::max(minLength, 1);
  const size_t stride = size_t(w);
  std::vector<int32_t> followed(size_t(w), 0);  // rows above this are done
  for (int32_t s = 0; s < h; s += least) {
    const uint8_t* row = mask.Row(s);
    ForEachInkRun(row, w, [&](int32_t x0, int32_t x1) {
      for (int32_t x = x0; x < x1; ++x) {
        if (s < followed[size_t(x)]) continue;
        const uint8_t* at = row + x;
        int32_t y0 = s, y1 = s + 1;
        while (y0 > 0 && at[-ptrdiff_t(stride) * (s - y0 + 1)]) --y0;
        while (y1 < h && at[ptrdiff_t(stride) * (y1 - s)]) ++y1;
        followed[size_t(x)] = y1;
        if (y1 - y0 >= least) found.push_back({x, y0, y1});
      }
    });
  }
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

void Collect(std::vector<Run>& runs, bool horizontal, const LineLimits& limits, size_t bands,
             std::vector<RulingLine>& lines) {
  std::vector<Component> comps;
  LabelRuns(runs, comps, bands);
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

std::vector<RulingLine> FindRulingLines(const InkMask& mask, const LineLimits& limits, size_t asked) {
  // Rows by bands and the columns at once: they only read the mask. The
  // columns' lines follow the rows' lines.
  const size_t bands = PassBands(int64_t(mask.width) * mask.height, mask.height, asked);
  std::vector<std::vector<Run>> rowRuns(bands);
  std::vector<RulingLine> lines, vertical;
  const size_t pieces = bands == 1 ? 1 : bands + 1;
  vk::OnWorkThreads(pieces, [&](size_t piece) {
    if (piece == 0) {
      std::vector<Run> runs;
      LongColumnRuns(mask, limits.minLength, runs);
      Collect(runs, false, limits, asked, vertical);
    }
    if (pieces == 1 || piece > 0) {
      const size_t band = pieces == 1 ? 0 : piece - 1;
      LongRowRuns(mask, BandRow(mask.height, bands, band), BandRow(mask.height, bands, band + 1), limits.minLength,
                  rowRuns[band]);
    }
  });
  std::vector<Run> runs = std::move(rowRuns[0]);
  for (size_t band = 1; band < bands; ++band) runs.insert(runs.end(), rowRuns[band].begin(), rowRuns[band].end());
  Collect(runs, true, limits, asked, lines);
  lines.insert(lines.end(), std::make_move_iterator(vertical.begin()), std::make_move_iterator(vertical.end()));
  return lines;
}

void EraseLines(InkMask& mask, const std::vector<RulingLine>& lines) {
  for (const RulingLine& line : lines)
    for (const Run& r : line.pixels) std::fill(mask.Row(r.y) + r.x0, mask.Row(r.y) + r.x1, uint8_t(0));
}

}  // namespace vkimgcor
