#include "Components.h"

#include <climits>
#include <memory>

#include "vkworkthreads.h"

namespace vkimgcor {

namespace {

int32_t FindRoot(int32_t* parent, int32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// The lower index becomes the root, so each set's root is its first run.
void Unite(int32_t* parent, int32_t a, int32_t b) {
  a = FindRoot(parent, a);
  b = FindRoot(parent, b);
  if (a != b) parent[std::max(a, b)] = std::min(a, b);
}

// Calls touch(q, c) for each run q of the row [pb, pe) above that touches a
// run c of the row [cb, ce): 8-connected, they overlap or meet at a corner.
template <typename Touch>
void TouchingRuns(const std::vector<Run>& runs, size_t pb, size_t pe, size_t cb, size_t ce, Touch touch) {
  size_t p = pb;
  for (size_t c = cb; c < ce; ++c) {
    while (p < pe && runs[p].x1 < runs[c].x0) ++p;
    for (size_t q = p; q < pe && runs[q].x0 <= runs[c].x1; ++q) touch(q, c);
  }
}

// The part of a component inside one band: its first run (the band's root
// of it), the label it gets, its box and ink.
struct BandPiece {
  int32_t root;
  int32_t label;
  Rect box;
  int64_t pixels;
};

// Labels runs whose bands begin at first[0] .. first[n - 1] (first[n] is the
// end), each band whole rows. Each band joins its own runs and numbers its
// pieces on a thread; the rows where bands meet are joined after, on one
// thread, with the pieces' roots only; labels follow the pieces' roots in
// run order, so components come out numbered by their first run whatever
// the bands.
void LabelInBands(std::vector<Run>& runs, const std::vector<size_t>& first, std::vector<Component>& components) {
  components.clear();
  const size_t n = runs.size(), bands = first.size() - 1;
  if (n == 0) return;
  std::unique_ptr<int32_t[]> parentBlock(new int32_t[n]);
  int32_t* parent = parentBlock.get();
  // Until the labels are known each run's label holds its piece, within its band.
  std::vector<std::vector<BandPiece>> pieces(bands);
  vk::OnWorkThreads(bands, [&](size_t band) {
    const size_t from = first[band], to = first[band + 1];
    for (size_t i = from; i < to; ++i) parent[i] = int32_t(i);
    size_t prevBegin = from, prevEnd = from;  // the runs of the row above, if any
    for (size_t begin = from, end = from; begin < to; begin = end) {
      const int32_t y = runs[begin].y;
      for (end = begin; end < to && runs[end].y == y; ++end) {
      }
      if (prevEnd == prevBegin || runs[prevBegin].y != y - 1) prevBegin = prevEnd = begin;
      TouchingRuns(runs, prevBegin, prevEnd, begin, end, [&](size_t q, size_t c) { Unite(parent, int32_t(q), int32_t(c)); });
      prevBegin = begin;
      prevEnd = end;
    }
    // Parents lie before their runs: in run order each parent already
    // points at its root.
    std::vector<BandPiece>& mine = pieces[band];
    for (size_t i = from; i < to; ++i) {
      Run& r = runs[i];
      const Rect box{r.x0, r.y, r.x1, r.y + 1};
      if (parent[i] == int32_t(i)) {
        runs[i].label = int32_t(mine.size());
        mine.push_back(BandPiece{int32_t(i), -1, box, r.x1 - r.x0});
        continue;
      }
      const int32_t root = parent[parent[i]];
      parent[i] = root;
      runs[i].label = runs[size_t(root)].label;
      BandPiece& piece = mine[size_t(runs[i].label)];
      piece.box.Add(box);
      piece.pixels += r.x1 - r.x0;
    }
  });
  auto pieceRoot = [&](size_t band, size_t i) { return pieces[band][size_t(runs[i].label)].root; };
  // Where two bands meet on adjacent rows, their pieces join.
  size_t above = bands;  // the last band so far with runs
  for (size_t band = 0; band < bands; ++band) {
    const size_t from = first[band], to = first[band + 1];
    if (from == to) continue;
    if (above < bands) {
      const size_t pe = first[above + 1];
      size_t pb = pe - 1;
      while (pb > first[above] && runs[pb - 1].y == runs[pe - 1].y) --pb;
      size_t ce = from;
      while (ce < to && runs[ce].y == runs[from].y) ++ce;
      if (runs[from].y == runs[pe - 1].y + 1)
        TouchingRuns(runs, pb, pe, from, ce,
                     [&](size_t q, size_t c) { Unite(parent, pieceRoot(above, q), pieceRoot(band, c)); });
    }
    above = band;
  }
  // Pieces in run order of their roots: a component's first piece holds its
  // first run, and takes the next label.
  for (size_t band = 0; band < bands; ++band)
    for (BandPiece& piece : pieces[band]) {
      const int32_t root = FindRoot(parent, piece.root);
      if (root == piece.root) {
        piece.label = int32_t(components.size());
        components.push_back(Component{piece.box, piece.pixels});
        continue;
      }
      const size_t home = size_t(std::upper_bound(first.begin(), first.end(), size_t(root)) - first.begin()) - 1;
      piece.label = pieces[home][size_t(runs[size_t(root)].label)].label;
      Component& c = components[size_t(piece.label)];
      c.box.Add(piece.box);
      c.pixels += piece.pixels;
    }
  vk::OnWorkThreads(bands, [&](size_t band) {
    const std::vector<BandPiece>& mine = pieces[band];
    for (size_t i = first[band]; i < first[band + 1]; ++i) runs[i].label = mine[size_t(runs[i].label)].label;
  });
}

// Where each of `bands` bands of rows starts in the mask's runs (row
// order), counted by bands; the last entry is the count of all.
std::vector<size_t> BandRunStarts(const InkMask& mask, size_t bands) {
  std::vector<size_t> first(bands + 1, 0);
  vk::OnWorkThreads(bands, [&](size_t band) {
    size_t n = 0;
    for (int32_t y = BandRow(mask.height, bands, band); y < BandRow(mask.height, bands, band + 1); ++y)
      n += size_t(CountRowInkRuns(mask.Row(y), mask.width));
    first[band + 1] = n;
  });
  for (size_t band = 0; band < bands; ++band) first[band + 1] += first[band];
  return first;
}

}  // namespace

int64_t CountInkRuns(const InkMask& mask, size_t asked) {
  return int64_t(BandRunStarts(mask, PassBands(int64_t(mask.width) * mask.height, mask.height, asked)).back());
}

void FindComponents(const InkMask& mask, std::vector<Run>& runs, std::vector<Component>& components, size_t asked) {
  const size_t bands = PassBands(int64_t(mask.width) * mask.height, mask.height, asked);
  // Each band's runs are counted first, which gives it its place in the
  // runs: they are sized once and filled by bands, in row order.
  const std::vector<size_t> first = BandRunStarts(mask, bands);
  runs.clear();
  runs.resize(first[bands]);
  vk::OnWorkThreads(bands, [&](size_t band) {
    Run* out = runs.data() + first[band];
    for (int32_t y = BandRow(mask.height, bands, band); y < BandRow(mask.height, bands, band + 1); ++y)
      ForEachInkRun(mask.Row(y), mask.width, [&](int32_t x0, int32_t x1) { *out++ = Run{y, x0, x1, 0}; });
  });
  LabelInBands(runs, first, components);
}

void LabelRuns(std::vector<Run>& runs, std::vector<Component>& components, size_t asked) {
  const int64_t span = runs.empty() ? 1 : int64_t(runs.back().y) - runs.front().y + 1;
  const int32_t rows = int32_t(std::min<int64_t>(std::max<int64_t>(span, 1), INT32_MAX));
  const size_t bands = PassBands(int64_t(runs.size()) * 8, rows, asked);
  // Cuts near equal shares of the runs, moved on to the next row's start.
  std::vector<size_t> first(bands + 1, runs.size());
  first[0] = 0;
  for (size_t band = 1; band < bands; ++band) {
    size_t at = std::max(first[band - 1], runs.size() * band / bands);
    while (at > 0 && at < runs.size() && runs[at].y == runs[at - 1].y) ++at;
    first[band] = at;
  }
  LabelInBands(runs, first, components);
}

int64_t CountInk(const InkMask& mask, const Rect& r0) {
  const Rect r = r0.Intersect(Rect{0, 0, mask.width, mask.height});
  if (r.Empty()) return 0;
  int64_t n = 0;
  for (int32_t y = r.t; y < r.b; ++y) {
    const uint8_t* row = mask.Row(y);
    for (int32_t x = r.l; x < r.r; ++x) n += row[x];
  }
  return n;
}

Rect DenseCore(const InkMask& mask, const Rect& box) {
  Rect core = box;
  auto rowInk = [&](int32_t y) { return CountInk(mask, Rect{core.l, y, core.r, y + 1}) * 2 >= core.W(); };
  auto columnInk = [&](int32_t x) { return CountInk(mask, Rect{x, core.t, x + 1, core.b}) * 2 >= core.H(); };
  for (bool changed = true; changed && !core.Empty();) {
    changed = false;
    while (!core.Empty() && !rowInk(core.t)) ++core.t, changed = true;
    while (!core.Empty() && !rowInk(core.b - 1)) --core.b, changed = true;
    while (!core.Empty() && !columnInk(core.l)) ++core.l, changed = true;
    while (!core.Empty() && !columnInk(core.r - 1)) --core.r, changed = true;
  }
  return core.Empty() ? box : core;
}

std::vector<Rect> InverseTextHoles(const InkMask& mask, const Component& c, int32_t dpi) {
  std::vector<Rect> characters;
  const Rect& box = c.box;
  if (box.H() < dpi / 4 || box.W() < dpi / 2) return characters;
  const double fill = c.Fill();
  if (fill < 0.55 || fill > 0.97) return characters;
  // The light pixels inside the block, as a mask of their own: text shows
  // as several holes of character size that do not reach the block's edge.
  InkMask light;
  light.width = box.W();
  light.height = box.H();
  light.px.resize(size_t(light.width) * size_t(light.height));
  for (int32_t y = 0; y < light.height; ++y) {
    const uint8_t* row = mask.Row(box.t + y) + box.l;
    uint8_t* out = light.Row(y);
    for (int32_t x = 0; x < light.width; ++x) out[x] = !row[x];
  }
  std::vector<Run> holeRuns;
  std::vector<Component> holes;
  FindComponents(light, holeRuns, holes, 1);
  for (const Component& h : holes) {
    if (h.box.l == 0 || h.box.t == 0 || h.box.r == light.width || h.box.b == light.height) continue;
    if (h.box.H() >= dpi / 30 && h.box.H() <= std::min(dpi / 2, box.H() * 9 / 10))
      characters.push_back(Rect{box.l + h.box.l, box.t + h.box.t, box.l + h.box.r, box.t + h.box.b});
  }
  if (characters.size() < 3) characters.clear();
  return characters;
}

}  // namespace vkimgcor
