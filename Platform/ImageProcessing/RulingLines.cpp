#include "RulingLines.h"

#include <cstring>
#include <exception>
#include <iterator>
#include <system_error>
#include <thread>

#include "vkkrn_threads.h"

namespace vkimgcor {

namespace {

constexpr size_t kPixelsPerThread = size_t(1) << 20;

// Pixels lying on a run of at least minLength along x (horizontal) or y.
void LongRuns(const InkMask& mask, bool horizontal, int32_t minLength, InkMask& out) {
  out.width = mask.width;
  out.height = mask.height;
  out.px.assign(mask.px.size(), 0);
  if (horizontal) {
    for (int32_t y = 0; y < mask.height; ++y) {
      const uint8_t* row = mask.Row(y);
      uint8_t* o = out.Row(y);
      ForEachInkRun(row, mask.width, [&](int32_t x0, int32_t x1) {
        if (x1 - x0 >= minLength) std::fill(o + x0, o + x1, uint8_t(1));
      });
    }
    return;
  }
  std::vector<int32_t> start(size_t(mask.width), -1);
  // open[x]: a run is open in column x; eight columns without ink and
  // without an open run are passed at a time.
  std::vector<uint8_t> open(size_t(mask.width), 0);
  auto close = [&](int32_t x, int32_t yEnd) {
    if (start[size_t(x)] >= 0 && yEnd - start[size_t(x)] >= minLength)
      for (int32_t y = start[size_t(x)]; y < yEnd; ++y) out.Row(y)[x] = 1;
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
}

void Collect(const InkMask& longRuns, bool horizontal, const LineLimits& limits, std::vector<RulingLine>& lines) {
  std::vector<Run> runs;
  std::vector<Component> comps;
  FindComponents(longRuns, runs, comps);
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
    InkMask longRuns;
    LongRuns(mask, horizontal, limits.minLength, longRuns);
    Collect(longRuns, horizontal, limits, found);
  };
  std::vector<RulingLine> lines, vertical;
  std::thread columns;
  std::exception_ptr failed;  // a failure on the thread is the caller's, as without it
  // A small mask is not worth a thread.
  if (VKThreadToolsManaged::GetCoreCount() > 1 && mask.px.size() >= kPixelsPerThread) {
    try {
      columns = std::thread([&search, &vertical, &failed] {
        try {
          search(false, vertical);
        } catch (...) {
          failed = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
    }
  }
  struct Join {
    std::thread& thread;
    ~Join() {
      if (thread.joinable()) thread.join();
    }
  } join{columns};
  const bool beside = columns.joinable();
  search(true, lines);
  if (beside) {
    columns.join();
    if (failed) std::rethrow_exception(failed);
  } else {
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
