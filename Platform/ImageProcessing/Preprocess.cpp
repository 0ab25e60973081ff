#include "Preprocess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Components.h"
#include "PageInk.h"
#include "RulingLines.h"
#include "vkworkthreads.h"
#include "vkbitmap.h"
#include "vkkrn_threads.h"
#include "vkstatus.h"

namespace vkimgcor {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Writes the page's background over pixels of stored rows: the lightest
// palette entry for indexed depths, white for 24 and 32 bits (alpha kept).
class BackgroundPainter {
 public:
  explicit BackgroundPainter(BITMAPHANDLE& bitmap) : b_(bitmap) {
    if (b_.BitsPerPixel <= 8) {
      LuminanceReader reader(b_);
      const int n = 1 << b_.BitsPerPixel;
      for (int i = 1; i < n; ++i)
        if (reader.IndexLuminance(i) > reader.IndexLuminance(index_)) index_ = i;
    }
  }
  void Run(int32_t y, int32_t x0, int32_t x1) const {
    uint8_t* row = b_.Data + int64_t(y) * b_.BytesPerLine;
    const int bpp = b_.BitsPerPixel;
    if (bpp >= 24) {
      const int step = bpp / 8;
      for (int32_t x = x0; x < x1; ++x) std::fill(row + int64_t(x) * step, row + int64_t(x) * step + 3, uint8_t(255));
      return;
    }
    if (bpp == 8) {
      std::fill(row + x0, row + x1, uint8_t(index_));
      return;
    }
    const int perByte = 8 / bpp;
    const int mask = (1 << bpp) - 1;
    for (int32_t x = x0; x < x1; ++x) {
      const int shift = 8 - bpp * (x % perByte + 1);
      uint8_t& byte = row[x / perByte];
      byte = uint8_t((byte & ~(mask << shift)) | ((index_ & mask) << shift));
    }
  }

 private:
  BITMAPHANDLE& b_;
  int index_ = 0;
};

int ReadInk(const BITMAPHANDLE& bitmap, InkMask& mask, bool honourRegion) {
  BuildInkMask(bitmap, InkThreshold(bitmap), mask);
  if (!honourRegion || !V_BitmapHasRgn(&bitmap)) return VK_SUCCESS;
  std::vector<VK_RECT> rects;
  const int status = RegionRects(bitmap, rects);
  if (status != VK_SUCCESS) return status;
  KeepRegion(rects, mask);
  return VK_SUCCESS;
}

using skew_edge_detail::EdgePoint;

// The edge points by column: one shift per column and slope, and the
// points of a column fall into distinct bins (a row-ordered count would
// wait on the bin of its last neighbour along the row).
struct EdgeColumns {
  std::vector<int32_t> ys;     // rows, column by column
  std::vector<size_t> starts;  // column x is ys[starts[x] .. starts[x + 1])
};

EdgeColumns ByColumn(const std::vector<EdgePoint>& points) {
  EdgeColumns columns;
  int32_t width = 0;
  for (const EdgePoint& p : points) width = std::max(width, p.x + 1);
  columns.starts.assign(size_t(width) + 1, 0);
  for (const EdgePoint& p : points) ++columns.starts[size_t(p.x) + 1];
  for (size_t x = 1; x < columns.starts.size(); ++x) columns.starts[x] += columns.starts[x - 1];
  std::vector<size_t> next(columns.starts.begin(), columns.starts.end() - 1);
  columns.ys.resize(points.size());
  for (const EdgePoint& p : points) columns.ys[next[size_t(p.x)]++] = p.y;
  return columns;
}

// Sum of squares of the profile of the points projected along slope t:
// text lines pile their baselines into few rows when t is their slope.
// Up to eight slopes are counted in one pass over the points, each into its
// own profile, so each point's row is read once for all of them.
class SkewProfile {
 public:
  static constexpr size_t kSlopesAtOnce = 8;
  SkewProfile(const EdgeColumns& columns, int32_t width, int32_t height, double maxSlope)
      : columns_(columns), offset_(int32_t(std::ceil(width * maxSlope)) + 2),
        rows_(size_t(height) + 2 * size_t(offset_) + 2) {}
  static int32_t Fixed(double slope) { return int32_t(std::lround(slope * 65536.0)); }
  double Score(double slope) {
    double score = 0;
    Scores(&slope, 1, &score);
    return score;
  }
  // Scores of count slopes, each the one its slope alone gives; more than
  // kSlopesAtOnce are counted that many a pass.
  void Scores(const double* slopes, size_t count, double* scores) {
    for (; count > kSlopesAtOnce; count -= kSlopesAtOnce) {
      Scores(slopes, kSlopesAtOnce, scores);
      slopes += kSlopesAtOnce;
      scores += kSlopesAtOnce;
    }
    if (count == 0) return;
    int32_t fixed[kSlopesAtOnce];
    // Profiles are made as a pass first needs them: most threads count
    // fewer than eight slopes.
    for (size_t k = 0; k < count; ++k) {
      profiles_[k].assign(rows_, 0u);
      fixed[k] = Fixed(slopes[k]);
    }
    switch (count) {
      case 1: Count<1>(fixed); break;
      case 2: Count<2>(fixed); break;
      case 3: Count<3>(fixed); break;
      case 4: Count<4>(fixed); break;
      case 5: Count<5>(fixed); break;
      case 6: Count<6>(fixed); break;
      case 7: Count<7>(fixed); break;
      case 8: Count<8>(fixed); break;
      default: break;
    }
    for (size_t k = 0; k < count; ++k) {
      double sum = 0;
      for (uint32_t v : profiles_[k]) sum += double(v) * double(v);
      scores[k] = sum;
    }
  }

 private:
  // The profiles of n slopes in one pass over the points: a point's row is
  // read once for all n, the n increments unrolled.
  template <size_t n>
  void Count(const int32_t* fixed) {
    const size_t columnCount = columns_.starts.size() - 1;
    uint32_t* bins[n];
    const int32_t* ys = columns_.ys.data();
    for (size_t x = 0; x < columnCount; ++x) {
      for (size_t k = 0; k < n; ++k) {
        const int64_t shift = (int64_t(x) * fixed[k] + 32768) >> 16;
        bins[k] = profiles_[k].data() + (offset_ - shift);
      }
      const size_t from = columns_.starts[x], to = columns_.starts[x + 1];
      for (size_t i = from; i < to; ++i) {
        const int32_t y = ys[i];
        for (size_t k = 0; k < n; ++k) ++bins[k][y];
      }
    }
  }
  const EdgeColumns& columns_;
  int32_t offset_;
  size_t rows_;
  std::vector<uint32_t> profiles_[kSlopesAtOnce];
};

}  // namespace

namespace {

void ThinEdgePoints(std::vector<EdgePoint>& points);

// Lower (or, transposed, right) edges of ink, thinned to a bounded count.
std::vector<EdgePoint> EdgePoints(const InkMask& mask, bool transposed) {
  std::vector<EdgePoint> points;
  for (int32_t y = 0; y < mask.height; ++y) {
    const uint8_t* row = mask.Row(y);
    const uint8_t* below = y + 1 < mask.height ? mask.Row(y + 1) : nullptr;
    skew_edge_detail::RowEdges(row, transposed ? nullptr : below, mask.width, transposed,
                               [&](int32_t x) { points.push_back(transposed ? EdgePoint{y, x} : EdgePoint{x, y}); });
  }
  ThinEdgePoints(points);
  return points;
}

void ThinEdgePoints(std::vector<EdgePoint>& points) {
  constexpr size_t kMaxPoints = 600000;
  if (points.size() > kMaxPoints) {
    const size_t stride = (points.size() + kMaxPoints - 1) / kMaxPoints;
    size_t kept = 0;
    for (size_t i = 0; i < points.size(); i += stride) points[kept++] = points[i];
    points.resize(kept);
  }
}

// Profile scores of several slopes, shared out between a few threads when
// the points are many (each thread with its own profile); each score is
// what one profile gives alone.
class SkewScorer {
 public:
  SkewScorer(const std::vector<EdgePoint>& points, int32_t width, int32_t height, double maxDegrees)
      : pointCount_(points.size()), columns_(ByColumn(points)), width_(width), height_(height),
        maxSlope_(std::tan(maxDegrees * kPi / 180.0)) {}
  // A profile's score depends only on its slope in 16.16 fixed point, and
  // the finer steps meet slopes already scored (each step's centre and
  // ends, the peak's sides): those are taken from the scores kept.
  std::vector<double> Scores(const std::vector<double>& degrees) {
    // Each degree's entry; the slopes not scored before, with their entries.
    std::vector<std::map<int32_t, double>::iterator> entries(degrees.size());
    std::vector<double> slopes;
    std::vector<std::map<int32_t, double>::iterator> slopeEntries;
    for (size_t i = 0; i < degrees.size(); ++i) {
      const double slope = std::tan(degrees[i] * kPi / 180.0);
      const auto placed = known_.emplace(SkewProfile::Fixed(slope), 0.0);
      entries[i] = placed.first;
      if (!placed.second) continue;
      slopes.push_back(slope);
      slopeEntries.push_back(placed.first);
    }
    const size_t wanted = pointCount_ >= kPointsPerThread ? std::min<size_t>(kMaxThreads, slopes.size()) : 1;
    const size_t threads = std::max<size_t>(1, std::min<size_t>(wanted, size_t(VKThreadToolsManaged::GetCoreCount())));
    while (profiles_.size() < threads) profiles_.emplace_back(columns_, width_, height_, maxSlope_);
    if (!slopes.empty())
      vk::OnWorkThreads(threads, [&](size_t first) {
        // This thread's slopes, a few at a time; each writes its own entries.
        std::vector<size_t> mine;
        for (size_t i = first; i < slopes.size(); i += threads) mine.push_back(i);
        for (size_t at = 0; at < mine.size(); at += SkewProfile::kSlopesAtOnce) {
          const size_t count = std::min(SkewProfile::kSlopesAtOnce, mine.size() - at);
          double these[SkewProfile::kSlopesAtOnce], got[SkewProfile::kSlopesAtOnce];
          for (size_t k = 0; k < count; ++k) these[k] = slopes[mine[at + k]];
          profiles_[first].Scores(these, count, got);
          for (size_t k = 0; k < count; ++k) slopeEntries[mine[at + k]]->second = got[k];
        }
      });
    std::vector<double> scores;
    scores.reserve(degrees.size());
    for (const auto& entry : entries) scores.push_back(entry->second);
    return scores;
  }

 private:
  static constexpr size_t kPointsPerThread = 20000;
  static constexpr size_t kMaxThreads = 4;
  size_t pointCount_;
  EdgeColumns columns_;
  int32_t width_, height_;
  double maxSlope_;
  std::vector<SkewProfile> profiles_;
  std::map<int32_t, double> known_;  // scores by fixed-point slope
};

struct SkewSearch {
  double degrees = 0;  // slope of the lines
  double ratio = 0;    // sharpest profile over the mean one
};

// Coarse to fine over +-maxDegrees; each step searches around the best of
// the one before, and a parabola places the peak between samples.
SkewSearch SearchSkew(const std::vector<EdgePoint>& points, int32_t width, int32_t height, double maxDegrees) {
  SkewSearch found;
  if (points.size() < 16) return found;
  SkewScorer scorer(points, width, height, maxDegrees);
  std::vector<double> coarse;
  for (double d = -maxDegrees; d <= maxDegrees + 1e-9; d += 0.5) coarse.push_back(d);
  const std::vector<double> coarseScores = scorer.Scores(coarse);
  double best = 0, bestScore = -1, total = 0;
  int samples = 0;
  for (size_t i = 0; i < coarse.size(); ++i) {
    const double s = coarseScores[i];
    total += s;
    ++samples;
    if (s > bestScore) { bestScore = s; best = coarse[i]; }
  }
  for (double step : {0.1, 0.02}) {
    const double centre = best;
    std::vector<double> fine;
    for (double d = centre - step * 5; d <= centre + step * 5 + 1e-9; d += step)
      if (std::fabs(d) <= maxDegrees + 1e-9) fine.push_back(d);
    const std::vector<double> fineScores = scorer.Scores(fine);
    for (size_t i = 0; i < fine.size(); ++i)
      if (fineScores[i] > bestScore) { bestScore = fineScores[i]; best = fine[i]; }
  }
  const double h = 0.02;
  if (std::fabs(best) + h <= maxDegrees) {
    const std::vector<double> sides = scorer.Scores({best - h, best + h});
    const double left = sides[0], right = sides[1];
    const double bend = left - 2 * bestScore + right;
    if (bend < 0) best += h * 0.5 * (left - right) / bend;
  }
  found.degrees = best;
  found.ratio = samples && total > 0 ? bestScore / (total / samples) : 0;
  return found;
}

}  // namespace

namespace skew_edge_detail {

// The lower edges of the page's ink as EdgePoints finds them in its mask,
// from two mask rows at a time: the page-sized mask is never made. A large
// page is read in bands of rows on a few threads, joined in row order.
std::vector<EdgePoint> LowerEdgePoints(const BITMAPHANDLE& bitmap) {
  const int32_t w = bitmap.Width, h = bitmap.Height;
  const int threshold = InkThreshold(bitmap);
  constexpr int64_t kPixelsPerBand = int64_t(1) << 20;
  constexpr size_t kMaxBands = 4;
  const size_t bands = std::max<size_t>(
      1, std::min<size_t>({kMaxBands, size_t(VKThreadToolsManaged::GetCoreCount()),
                           size_t(int64_t(w) * h / kPixelsPerBand), size_t(h)}));
  std::vector<std::vector<EdgePoint>> found(bands);
  vk::OnWorkThreads(bands, [&](size_t band) {
    const int32_t y0 = int32_t(int64_t(h) * int64_t(band) / int64_t(bands));
    const int32_t y1 = int32_t(int64_t(h) * int64_t(band + 1) / int64_t(bands));
    InkRowMaker rows(bitmap, threshold);
    std::vector<uint8_t> buffer(2 * size_t(w));
    uint8_t* row = buffer.data();
    uint8_t* below = row + w;
    std::vector<EdgePoint>& points = found[band];
    if (y0 < y1) rows.Row(y0, row);
    for (int32_t y = y0; y < y1; ++y) {
      const bool last = y + 1 == h;
      if (!last) rows.Row(y + 1, below);
      skew_edge_detail::RowEdges(row, last ? nullptr : below, w, false,
                                 [&](int32_t x) { points.push_back(EdgePoint{x, y}); });
      std::swap(row, below);
    }
  });
  // Each band freed once joined: the points are held about once, not twice.
  size_t total = 0;
  for (const std::vector<EdgePoint>& band : found) total += band.size();
  std::vector<EdgePoint> points = std::move(found[0]);
  points.reserve(total);
  for (size_t band = 1; band < bands; ++band) {
    points.insert(points.end(), found[band].begin(), found[band].end());
    std::vector<EdgePoint>().swap(found[band]);
  }
  return points;
}

double ProfileScore(const std::vector<EdgePoint>& points, int32_t width, int32_t height, double maxSlope,
                    double slope) {
  const EdgeColumns columns = ByColumn(points);
  return SkewProfile(columns, width, height, maxSlope).Score(slope);
}

std::vector<double> ProfileScores(const std::vector<EdgePoint>& points, int32_t width, int32_t height,
                                  double maxSlope, const std::vector<double>& slopes) {
  const EdgeColumns columns = ByColumn(points);
  SkewProfile profile(columns, width, height, maxSlope);
  std::vector<double> scores(slopes.size());
  profile.Scores(slopes.data(), slopes.size(), scores.data());
  return scores;
}

}  // namespace skew_edge_detail

int DetectSkew(const BITMAPHANDLE& bitmap, int32_t maxAngle, int32_t* angle, int32_t* confidence) {
  *angle = 0;
  *confidence = 0;
  // The lower edge of ink marks the baselines; it also keeps the count of
  // points, and so the time, well below the page's ink.
  std::vector<EdgePoint> points;
  if (V_BitmapHasRgn(&bitmap)) {
    InkMask mask;
    const int status = ReadInk(bitmap, mask, true);
    if (status != VK_SUCCESS) return status;
    points = EdgePoints(mask, false);
  } else {
    points = skew_edge_detail::LowerEdgePoints(bitmap);
    ThinEdgePoints(points);
  }
  if (points.size() < 16) return VK_SUCCESS;
  const SkewSearch found = SearchSkew(points, bitmap.Width, bitmap.Height, maxAngle / 100.0);
  *confidence = int32_t(std::min(100.0, std::max(0.0, (found.ratio - 1.0) * 100.0)));
  *angle = int32_t(std::lround(found.degrees * 100.0));
  return VK_SUCCESS;
}

int Despeckle(BITMAPHANDLE& bitmap, int32_t maxSize, int32_t* removed) {
  *removed = 0;
  InkMask mask;
  int status = ReadInk(bitmap, mask, false);
  if (status != VK_SUCCESS) return status;
  std::vector<Run> runs;
  std::vector<Component> components;
  FindComponents(mask, runs, components);
  std::vector<uint8_t> speck(components.size(), 0);
  for (size_t i = 0; i < components.size(); ++i) {
    const Rect& box = components[i].box;
    if (box.W() <= maxSize && box.H() <= maxSize) {
      speck[i] = 1;
      ++*removed;
    }
  }
  if (!*removed) return VK_SUCCESS;
  BackgroundPainter paint(bitmap);
  for (const Run& r : runs)
    if (speck[size_t(r.label)]) paint.Run(r.y, r.x0, r.x1);
  return VK_SUCCESS;
}

int RemoveBorders(BITMAPHANDLE& bitmap, uint32_t edges, int32_t* removed) {
  *removed = 0;
  InkMask mask;
  int status = ReadInk(bitmap, mask, false);
  if (status != VK_SUCCESS) return status;
  std::vector<Run> runs;
  std::vector<Component> components;
  FindComponents(mask, runs, components);
  const int32_t w = mask.width, h = mask.height;
  // A border lies along the edges: its ink stays within a band of an
  // eighth of the page, and it runs along at least a quarter of an edge.
  const int32_t bandX = std::max(1, w / 8), bandY = std::max(1, h / 8);
  auto inBand = [&](int32_t x, int32_t y) {
    return ((edges & 1) && x < bandX) || ((edges & 2) && y < bandY) || ((edges & 4) && x >= w - bandX) ||
           ((edges & 8) && y >= h - bandY);
  };
  const size_t n = components.size();
  std::vector<int64_t> banded(n, 0);
  std::vector<int32_t> left(n, 0), right(n, 0), top(n, 0), bottom(n, 0);
  for (const Run& r : runs) {
    const size_t c = size_t(r.label);
    if (r.x0 == 0) ++left[c];
    if (r.x1 == w) ++right[c];
    for (int32_t x = r.x0; x < r.x1; ++x) banded[c] += inBand(x, r.y);
  }
  for (const Run& r : runs) {
    const size_t c = size_t(r.label);
    if (r.y == 0) top[c] += r.x1 - r.x0;
    if (r.y == h - 1) bottom[c] += r.x1 - r.x0;
  }
  std::vector<uint8_t> border(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const bool along = ((edges & 1) && left[i] * 4 >= h) || ((edges & 4) && right[i] * 4 >= h) ||
                       ((edges & 2) && top[i] * 4 >= w) || ((edges & 8) && bottom[i] * 4 >= w);
    if (along && banded[i] * 10 >= components[i].pixels * 9) {
      border[i] = 1;
      ++*removed;
    }
  }
  if (!*removed) return VK_SUCCESS;
  BackgroundPainter paint(bitmap);
  for (const Run& r : runs) {
    if (!border[size_t(r.label)]) continue;
    // Only the part inside the band goes: whatever is joined to it further in stays.
    int32_t x = r.x0;
    while (x < r.x1) {
      while (x < r.x1 && !inBand(x, r.y)) ++x;
      const int32_t start = x;
      while (x < r.x1 && inBand(x, r.y)) ++x;
      if (x > start) paint.Run(r.y, start, x);
    }
  }
  return VK_SUCCESS;
}

int RemoveLines(BITMAPHANDLE& bitmap, uint32_t directions, int32_t minLength, int32_t maxThickness,
                int32_t* removed) {
  *removed = 0;
  InkMask mask;
  int status = ReadInk(bitmap, mask, false);
  if (status != VK_SUCCESS) return status;
  const std::vector<RulingLine> lines = FindRulingLines(mask, LineLimits{minLength, maxThickness});
  BackgroundPainter paint(bitmap);
  for (const RulingLine& line : lines) {
    if (line.horizontal ? !(directions & 1) : !(directions & 2)) continue;
    ++*removed;
    const Rect& box = line.box;
    // The line's extent across itself at each position along it.
    const int32_t length = line.horizontal ? box.W() : box.H();
    std::vector<int32_t> low(size_t(length), INT32_MAX), high(size_t(length), -1);
    for (const Run& r : line.pixels)
      for (int32_t x = r.x0; x < r.x1; ++x) {
        const size_t at = size_t(line.horizontal ? x - box.l : r.y - box.t);
        const int32_t across = line.horizontal ? r.y : x;
        low[at] = std::min(low[at], across);
        high[at] = std::max(high[at], across);
      }
    // A stroke with ink on both sides of the line crosses it and is kept.
    auto crossed = [&](int32_t x, int32_t y) {
      const size_t at = size_t(line.horizontal ? x - box.l : y - box.t);
      if (line.horizontal) {
        const int32_t above = low[at] - 1, below = high[at] + 1;
        return above >= 0 && below < mask.height && mask.At(x, above) && mask.At(x, below);
      }
      const int32_t before = low[at] - 1, after = high[at] + 1;
      return before >= 0 && after < mask.width && mask.At(before, y) && mask.At(after, y);
    };
    for (const Run& r : line.pixels) {
      int32_t x = r.x0;
      while (x < r.x1) {
        while (x < r.x1 && crossed(x, r.y)) ++x;
        const int32_t start = x;
        while (x < r.x1 && !crossed(x, r.y)) ++x;
        if (x > start) paint.Run(r.y, start, x);
      }
    }
  }
  return VK_SUCCESS;
}


namespace {

// Ink count per line position along one axis, following the lines' slope:
// rows (position y - x tan) or, across, columns (position x - y tan).
std::vector<int64_t> Profile(const InkMask& mask, bool across, double degrees) {
  const double slope = std::tan(degrees * kPi / 180.0);
  const int32_t length = across ? mask.width : mask.height, other = across ? mask.height : mask.width;
  const int32_t offset = int32_t(std::ceil(std::fabs(slope) * other)) + 1;
  std::vector<int64_t> p(size_t(length) + 2 * size_t(offset), 0);
  for (int32_t y = 0; y < mask.height; ++y) {
    const uint8_t* row = mask.Row(y);
    for (int32_t x = 0; x < mask.width; ++x) {
      if (!row[x]) continue;
      const double position = across ? x - y * slope : y - x * slope;
      ++p[size_t(int64_t(std::lround(position)) + offset)];
    }
  }
  return p;
}

struct LineSides {
  int64_t low = 0, high = 0;  // ink before and after each line's core band
};

// Text lines are runs of positions with ink; the core band of a line (its
// x-height) is where the ink reaches half the line's peak. Latin ascenders
// and capitals put more ink before the band than descenders put after it.
LineSides Sides(const std::vector<int64_t>& p) {
  LineSides s;
  int64_t top = 0;
  for (int64_t v : p) top = std::max(top, v);
  const int64_t floor = top / 20;
  size_t i = 0;
  while (i < p.size()) {
    if (p[i] <= floor) { ++i; continue; }
    const size_t start = i;
    int64_t peak = 0;
    while (i < p.size() && p[i] > floor) peak = std::max(peak, p[i++]);
    if (i - start < 6) continue;
    size_t bandLow = start, bandHigh = i;
    while (bandLow < i && p[bandLow] * 2 < peak) ++bandLow;
    while (bandHigh > bandLow && p[bandHigh - 1] * 2 < peak) --bandHigh;
    for (size_t k = start; k < bandLow; ++k) s.low += p[k];
    for (size_t k = bandHigh; k < i; ++k) s.high += p[k];
  }
  return s;
}

}  // namespace

int DetectOrientation(const BITMAPHANDLE& bitmap, int32_t* angle, int32_t* confidence, int32_t* skew) {
  *angle = 0;
  *confidence = 0;
  *skew = 0;
  InkMask mask;
  int status = ReadInk(bitmap, mask, true);
  if (status != VK_SUCCESS) return status;
  // Lines run the way whose profile, at its best slope, is sharpest.
  const SkewSearch rows = SearchSkew(EdgePoints(mask, false), mask.width, mask.height, 15.0);
  const SkewSearch columns = SearchSkew(EdgePoints(mask, true), mask.height, mask.width, 15.0);
  if (rows.ratio <= 0 && columns.ratio <= 0) return VK_SUCCESS;
  const bool horizontal = rows.ratio >= columns.ratio;
  // A vertical line turned clockwise leans left going down.
  *skew = int32_t(std::lround((horizontal ? rows.degrees : -columns.degrees) * 100.0));
  const LineSides lines = horizontal ? Sides(Profile(mask, false, rows.degrees))
                                     : Sides(Profile(mask, true, columns.degrees));
  const int64_t total = lines.low + lines.high;
  if (total == 0) return VK_SUCCESS;
  const bool lowSideUp = lines.low >= lines.high;
  if (horizontal)
    *angle = lowSideUp ? 0 : 180;
  else
    *angle = lowSideUp ? 90 : 270;  // tops to the left: a quarter turn clockwise
  const double lean = std::fabs(double(lines.low - lines.high)) / double(total);
  const double sharper = std::max(rows.ratio, columns.ratio), other = std::min(rows.ratio, columns.ratio);
  const double direction = sharper > 1 ? (sharper - other) / (sharper - 1) : 0;
  *confidence = int32_t(std::min(100.0, 100.0 * std::min(1.0, lean * 3.0) * std::min(1.0, direction * 1.5)));
  return VK_SUCCESS;
}


int FindInvertedRegions(const BITMAPHANDLE& bitmap, std::vector<Rect>& regions) {
  regions.clear();
  InkMask mask;
  int status = ReadInk(bitmap, mask, true);
  if (status != VK_SUCCESS) return status;
  std::vector<Run> runs;
  std::vector<Component> components;
  FindComponents(mask, runs, components);
  const int32_t dpi = std::max(72, std::max(bitmap.XResolution, bitmap.YResolution));
  for (const Component& c : components)
    if (!InverseTextHoles(mask, c, dpi).empty()) regions.push_back(DenseCore(mask, c.box));
  return VK_SUCCESS;
}

}  // namespace vkimgcor
