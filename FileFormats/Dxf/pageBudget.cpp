// The work of drawing a page, clones expanded, counted before anything is
// drawn: a block that inserts the next one ten times, nine deep, draws a
// billion lines from a file of a few hundred bytes.
//
// Units: an object costs one, and one more for every few points or
// characters; a clone costs one and the objects of its group as the kernel
// walks them (a group already on the walk's path draws nothing there). A
// page may cost a fixed budget, about a second of drawing in an optimised
// build (drawings of a block inserted a few thousand times fit), and a few times what the drawing stores, so large drawings draw
// however big they are while a small file cannot fan out without end.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dxf.h"

namespace vfdxf {

namespace {

constexpr int64_t kBaseBudget = 1 << 21;
constexpr int64_t kTimesStored = 4;
constexpr int64_t kPointsPerUnit = 4;
constexpr size_t kMaxNesting = 64;

// A layer's or group's own objects in units, and the groups of its clones.
struct Shape {
  int64_t own = 0;
  std::vector<int32_t> clones;
};

int64_t PointsOf(VecDrawing* d, VecObject* h) {
  int32_t n = 0;
  return V_VecGetObjectPointCount(d, h, &n) == kOk ? n : 0;
}

int64_t TextLength(VecDrawing* d, VecObject* h) {
  VecTextObject o;
  std::memset(&o, 0, sizeof(o));
  if (V_VecGetObjectA(d, h, VEC_KIND_TEXT, &o) != kOk) return 0;
  const int64_t n = o.text ? (int64_t)std::strlen(o.text) : 0;
  V_VecFreeObject(VEC_KIND_TEXT, &o);
  return n;
}

int64_t ObjectUnits(VecDrawing* d, VecObject* h) {
  int64_t points = 0;
  switch (h->kind) {
    case VEC_KIND_POLYLINE:
    case VEC_KIND_BEZIER:
    case VEC_KIND_POLYGON:
    case VEC_KIND_POLYDRAW:
    case VEC_KIND_SPLINE:
    case VEC_KIND_TYPED_BEZIER: points = PointsOf(d, h); break;
    case VEC_KIND_TEXT: points = TextLength(d, h); break;
    default: break;
  }
  return 1 + points / kPointsPerUnit;
}

int AddToShape(VecDrawing* d, VecObject* h, void* user) {
  auto* s = static_cast<Shape*>(user);
  if (h->kind != VEC_KIND_CLONE) {
    s->own += ObjectUnits(d, h);
    return 1;
  }
  VecCloneObject clone;
  std::memset(&clone, 0, sizeof(clone));
  if (V_VecGetObjectA(d, h, VEC_KIND_CLONE, &clone) == kOk) {
    s->clones.push_back(clone.group.index);
    V_VecFreeObject(VEC_KIND_CLONE, &clone);
  }
  return 1;
}

int64_t StoredUnits(const Shape& s) { return s.own + (int64_t)s.clones.size(); }

// The count of a walk. A group's count is kept for its other clones only
// when no part of it was cut by the path, as such a count holds wherever
// the group is drawn; other groups are walked again. Every clone adds a
// unit, so the walk ends at the budget however the groups nest.
struct PageWork {
  std::vector<Shape> groups;
  std::vector<int64_t> kept;  // per group: its count, -1 until known
  std::vector<int32_t> path;  // groups being walked, outermost first
  int64_t budget = kBaseBudget;
  int64_t total = 0;  // saturating past the budget
  bool cut = false;   // the walk under way met a group on its path
  bool Spent() const { return total > budget; }
  void Add(int64_t n) { total = std::min(budget + 1, total + n); }
};

void Walk(PageWork* w, const Shape& s);

void AddGroup(PageWork* w, int32_t group) {
  if (group < 0 || (size_t)group >= w->groups.size()) return;
  if (std::find(w->path.begin(), w->path.end(), group) != w->path.end()) {
    w->cut = true;
    return;
  }
  if (w->kept[(size_t)group] >= 0) return w->Add(w->kept[(size_t)group]);
  if (w->path.size() >= kMaxNesting) return w->Add(w->budget + 1);  // deeper than drawings nest
  const int64_t before = w->total;
  const bool cutAbove = w->cut;
  w->cut = false;
  w->path.push_back(group);
  Walk(w, w->groups[(size_t)group]);
  w->path.pop_back();
  if (!w->cut && !w->Spent()) w->kept[(size_t)group] = w->total - before;
  w->cut = w->cut || cutAbove;
}

void Walk(PageWork* w, const Shape& s) {
  w->Add(s.own);
  for (int32_t group : s.clones) {
    if (w->Spent()) return;
    w->Add(1);
    AddGroup(w, group);
  }
}

}  // namespace

bool PageWithinBudget(VecDrawing* drawing) {
  PageWork w;
  const size_t groups = (size_t)std::max(0, drawing->groups.nSlotsInUse);
  w.groups.resize(groups);
  w.kept.assign(groups, -1);
  int64_t stored = 0;
  for (size_t i = 0; i < groups; i++) {
    const VecGroup g = {sizeof(VecGroup), (int32_t)i};
    V_VecEnumObjectsInGroup(drawing, &g, AddToShape, &w.groups[i], 0);
    stored += StoredUnits(w.groups[i]);
  }
  std::vector<Shape> layers((size_t)std::max(0, V_VecGetLayerCount(drawing)));
  for (size_t i = 0; i < layers.size(); i++) {
    VecLayer l;
    if (V_VecGetLayerByIndex(drawing, (int)i, &l) == kOk) V_VecEnumObjectsInLayer(drawing, &l, AddToShape, &layers[i], 0);
    stored += StoredUnits(layers[i]);
  }
  w.budget = kBaseBudget + kTimesStored * stored;
  for (const Shape& layer : layers) {
    if (w.Spent()) break;
    Walk(&w, layer);
  }
  return !w.Spent();
}

}  // namespace vfdxf
