#include "Components.h"

#include <numeric>

namespace vkimgcor {

namespace {

int32_t FindRoot(std::vector<int32_t>& parent, int32_t i) {
  while (parent[size_t(i)] != i) {
    parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    i = parent[size_t(i)];
  }
  return i;
}

void Unite(std::vector<int32_t>& parent, int32_t a, int32_t b) {
  a = FindRoot(parent, a);
  b = FindRoot(parent, b);
  if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
}

}  // namespace

int64_t CountInkRuns(const InkMask& mask) {
  int64_t n = 0;
  for (int32_t y = 0; y < mask.height; ++y) ForEachInkRun(mask.Row(y), mask.width, [&](int32_t, int32_t) { ++n; });
  return n;
}

void FindComponents(const InkMask& mask, std::vector<Run>& runs, std::vector<Component>& components) {
  runs.clear();
  // Sized once: growing by doubling copies the runs and faults in fresh
  // pages several times over on a page of text.
  runs.reserve(size_t(CountInkRuns(mask)));
  for (int32_t y = 0; y < mask.height; ++y)
    ForEachInkRun(mask.Row(y), mask.width, [&](int32_t x0, int32_t x1) { runs.push_back(Run{y, x0, x1, 0}); });
  LabelRuns(runs, components);
}

void LabelRuns(std::vector<Run>& runs, std::vector<Component>& components) {
  components.clear();
  std::vector<int32_t> parent(runs.size());
  std::iota(parent.begin(), parent.end(), 0);
  size_t prevBegin = 0, prevEnd = 0;  // the runs of the row above, if any
  for (size_t begin = 0, end = 0; begin < runs.size(); begin = end) {
    const int32_t y = runs[begin].y;
    for (end = begin; end < runs.size() && runs[end].y == y; ++end) {
    }
    if (prevEnd == prevBegin || runs[prevBegin].y != y - 1) prevBegin = prevEnd = begin;
    // 8-connected: runs of adjacent rows touch when they overlap or meet
    // at a corner.
    size_t p = prevBegin;
    for (size_t c = begin; c < end; ++c) {
      while (p < prevEnd && runs[p].x1 < runs[c].x0) ++p;
      for (size_t q = p; q < prevEnd && runs[q].x0 <= runs[c].x1; ++q) Unite(parent, int32_t(q), int32_t(c));
    }
    prevBegin = begin;
    prevEnd = end;
  }
  // Roots are each component's first run, whatever order the unions came in.
  std::vector<int32_t> label(runs.size(), -1);
  for (size_t i = 0; i < runs.size(); ++i) {
    const int32_t root = FindRoot(parent, int32_t(i));
    if (label[size_t(root)] < 0) {
      label[size_t(root)] = int32_t(components.size());
      components.push_back(Component{});
      components.back().box = Rect{runs[i].x0, runs[i].y, runs[i].x1, runs[i].y + 1};
    }
    Run& run = runs[i];
    run.label = label[size_t(root)];
    Component& c = components[size_t(run.label)];
    c.box.Add(Rect{run.x0, run.y, run.x1, run.y + 1});
    c.pixels += run.x1 - run.x0;
  }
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

}  // namespace vkimgcor
