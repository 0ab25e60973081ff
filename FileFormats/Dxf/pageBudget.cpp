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
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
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

// A clone's group and how much it enlarges what it shows; false when it
// cannot be read.
bool ReadClone(VecDrawing* d, VecObject* h, int32_t* group, double* enlarge) {
  VecCloneObject clone;
  std::memset(&clone, 0, sizeof(clone));
  if (V_VecGetObjectA(d, h, VEC_KIND_CLONE, &clone) != kOk) return false;
  *group = clone.group.index;
  *enlarge = std::max(std::fabs(clone.scale.x), std::fabs(clone.scale.y));
  V_VecFreeObject(VEC_KIND_CLONE, &clone);
  return true;
}

// Each group's objects through `add` into one entry per group.
template <typename Entry>
void ReadGroups(VecDrawing* d, VecEnumObjectsCallback add, std::vector<Entry>* groups) {
  groups->resize((size_t)std::max(0, d->groups.nSlotsInUse));
  for (size_t i = 0; i < groups->size(); i++) {
    const VecGroup g = {sizeof(VecGroup), (int32_t)i};
    V_VecEnumObjectsInGroup(d, &g, add, &(*groups)[i], 0);
  }
}

// Each layer's objects through `add` into one entry per layer.
template <typename Entry>
void ReadLayers(VecDrawing* d, VecEnumObjectsCallback add, std::vector<Entry>* layers) {
  layers->resize((size_t)std::max(0, V_VecGetLayerCount(d)));
  for (size_t i = 0; i < layers->size(); i++) {
    VecLayer l;
    if (V_VecGetLayerByIndex(d, (int)i, &l) == kOk) V_VecEnumObjectsInLayer(d, &l, add, &(*layers)[i], 0);
  }
}

int AddToShape(VecDrawing* d, VecObject* h, void* user) {
  auto* s = static_cast<Shape*>(user);
  if (h->kind != VEC_KIND_CLONE) {
    s->own += ObjectUnits(d, h);
    return 1;
  }
  int32_t group;
  double enlarge;
  if (ReadClone(d, h, &group, &enlarge)) s->clones.push_back(group);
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

// Pattern lines a page may draw, in page areas: lines under a pixel apart
// are drawn a pixel or so apart, so a family covers its box about once.
constexpr double kPatternPageAreas = 32;
// Lines of one family and dash pieces of one fill the drawing draws at most.
constexpr double kMaxPatternLines = 1 << 20;
constexpr double kMaxPatternPieces = double(int64_t(1) << 22);
// A dash piece costs about as much as this many pixels of line.
constexpr double kPixelsPerPiece = 4;
// Fills and clones the count visits, clones expanded; past it every pattern
// fill still drawn as lines is painted solid.
constexpr int64_t kMaxPatternVisits = int64_t(1) << 20;

}  // namespace

// A pattern fill's box and line families in drawing units.
struct FillShape {
  struct Family {
    double ex, ey, across, period, dashes;
  };
  double w = 0, h = 0;
  std::vector<Family> families;
};

static bool ReadFill(VecDrawing* d, VecObject* h, FillShape* f) {
  VecBrushDesc brush;
  std::memset(&brush, 0, sizeof(brush));
  if (V_VecGetObjectAttributesA(d, h, nullptr, nullptr, &brush, nullptr) < kOk) return false;
  const VecPatternBrush& p = brush.u.pattern;
  if (brush.kind != 3 || p.patternKind != 0xFFFFFF || !p.slots || p.count < 1) return false;
  VecPoint lo, hi;
  if (V_VecGetObjectParallelogram(d, h, &lo, &hi, 0) != kOk) return false;
  f->w = std::fabs(hi.x - lo.x), f->h = std::fabs(hi.y - lo.y);
  const auto* slots = static_cast<const uint64_t*>(p.slots);
  for (int64_t index = 0; index < p.count;) {
    int32_t c;
    std::memcpy(&c, &slots[index], 4);
    if (c < 0 || c >= p.count - index) break;
    double v[5] = {}, period = 0, dashes = 0;  // a family's values it does not give are zero
    for (int32_t i = 0; i < c; i++) {
      double value;
      std::memcpy(&value, &slots[index + 1 + i], 8);
      if (i < 5) v[i] = value;
      else period += std::fabs(value), dashes += value >= 0;
    }
    index += int64_t(c) + 1;
    const double ex = std::cos(v[0]), ey = std::sin(v[0]);
    f->families.push_back({ex, ey, std::fabs(v[3] * ey - v[4] * ex), period, dashes});
  }
  return true;
}

// Each family's lines crossing the box (a pixel apart at the closest) along
// the box's diagonal, and its dash pieces where a period spans a pixel.
static double FillPixels(const FillShape& f, double scale) {
  const double w = f.w * scale, ht = f.h * scale;
  const double diagonal = std::hypot(w, ht);
  if (!std::isfinite(diagonal)) return INFINITY;
  double pixels = 0, pieces = 0;
  for (const FillShape::Family& m : f.families) {
    const double across = std::max(1.0, m.across * scale);
    const double span = std::fabs(w * m.ey) + std::fabs(ht * m.ex);
    double lines = std::floor(span / across) + 1;
    if (!(lines >= 0)) lines = kMaxPatternLines;
    lines = std::min(kMaxPatternLines, lines);
    pixels += lines * (diagonal + 1);
    const double period = m.period * scale;
    if (period >= 1 && m.dashes > 0)
      pieces = std::min(kMaxPatternPieces, pieces + lines * (diagonal / period + 1) * m.dashes);
  }
  return pixels + pieces * kPixelsPerPiece;
}

// A layer's or group's pattern fills and clones in drawing order.
struct PatternItem {
  enum Kind { kFill, kClone, kPlain } kind;
  VecObject object;
  int32_t group;   // a clone's
  double enlarge;  // how much a clone enlarges what it shows
  std::shared_ptr<FillShape> shape;  // a fill's, read on its first visit of the page
};

static int AddPatternItem(VecDrawing* d, VecObject* h, void* user) {
  auto* items = static_cast<std::vector<PatternItem>*>(user);
  int32_t group;
  double enlarge;
  if (h->kind == VEC_KIND_CLONE) {
    if (ReadClone(d, h, &group, &enlarge)) items->push_back({PatternItem::kClone, *h, group, enlarge, nullptr});
  } else if ((h->kind == VEC_KIND_POLYDRAW && (h->flags & 0x20)) || h->kind == VEC_KIND_CIRCLE) {
    items->push_back({PatternItem::kFill, *h, -1, 1, nullptr});
  }
  return 1;
}

double PatternPixels(VecDrawing* d, VecObject* h, double scale) {
  FillShape f;
  return ReadFill(d, h, &f) ? FillPixels(f, scale) : 0;
}

struct PatternGroups {
  std::vector<std::vector<PatternItem>> items;  // per group
  std::vector<char> reachesFill;                // per group: shows a fill, through clones too
};

PatternGroups* NewPatternGroups(VecDrawing* drawing) {
  try {
    std::unique_ptr<PatternGroups> out(new PatternGroups);
    ReadGroups(drawing, AddPatternItem, &out->items);
    const size_t groups = out->items.size();
    // Which groups show a fill: from the groups holding one, up through the
    // groups that clone them.
    std::vector<std::vector<int32_t>> cloners(groups);
    std::vector<int32_t> queue;
    std::vector<char>& reaches = out->reachesFill;
    reaches.assign(groups, 0);
    for (size_t i = 0; i < groups; i++)
      for (const PatternItem& item : out->items[i]) {
        if (item.kind == PatternItem::kClone && item.group >= 0 && (size_t)item.group < groups)
          cloners[(size_t)item.group].push_back((int32_t)i);
        if (item.kind == PatternItem::kFill && !reaches[i]) reaches[i] = 1, queue.push_back((int32_t)i);
      }
    while (!queue.empty()) {
      const int32_t g = queue.back();
      queue.pop_back();
      for (int32_t up : cloners[(size_t)g])
        if (!reaches[(size_t)up]) reaches[(size_t)up] = 1, queue.push_back(up);
    }
    return out.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void FreePatternGroups(PatternGroups* groups) { delete groups; }

// The walk of a page's pattern fills, clones expanded as the kernel draws
// them: an inserted fill costs what it draws at its clones' enlargement.
struct PatternsForPage::Walk {
  VecDrawing* drawing;
  double scale;                                 // pixels per drawing unit
  double left;                                  // pixels of line the page has left
  std::vector<std::vector<PatternItem>> groups;  // the drawing's, as this page paints them
  const std::vector<char>* reachesFill;
  std::vector<int32_t> path;
  int64_t visits = 0;
};

void PatternsForPage::Visit(Walk* w, std::vector<PatternItem>& items, double enlarge) {
  for (PatternItem& item : items) {
    if (!fitted_ || ++w->visits > kMaxPatternVisits) return;
    if (item.kind == PatternItem::kClone) {
      const int32_t g = item.group;
      if (g < 0 || (size_t)g >= w->groups.size() || !(*w->reachesFill)[(size_t)g] || w->path.size() >= kMaxNesting ||
          std::find(w->path.begin(), w->path.end(), g) != w->path.end())
        continue;
      w->path.push_back(g);
      Visit(w, w->groups[(size_t)g], enlarge * item.enlarge);
      w->path.pop_back();
      continue;
    }
    if (item.kind != PatternItem::kFill) continue;
    if (!item.shape) {
      item.shape.reset(new FillShape);
      if (!ReadFill(w->drawing, &item.object, item.shape.get())) {
        item.kind = PatternItem::kPlain;
        continue;
      }
    }
    const double pixels = FillPixels(*item.shape, w->scale * enlarge);
    if (pixels <= w->left) {
      w->left -= pixels;
      continue;
    }
    // Painted solid for the page: every copy of it from here on costs nothing.
    item.kind = PatternItem::kPlain;
    if (!PaintSolid(item.object)) fitted_ = false;
  }
}

// A layer's fill is drawn once: one the count reached (its shape read) is
// paid for. A group's fills are drawn in copies the count may not have
// reached, so each one still drawn as lines goes solid.
void PatternsForPage::PaintRemaining(Walk* w, std::vector<PatternItem>& items, bool drawnOnce) {
  for (PatternItem& item : items) {
    if (!fitted_) return;
    if (item.kind != PatternItem::kFill || (drawnOnce && item.shape)) continue;
    item.kind = PatternItem::kPlain;
    if (!item.shape) {
      item.shape.reset(new FillShape);
      if (!ReadFill(w->drawing, &item.object, item.shape.get())) continue;
    }
    if (!PaintSolid(item.object)) fitted_ = false;
  }
}

PatternsForPage::PatternsForPage(VecDrawing* drawing, int32_t width, int32_t height) : drawing_(drawing) {
  const PatternGroupsPtr groups(NewPatternGroups(drawing));
  Count(groups.get(), width, height);
}

PatternsForPage::PatternsForPage(VecDrawing* drawing, const PatternGroups* groups, int32_t width, int32_t height)
    : drawing_(drawing) {
  Count(groups, width, height);
}

void PatternsForPage::Count(const PatternGroups* groups, int32_t width, int32_t height) {
  if (!groups) {
    fitted_ = false;
    return;
  }
  // The page's corners in drawing units give its scale.
  const VecDevicePoint corner[2] = {{0, 0}, {width, height}};
  VecPoint at[2];
  for (int k = 0; k < 2; k++)
    if (V_VecPhysicalToLogical(drawing_, &at[k], &corner[k]) != kOk) return;
  const double logical = std::hypot(at[1].x - at[0].x, at[1].y - at[0].y);
  if (!(logical > 0) || !std::isfinite(logical)) return;
  try {
    Walk w{drawing_, std::hypot(double(width), double(height)) / logical,
           kPatternPageAreas * double(width) * double(height), groups->items, &groups->reachesFill, {}};
    std::vector<std::vector<PatternItem>> layerItems;
    ReadLayers(drawing_, AddPatternItem, &layerItems);
    // In drawing order, a fill whose lines would overrun what the page has
    // left is painted solid in its line colour, as such dense lines look at
    // this scale; the page draws, its work bounded.
    for (auto& items : layerItems) Visit(&w, items, 1);
    // Too many copies to count: what was not counted is painted solid.
    if (w.visits > kMaxPatternVisits) {
      for (auto& items : layerItems) PaintRemaining(&w, items, true);
      for (auto& items : w.groups) PaintRemaining(&w, items, false);
    }
  } catch (const std::bad_alloc&) {
    fitted_ = false;
  }
}

bool PatternsForPage::PaintSolid(const VecObject& object) {
  VecBrushDesc pattern;
  std::memset(&pattern, 0, sizeof(pattern));
  if (V_VecGetObjectAttributesA(drawing_, &object, nullptr, nullptr, &pattern, nullptr) < kOk || pattern.kind != 3)
    return false;
  // The kernel may drop the pattern's slots once no object uses it: keep a copy.
  const auto* slots = static_cast<const uint64_t*>(pattern.u.pattern.slots);
  solid_.push_back({object, pattern, std::vector<uint64_t>(slots, slots + pattern.u.pattern.count)});
  VecBrushDesc plain;
  std::memset(&plain, 0, sizeof(plain));
  plain.uStructSize = sizeof(plain);
  plain.kind = 0;
  plain.u.plain.colour = pattern.u.pattern.linePen.colour;
  if (V_VecSetObjectAttributesA(drawing_, &object, nullptr, nullptr, &plain, nullptr, 0) == kOk) return true;
  solid_.pop_back();
  return false;
}

PatternsForPage::~PatternsForPage() {
  for (Solid& s : solid_) {
    s.pattern.u.pattern.slots = s.slots.data();
    V_VecSetObjectAttributesA(drawing_, &s.object, nullptr, nullptr, &s.pattern, nullptr, 0);
  }
}

bool PageWithinBudget(VecDrawing* drawing) {
  PageWork w;
  std::vector<Shape> layers;
  ReadGroups(drawing, AddToShape, &w.groups);
  ReadLayers(drawing, AddToShape, &layers);
  w.kept.assign(w.groups.size(), -1);
  int64_t stored = 0;
  for (const Shape& g : w.groups) stored += StoredUnits(g);
  for (const Shape& l : layers) stored += StoredUnits(l);
  w.budget = kBaseBudget + kTimesStored * stored;
  for (const Shape& layer : layers) {
    if (w.Spent()) break;
    Walk(&w, layer);
  }
  return !w.Spent();
}

}  // namespace vfdxf
