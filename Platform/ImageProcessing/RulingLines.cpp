#include "RulingLines.h"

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

struct ColumnRun {
  int32_t x, y0, y1;  // rows y0 .. y1 - 1 of column x
};

void LongColumnRuns(const InkMask& mask, int32_t minLength, std::vector<Run>& runs) {
  std::vector<ColumnRun> found;
  std::vector<int32_t> start(size_t(mask.width), -1);
  // open[x]: a run is open in column x; eight columns without ink and
  // without an open run are passed at a time.
  std::vector<uint8_t> open(size_t(mask.width), 0);
  auto close = [&](int32_t x, int32_t yEnd) {
    if (start[size_t(x)] >= 0 && yEnd - start[size_t(x)] >= minLength) found.push_back({x, start[size_t(x)], yEnd});
    start[size_t(x)] = -1;
    open[size_t(x)] = 0;
  };
  for (int32_t y = 0; y < mask.height; ++y) {
    const uint8_t* row = mask.Row(y);
    for (int32_t x = 0; x < mask.width; ++x) {
      if (x + 8 <= mask.width) {
        uint64_t ink, running;
        std::memcpy(&ink, row + x, 8);
        std::memcpy(&running, open.data() + x, 8);
        if ((ink | running) == 0) {
          x += 7;
          continue;
        }
      }
      if (row[x]) {
        if (start[size_t(x)] < 0) start[size_t(x)] = y, open[size_t(x)] = 1;
      } else if (start[size_t(x)] >= 0) {
        close(x, y);
      }
    }
  }
  for (int32_t x = 0; x < mask.width; ++x) close(x, mask.height);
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
  // Both directions only read the mask: the columns are searched on a
  // thread of their own, and their lines still follow the rows' lines.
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
