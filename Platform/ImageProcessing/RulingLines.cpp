#include "RulingLines.h"

#include <algorithm>
#include <climits>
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

namespace {

// Rows [from, to)'s bridged runs: runs at most maxGap apart joined, kept
// when at least three pieces reach minLength.
void BridgedRowRuns(const InkMask& mask, int32_t from, int32_t to, int32_t minLength, int32_t maxGap,
                    std::vector<Run>& runs) {
  for (int32_t y = from; y < to; ++y) {
    int32_t start = 0, end = INT32_MIN / 2, pieces = 0;
    auto close = [&]() {
      if (pieces >= 3 && end - start >= minLength) runs.push_back(Run{y, start, end, 0});
    };
    ForEachInkRun(mask.Row(y), mask.width, [&](int32_t x0, int32_t x1) {
      if (x0 - end > maxGap) {
        close();
        start = x0;
        pieces = 0;
      }
      end = x1;
      ++pieces;
    });
    close();
  }
}

// Lines of the bridged runs of a mask's rows, found by bands.
std::vector<RulingLine> BridgedLines(const InkMask& mask, const LineLimits& limits, int32_t maxGap, size_t asked) {
  const size_t bands = PassBands(int64_t(mask.width) * mask.height, mask.height, asked);
  std::vector<std::vector<Run>> rowRuns(bands);
  vk::OnWorkThreads(bands, [&](size_t band) {
    BridgedRowRuns(mask, BandRow(mask.height, bands, band), BandRow(mask.height, bands, band + 1), limits.minLength,
                   maxGap, rowRuns[band]);
  });
  std::vector<Run> runs = std::move(rowRuns[0]);
  for (size_t band = 1; band < bands; ++band) runs.insert(runs.end(), rowRuns[band].begin(), rowRuns[band].end());
  std::vector<RulingLine> lines;
  Collect(runs, true, limits, asked, lines);
  KeepLinesAlongPaper(mask, limits, lines, true);
  return lines;
}

// A line found in the transposed mask, in the page's coordinates: its
// column runs become row runs.
RulingLine TurnedBack(const RulingLine& turned) {
  RulingLine line;
  line.horizontal = false;
  line.thickness = turned.thickness;
  line.box = Rect{turned.box.t, turned.box.l, turned.box.b, turned.box.r};
  const int32_t w = line.box.W(), h = line.box.H();
  std::vector<uint8_t> local(size_t(w) * size_t(h), 0);
  for (const Run& r : turned.pixels)
    for (int32_t y = r.x0; y < r.x1; ++y) local[size_t(y - line.box.t) * size_t(w) + size_t(r.y - line.box.l)] = 1;
  for (int32_t y = 0; y < h; ++y)
    ForEachInkRun(local.data() + size_t(y) * size_t(w), w, [&](int32_t x0, int32_t x1) {
      line.pixels.push_back(Run{line.box.t + y, line.box.l + x0, line.box.l + x1, 0});
    });
  return line;
}

}  // namespace

// Text bridges up too, in layers (the rows where its strokes lie close
// enough) that can be as thin as a line, and the dark strips between white
// letters on a dark band are as long and thin as rules; but both have ink
// beside them where a rule has paper. The two rows (columns) on either side
// of a line hold at most a fifth of its own share of ink. Where a side is a
// long solid run (the edge of a dark band the line runs along) that side
// is not looked at there; where both are (the line runs through the band)
// the place does not count, at least minLength places must be left, and
// the line ends where the band begins.
namespace {

// Mask: an InkMask, or TurnedMask for the lines of the columns.
template <typename Mask>
bool PaperAlongside(const Mask& mask, RulingLine& line, int32_t minLength, bool bridged) {
  const bool across = line.horizontal;
  const Rect& box = line.box;
  const int32_t a0 = across ? box.l : box.t, a1 = across ? box.r : box.b;  // along the line
  const int32_t c0 = across ? box.t : box.l, c1 = across ? box.b : box.r;  // across it
  const int32_t size = across ? mask.height : mask.width;
  const int32_t n = a1 - a0;
  auto ink = [&](int32_t along, int32_t at) { return across ? mask.At(along, at) : mask.At(at, along); };
  const int32_t sides[2][2] = {{c0 - 1, c0 - 2}, {c1, c1 + 1}};
  const int32_t solid = std::max(2, minLength / 2);
  std::vector<uint8_t> skip[2] = {std::vector<uint8_t>(size_t(n), 0), std::vector<uint8_t>(size_t(n), 0)};
  for (int side = 0; side < 2; ++side)
    for (int32_t at : sides[side]) {
      if (at < 0 || at >= size) continue;
      for (int32_t p = 0; p < n;) {
        if (!ink(a0 + p, at)) { ++p; continue; }
        int32_t end = p;
        while (end < n && ink(a0 + end, at)) ++end;
        if (end - p >= solid) std::fill(skip[side].begin() + p, skip[side].begin() + end, uint8_t(1));
        p = end;
      }
    }
  // Beyond the page's edge is no paper to look at: the side within tells.
  if (c0 - 1 < 0) skip[0] = skip[1];
  if (c1 >= size) skip[1] = skip[0];
  int64_t kept = 0, inside = 0;
  int32_t first = n, last = -1;
  for (int32_t p = 0; p < n; ++p) {
    if (skip[0][size_t(p)] && skip[1][size_t(p)]) continue;
    ++kept;
    first = std::min(first, p);
    last = p;
    for (int32_t at = c0; at < c1; ++at)
      if (ink(a0 + p, at)) { ++inside; break; }
  }
  if (kept < minLength) return false;
  // On a bridged line, a pixel beside a dot of the line (its ink with paper
  // next to it along the line) with paper beyond widens that dot: dots a
  // pixel wider than the rule's solid stretches, as a dotted border falls
  // on the pixel grid. It is the line's, and the next row out tells.
  const int32_t edge[2] = {c0, c1 - 1};
  auto dot = [&](int32_t p, int32_t at) {
    return ink(a0 + p, at) && ((p > 0 && !ink(a0 + p - 1, at)) || (p + 1 < n && !ink(a0 + p + 1, at)));
  };
  auto paper = [&](int32_t p, int32_t at) { return at < 0 || at >= size || !ink(a0 + p, at); };
  std::vector<Run> widened;
  bool wider[2] = {false, false};
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < 2; ++k) {
      const int32_t at = sides[side][k];
      if (at < 0 || at >= size) continue;
      int64_t beside = 0;
      for (int32_t p = 0; p < n; ++p) {
        if (skip[side][size_t(p)] || !ink(a0 + p, at)) continue;
        if (k == 0 && bridged && dot(p, edge[side]) && paper(p, sides[side][1])) {
          widened.push_back(across ? Run{at, a0 + p, a0 + p + 1, 0} : Run{a0 + p, at, at + 1, 0});
          wider[side] = true;
          continue;
        }
        ++beside;
      }
      if (beside * 5 > inside) return false;
    }
  if (!widened.empty()) {
    // The box holds the line's pixels.
    if (wider[0]) (across ? line.box.t : line.box.l) = c0 - 1;
    if (wider[1]) (across ? line.box.b : line.box.r) = c1 + 1;
    const int32_t label = line.pixels.empty() ? 0 : line.pixels.front().label;
    for (Run& r : widened) r.label = label;
    line.pixels.insert(line.pixels.end(), widened.begin(), widened.end());
  }
  if (first > 0 || last + 1 < n) {
    const int32_t lo = a0 + first, hi = a0 + last + 1;
    (across ? line.box.l : line.box.t) = lo;
    (across ? line.box.r : line.box.b) = hi;
    std::vector<Run> trimmed;
    for (const Run& r : line.pixels) {
      if (!across) {
        if (r.y >= lo && r.y < hi) trimmed.push_back(r);
      } else if (r.x1 > lo && r.x0 < hi) {
        trimmed.push_back(Run{r.y, std::max(r.x0, lo), std::min(r.x1, hi), r.label});
      }
    }
    line.pixels = std::move(trimmed);
  }
  return true;
}

// The lines with paper alongside, of the page's rows or (turned) columns.
template <typename Mask>
void KeepAlongPaper(const Mask& mask, int32_t minLength, std::vector<RulingLine>& lines, bool bridged) {
  std::vector<RulingLine> kept;
  for (RulingLine& l : lines)
    if (PaperAlongside(mask, l, minLength, bridged)) kept.push_back(std::move(l));
  lines = std::move(kept);
}

}  // namespace

void KeepLinesAlongPaper(const InkMask& mask, const LineLimits& limits, std::vector<RulingLine>& lines,
                         bool bridged) {
  KeepAlongPaper(mask, limits.minLength, lines, bridged);
}

namespace {

// A line's pixels cut down to the ink of its bridged runs (the gaps are paper).
void KeepInk(const InkMask& mask, RulingLine& line) {
  std::vector<Run> ink;
  for (const Run& r : line.pixels) {
    const uint8_t* row = mask.Row(r.y);
    for (int32_t x = r.x0; x < r.x1;) {
      if (!row[x]) { ++x; continue; }
      const int32_t start = x;
      while (x < r.x1 && row[x]) ++x;
      ink.push_back(Run{r.y, start, x, r.label});
    }
  }
  line.pixels = std::move(ink);
}


// The mask read turned about its diagonal (columns as rows), without a
// turned copy of the page.
struct TurnedMask {
  const InkMask& mask;
  int32_t width, height;
  explicit TurnedMask(const InkMask& m) : mask(m), width(m.height), height(m.width) {}
  uint8_t At(int32_t x, int32_t y) const { return mask.At(y, x); }
};

// Columns [from, to) (whole words of 64 but the page's last) bridged as
// BridgedRowRuns bridges rows, read down the page a word of columns at a
// time: only where a column's ink starts or ends is its state touched.
// The runs are the turned mask's (y the column), in its row order.
void BridgedColumnRuns(const InkMask& mask, int32_t from, int32_t to, int32_t minLength, int32_t maxGap,
                       std::vector<Run>& runs) {
  const int32_t n = to - from;
  if (n <= 0) return;
  struct Column {
    int32_t start = 0, end = INT32_MIN / 2, pieces = 0;
  };
  std::vector<Column> columns(static_cast<size_t>(n));
  const int32_t words = (n + 63) / 64;
  std::vector<uint64_t> previous(static_cast<size_t>(words), 0);
  auto close = [&](int32_t c) {
    const Column& col = columns[size_t(c)];
    if (col.pieces >= 3 && col.end - col.start >= minLength) runs.push_back(Run{from + c, col.start, col.end, 0});
  };
  alignas(16) uint8_t tail[64];
  for (int32_t y = 0; y <= mask.height; ++y) {
    const uint8_t* row = y < mask.height ? mask.Row(y) + from : nullptr;
    for (int32_t w = 0; w < words; ++w) {
      const int32_t c0 = 64 * w, count = std::min(64, n - c0);
      uint64_t ink = 0;
      if (row) {
        if (count == 64) {
          ink = pageink_detail::InkBits64(row + c0);
        } else {
          std::memset(tail, 0, sizeof tail);
          std::memcpy(tail, row + c0, size_t(count));
          ink = pageink_detail::InkBits64(tail);
        }
      }
      uint64_t changed = ink ^ previous[size_t(w)];
      previous[size_t(w)] = ink;
      while (changed) {
        const int32_t c = c0 + pageink_detail::LowestBit(changed);
        changed &= changed - 1;
        Column& col = columns[size_t(c)];
        if (ink >> (c - c0) & 1) {  // a run starts
          if (y - col.end > maxGap) {
            close(c);
            col.start = y;
            col.pieces = 0;
          }
        } else {  // a run ends
          col.end = y;
          ++col.pieces;
        }
      }
    }
  }
  for (int32_t c = 0; c < n; ++c) close(c);
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
}

// BridgedLines of the turned mask, found in the mask itself.
std::vector<RulingLine> BridgedColumnLines(const InkMask& mask, const LineLimits& limits, int32_t maxGap,
                                           size_t asked) {
  const int32_t words = (mask.width + 63) / 64;
  const size_t bands = PassBands(int64_t(mask.width) * mask.height, words, asked);
  std::vector<std::vector<Run>> columnRuns(bands);
  vk::OnWorkThreads(bands, [&](size_t band) {
    BridgedColumnRuns(mask, std::min(mask.width, 64 * BandRow(words, bands, band)),
                      std::min(mask.width, 64 * BandRow(words, bands, band + 1)), limits.minLength, maxGap,
                      columnRuns[band]);
  });
  std::vector<Run> runs = std::move(columnRuns[0]);
  for (size_t band = 1; band < bands; ++band)
    runs.insert(runs.end(), columnRuns[band].begin(), columnRuns[band].end());
  std::vector<RulingLine> lines;
  Collect(runs, true, limits, asked, lines);
  KeepAlongPaper(TurnedMask(mask), limits.minLength, lines, true);
  return lines;
}

}  // namespace

std::vector<RulingLine> FindBrokenLines(InkMask& mask, const LineLimits& limits, int32_t maxGap, size_t bands,
                                        const std::vector<RulingLine>* solid) {
  // Rows first: the vertical lines are then searched without the crossings,
  // the solid rows' too (a table's rules a row apart would otherwise bridge
  // the stems of letters that stand one above the other into a rule).
  std::vector<RulingLine> lines = BridgedLines(mask, limits, maxGap, bands);
  for (RulingLine& l : lines) KeepInk(mask, l);
  EraseLines(mask, lines);
  std::vector<Run> hidden;
  std::vector<uint8_t> hiddenInk;
  for (size_t i = 0; solid && i < solid->size(); ++i) {
    if (!(*solid)[i].horizontal) continue;
    for (const Run& r : (*solid)[i].pixels) {
      hidden.push_back(r);
      uint8_t* row = mask.Row(r.y);
      hiddenInk.insert(hiddenInk.end(), row + r.x0, row + r.x1);
      std::fill(row + r.x0, row + r.x1, uint8_t(0));
    }
  }
  const std::vector<RulingLine> turned = BridgedColumnLines(mask, limits, maxGap, bands);
  const size_t rows = lines.size();
  for (const RulingLine& t : turned) {
    lines.push_back(TurnedBack(t));
    KeepInk(mask, lines.back());
  }
  // Back in the reverse order, so pixels two lines share get their ink.
  size_t at = hiddenInk.size();
  for (auto r = hidden.rbegin(); r != hidden.rend(); ++r) {
    at -= size_t(r->x1 - r->x0);
    std::copy(hiddenInk.begin() + std::ptrdiff_t(at), hiddenInk.begin() + std::ptrdiff_t(at + size_t(r->x1 - r->x0)),
              mask.Row(r->y) + r->x0);
  }
  EraseLines(mask, std::vector<RulingLine>(lines.begin() + std::ptrdiff_t(rows), lines.end()));
  return lines;
}

void EraseLines(InkMask& mask, const std::vector<RulingLine>& lines) {
  for (const RulingLine& line : lines)
    for (const Run& r : line.pixels) std::fill(mask.Row(r.y) + r.x0, mask.Row(r.y) + r.x1, uint8_t(0));
}

}  // namespace vkimgcor
