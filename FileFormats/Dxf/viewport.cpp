// VIEWPORT: the chosen layout's views onto model space, each placed as its
// frame and copies of the model-space objects it shows.
#include <cmath>
#include <cstring>
#include <vector>

#include "EntityRecord.h"

namespace vfdxf {

namespace {

constexpr size_t kMaxViewports = 4096;
constexpr int kMaxCloneDepth = 64;                 // as the kernel's own clone drawing
constexpr size_t kMaxCopiedObjects = 1u << 20;     // of all viewports of one read

// What one level of the descent needs to know. Following a clone copies the struct, giving the
// inner level its own matrix and colour, while path and copied are pointers and so stay common to
// all levels.
struct Walk {
  VecMatrix m;
  uint32_t colour = 0;
  DxfReader* reader = nullptr;
  const DxfViewport* viewport = nullptr;
  VecLayer layer = {};
  std::vector<int32_t>* path = nullptr;  // groups of the clones being followed
  size_t* copied = nullptr;
  int status = kOk;
};

// Takes the point by value because it is transformed in place. The test is made on paper, in the
// frame's coordinates, whatever clones the point came through.
bool Outside(const Walk& w, VecPoint p) {
  TransformPoint(&p, &w.m);
  const DxfViewport& v = *w.viewport;
  // Slack for rounding, in proportion to the frame: a 200 by 100 viewport allows 3e-7, so objects
  // that just touch the edge are kept.
  const double e = 1e-9 * (v.width + v.height);
  return p.x < v.centre.x - v.width / 2 - e || p.x > v.centre.x + v.width / 2 + e ||
         p.y < v.centre.y - v.height / 2 - e || p.y > v.centre.y + v.height / 2 + e;
}

// One point outside is enough. A null list counts as inside.
bool AnyOutside(const Walk& w, const VecPoint* pts, int count) {
  for (int i = 0; pts && i < count; i++)
    if (Outside(w, pts[i])) return true;
  return false;
}

// Objects partly outside the frame are left out whole.
bool ObjectOutside(VecDrawing* d, const Walk& w, const VecObject* h, const void* record) {
  switch (h->kind) {
    case VEC_KIND_CLONE:
    case VEC_KIND_RASTER: return false;
    case VEC_KIND_VERTEX: return Outside(w, static_cast<const VecVertexObject*>(record)->point);
    case VEC_KIND_LINE: {
      auto* l = static_cast<const VecLineObject*>(record);
      return Outside(w, l->p1) || Outside(w, l->p2);
    }
    case VEC_KIND_POLYLINE:
    case VEC_KIND_BEZIER: {
      auto* p = static_cast<const VecPolylineObject*>(record);
      return AnyOutside(w, p->points, p->count);
    }
    case VEC_KIND_POLYGON: {
      auto* p = static_cast<const VecPolygonObject*>(record);
      return AnyOutside(w, p->points, p->count);
    }
    case VEC_KIND_POLYDRAW: {
      auto* p = static_cast<const VecPolyDrawObject*>(record);
      return AnyOutside(w, p->points, p->count);
    }
    default: {
      // Other kinds are judged by the outline the kernel makes of them; one without an outline is
      // let through.
      const VecPolyPoint* list = V_VecObjectGetPolyPoint(d, h);
      return list ? AnyOutside(w, list->points, list->count) : false;
    }
  }
}

// Declared ahead because ShowObject and ShowGroup call each other, one level deeper for each
// clone.
int ShowGroup(VecDrawing* d, const VecGroup* group, Walk* walk);

int ShowObject(VecDrawing* d, const VecObject* h, Walk* walk) {
  // Past the limit the remaining objects are left out quietly, and the read still succeeds.
  if (*walk->copied >= kMaxCopiedObjects) return kOk;
  // Raw bytes, because the record's type depends on the object's kind; the casts below follow
  // h->kind.
  std::vector<uint8_t> buffer(1024, 0);
  if (V_VecGetObjectA(d, h, h->kind, buffer.data()) != 1) return kOk;
  auto* object = reinterpret_cast<VecObject*>(buffer.data());
  int st = kOk;
  if (h->kind == VEC_KIND_CLONE) {
    const auto* c = reinterpret_cast<const VecCloneObject*>(buffer.data());
    bool onPath = false;
    // A group that is already being followed is not entered again. If A holds a clone of B and B
    // one of A, the inner A is refused, which ends the recursion.
    for (int32_t g : *walk->path) onPath |= g == c->group.index;
    if (!onPath && (int)walk->path->size() < kMaxCloneDepth) {
      Walk inner = *walk;
      VecMatrix s, rx, ry, rz, t, a, b, cc, dd;
      MatrixScale(&s, c->scale.x, c->scale.y, c->scale.z);
      MatrixRotationX(&rx, c->rotation.x * kPi / 180);
      MatrixRotationY(&ry, c->rotation.y * kPi / 180);
      MatrixRotationZ(&rz, c->rotation.z * kPi / 180);
      MatrixTranslation(&t, c->position.x, c->position.y, c->position.z);
      // The clone's own placement is composed in the order scale, turns about x, y and z, then
      // shift. The matrix of the level above comes last, so members pass through the innermost
      // clone first.
      MatrixMultiply(&a, &s, &rx);
      MatrixMultiply(&b, &a, &ry);
      MatrixMultiply(&cc, &b, &rz);
      MatrixMultiply(&dd, &cc, &t);
      MatrixMultiply(&inner.m, &dd, &walk->m);
      // Objects inside the clone take the colour of the clone's pen, not that of the level above.
      inner.colour = c->pen.u.log.colour;
      walk->path->push_back(c->group.index);
      st = ShowGroup(d, &c->group, &inner);
      // Removed again so that a sibling clone of the same group can still be followed; only
      // nesting is barred, not repetition.
      walk->path->pop_back();
    }
  } else if (h->kind != VEC_KIND_RASTER && h->kind != 0 && h->kind <= 19 &&
             !ObjectOutside(d, *walk, h, buffer.data())) {
    VecObject* copy = TransformObject(object, &walk->m);
    if (copy) {
      // An object with this bit set keeps its own pen colour; the others take the one carried by
      // the walk.
      if (!(h->flags & 0x40))
        if (VecPenDesc* pen = PenOfObject(copy)) {
          pen->u.log.colour = walk->colour;
          // Filled glyphs of a text follow the colour too.
          if (h->kind == VEC_KIND_TEXT && copy->kind == VEC_KIND_POLYDRAW)
            reinterpret_cast<VecPolyDrawObject*>(copy)->brush.u.plain.colour = walk->colour;
        }
      VecObject added;
      st = V_VecAddObjectA(d, &walk->layer, copy->kind, copy, &added);
      // A copy the kernel passed over is no failure and must not end the viewport. It still counts
      // towards the limit.
      if (st == VK_VEC_STEP_SKIPPED) st = kOk;
      ++*walk->copied;
      // TransformObject may hand back the record it was given; that one belongs to buffer and is
      // released below, so only a separate copy is freed here.
      if (copy != object) FreeTransformedObject(copy);
    }
  }
  V_VecFreeObject(h->kind, buffer.data());
  return st;
}

// Stores the handle by value, as h is the enumerator's own. Returning 1 keeps the enumeration
// going.
int Collect(VecDrawing*, VecObject* h, void* user) {
  static_cast<std::vector<VecObject>*>(user)->push_back(*h);
  return 1;
}

int ShowGroup(VecDrawing* d, const VecGroup* group, Walk* walk) {
  // The group's handles first: copies are added while nothing is walked.
  std::vector<VecObject> handles;
  V_VecEnumObjectsInGroup(d, group, Collect, &handles, 0);
  for (const VecObject& h : handles) {
    const int st = ShowObject(d, &h, walk);
    if (st < 0) return st;
  }
  return kOk;
}

}  // namespace

// Only records the viewport. Its frame and contents are made later by PlaceViewports, which needs
// the model-space group to be there to copy from.
int ReadViewportEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  DxfViewport v;
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    switch (code) {
      case 10: return ReadValue(lr, code, &v.centre, sizeof(v.centre));
      case 12: return ReadValue(lr, code, &v.viewCentre, sizeof(v.viewCentre));
      case 16: return ReadValue(lr, code, &v.viewDirection, sizeof(v.viewDirection));
      case 40: return ReadValue(lr, code, &v.width, sizeof(double));
      case 41: return ReadValue(lr, code, &v.height, sizeof(double));
      case 42: return ReadValue(lr, code, &v.lensLength, sizeof(double));
      case 45: return ReadValue(lr, code, &v.viewHeight, sizeof(double));
      case 51: return ReadValue(lr, code, &v.twist, sizeof(double));
      // Remembers that a status was given, so that a viewport without group 68 isn't taken for one
      // switched off by status 0.
      case 68: v.statusRead = true; return ReadValue(lr, code, &v.status, sizeof(v.status));
      case 69: return ReadValue(lr, code, &v.id, sizeof(v.id));
      case 90: return ReadValue(lr, code, &v.flags, sizeof(v.flags));
      default: *mine = false; return kOk;
    }
  });
  if (st != kOk) return st;
  // The layout's own paper view (id 1, or the first without an id) shows
  // nothing of the model.
  reader->blockEntityBase++;
  // The counter goes up for every viewport, with or without an id, so a viewport without an id is
  // skipped only if it is the first one met.
  if (v.id == 1 || (v.id == 0 && reader->blockEntityBase <= 1)) return kOk;
  const bool kept = (reader->entityPass == 1 && reader->inChosenLayout) ||
                    (reader->entityPass == 0 && reader->spaceMode == 1 && props.paperSpace);
  if (!kept || reader->viewports.size() >= kMaxViewports) return kOk;
  v.layerName = props.layerName;
  v.colorIndex = props.colorIndex;
  v.invisible = props.invisible;
  try {
    reader->viewports.push_back(v);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return kOk;
}

// Builds the matrix that carries model space to paper. It fails for a view height near zero or not
// finite and for a frame without height, as the scale is their quotient.
int ViewportMatrix(const DxfViewport& v, VecMatrix* m) {
  if (!(std::fabs(v.viewHeight) > 1e-12) || !std::isfinite(v.viewHeight) || !(v.height > 0)) return VK_ERR_INVALID_PARAMETER;
  VecPoint z = v.viewDirection;
  if (VectorLength(&z) < 1e-12) z = {0, 0, 1, 0};
  Normalize(&z);
  const VecPoint up = {0, 0, 1, 0};
  VecPoint x, y;
  CrossProduct(&x, &up, &z);
  // Looking almost straight up or down, the cross product is too short to give a direction, so the
  // axes are set by hand. Seen from below, x is reversed to keep them right-handed.
  if (VectorLength(&x) > 1e-6) {
    Normalize(&x);
    CrossProduct(&y, &z, &x);
  } else if (z.z < 0) {
    x = {-1, 0, 0, 0}, y = {0, 1, 0, 0}, z = {0, 0, -1, 0};
  } else {
    x = {1, 0, 0, 0}, y = {0, 1, 0, 0}, z = {0, 0, 1, 0};
  }
  double a = 0, b = 0, c = 0;
  CoordinateSystemAngles(&x, &y, &z, &a, &b, &c);
  // A frame 100 high that shows 500 units scales by 0.2. In an untwisted plan view centred on
  // (1000,500), with the frame's centre at (150,100), model point (1010,500) becomes (10,0), then
  // (2,0), and lands at (152,100).
  const double s = v.height / v.viewHeight;
  VecMatrix steps[8], acc, tmp;
  // The steps are multiplied in index order: view rotation and twist, then the view centre to the
  // origin, scaling, and finally the shift to the frame's centre. Scaling before the view centre
  // is removed would misplace everything.
  MatrixTranslation(&steps[0], -v.viewDirection.x, -v.viewDirection.y, -v.viewDirection.z);
  MatrixRotationZ(&steps[1], a);
  MatrixRotationX(&steps[2], -b);
  MatrixRotationZ(&steps[3], c);
  MatrixRotationZ(&steps[4], v.twist * kPi / 180);
  MatrixTranslation(&steps[5], -v.viewCentre.x, -v.viewCentre.y, 0);
  MatrixScale(&steps[6], s, s, s);
  MatrixTranslation(&steps[7], v.centre.x, v.centre.y, v.centre.z);
  // Plan views keep their heights: only x and y are carried through the view.
  MatrixCopy(&acc, &steps[0]);
  for (int i = 1; i < 8; i++) {
    MatrixMultiply(&tmp, &acc, &steps[i]);
    acc = tmp;
  }
  *m = acc;
  return kOk;
}

// For each viewport the frame goes in first, then the copies. A viewport that can't show anything
// is passed over with continue, while a real error ends the whole placement.
int PlaceViewports(DxfReader* reader) {
  size_t copied = 0;
  for (const DxfViewport& v : reader->viewports) {
    DxfEntityProps props;
    InitEntityProps(&props);
    std::snprintf(props.layerName, sizeof(props.layerName), "%s", v.layerName.c_str());
    props.colorIndex = v.colorIndex;
    props.invisible = v.invisible;
    bool skip = false;
    int st = CheckLayer(reader, &props, &skip);
    if (st != kOk) return st;
    // The negated comparisons also drop sizes that are NaN.
    if (skip || !(v.width > 0) || !(v.height > 0)) continue;
    VecPoint frame[4] = {{v.centre.x - v.width / 2, v.centre.y - v.height / 2, v.centre.z, 0},
                         {v.centre.x + v.width / 2, v.centre.y - v.height / 2, v.centre.z, 0},
                         {v.centre.x + v.width / 2, v.centre.y + v.height / 2, v.centre.z, 0},
                         {v.centre.x - v.width / 2, v.centre.y + v.height / 2, v.centre.z, 0}};
    uint8_t types[4] = {6, 2, 2, 3};
    VecPolyDrawObject pd;
    std::memset(&pd, 0, sizeof(pd));
    InitHeader(&pd.header, sizeof(pd), VEC_KIND_POLYDRAW);
    pd.points = frame;
    pd.types = types;
    pd.count = 4;
    pd.pen.u.log.widthX = 1;
    st = ResolveEntityStyle(reader, nullptr, &props, &pd.pen, &pd.brush);
    if (st != kOk) return st;
    pd.brush.kind = 0;
    pd.brush.u.plain.style = 1;
    if (!props.invisible) {
      st = AddEntityObject(reader, &props, &pd.header, nullptr, nullptr);
      if (st != kOk) return st;
    }
    // Tested only after the frame has been added: a viewport that is off keeps its frame and just
    // shows no model.
    const bool off = (v.flags & 0x20000) != 0 || (v.statusRead && v.status == 0);
    if (off || !reader->modelSpaceBlock || reader->modelSpaceBlock->vectorGroup.index < 0) continue;
    Walk walk;
    if (ViewportMatrix(v, &walk.m) != kOk) continue;
    walk.reader = reader;
    walk.viewport = &v;
    DxfLayerEntry* layer = nullptr;
    // The copies go on the viewport's own layer, not on those of the model objects, with the
    // default layer as a substitute.
    if (FindLayer(reader, props.layerName, &layer) != kOk || !layer) layer = reader->defaultLayer;
    if (!layer || layer->vectorLayer.index < 0) continue;
    walk.layer = layer->vectorLayer;
    std::vector<int32_t> path;
    try {
      // Model space itself opens the path, so a clone of it inside the model is refused like any
      // other cycle.
      path.push_back(reader->modelSpaceBlock->vectorGroup.index);
      walk.path = &path;
      walk.copied = &copied;
      st = ShowGroup(reader->vector, &reader->modelSpaceBlock->vectorGroup, &walk);
    } catch (...) {
      // The walk fills vectors at every level; running out of memory in one of them becomes a
      // status here.
      return VK_ERR_NO_MEMORY;
    }
    if (st != kOk) return st;
  }
  return kOk;
}

}  // namespace vfdxf
