// Hit testing: which object lies under a device point of the viewport.
#include "VecHitTest.h"

#include <cmath>

#include "VecKindOps.h"
#include "vkdrw.h"
#include "vkregion.h"

namespace {

// Finds the object under a device point by walking the layers from the last slot to the first,
// testing outlines and then interiors in each. A HitContext carries the view transform,
// projection, point and shared point buffer through the enumeration to Filter, which drops objects
// that may not be hit. HitTestObject then rejects by bounding box before the object's kind runs
// its exact test. The remaining helpers are geometric tests on segments, curves, polygons and
// mixed figures, with the tolerance and mode bits read from `d->hitTest`.
struct HitContext {
  VecDrawing* drawing;
  VecTransformContext view;
  VecViewProjection projection;
  double point[2];
  int mode;
  int found;
  VecObject* out;
  VecDeviceBuffer buffer;
};

// Converting a double outside the int32_t range is undefined, so values are clamped first: 3e9
// becomes INT32_MAX. NaN fails the comparison with itself and becomes 0.
int32_t Truncate(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int Filter(VecDrawing* d, VecObject* h, void* user) {
  auto* c = static_cast<HitContext*>(user);
  VecContainer* layer = VecLayerAt(d, h->layer);
  if (!layer || !layer->visible) return VK_SUCCESS;
  auto* rec = VecLiveAt<VecStoredObject>(layer->objects, h->slot);
  if (!rec) return VK_SUCCESS;
  uint32_t f = rec->header.flags;
  if (f & (VEC_OBJ_HIDDEN | VEC_OBJ_EXCLUDED)) return VK_SUCCESS;
  // Bit 2 of the hit-test mode makes selected objects transparent to the search, so what lies
  // beneath them can be found.
  if ((f & VEC_OBJ_SELECTED) && (d->hitTest.mode & 2)) return VK_SUCCESS;
  if (!VecKindValid(rec->header.kind)) return VK_SUCCESS;
  if (!HitTestObject(d, &c->projection, &c->view, c->point, &c->buffer, nullptr, c->mode, rec)) return VK_SUCCESS;
  c->found = 1;
  *c->out = rec->header;
  c->out->uStructSize = sizeof(VecObject);
  return 0;  // stops the walk
}

}  // namespace

int HitTestDevicePoint(const VecViewProjection* p, const VecTransformContext* ctx, const VecPoint* in,
                       VecDevicePoint* out) {
  VecPoint t;
  VecTransformPoint(ctx, &t, in);
  return VecProjectPointToDevice(p, &t, out);
}

// `da` and `db` are optional device positions for callers that have already projected the ends; a
// null one is computed from its logical point.
int HitTestNearSegment(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx,
                       const double point[2], const VecPoint* a, const VecPoint* b, const VecDevicePoint* da,
                       const VecDevicePoint* db) {
  VecDevicePoint A, B;
  if (da) A = *da;
  else HitTestDevicePoint(p, ctx, a, &A);
  if (db) B = *db;
  else HitTestDevicePoint(p, ctx, b, &B);
  // 64-bit arithmetic keeps coordinate plus or minus tolerance from overflowing near the int32_t
  // limits.
  const int64_t t = d->hitTest.tolerance;
  const int64_t x = Truncate(point[0]), y = Truncate(point[1]);
  if (x < std::min<int64_t>(A.x, B.x) - t || x >= std::max<int64_t>(A.x, B.x) + t ||
      y < std::min<int64_t>(A.y, B.y) - t || y >= std::max<int64_t>(A.y, B.y) + t)
    return 0;
  const double vx = double(B.x) - A.x, vy = double(B.y) - A.y;
  const double vv = vx * vx + vy * vy;
  if (vv == 0) return 0;
  const double wx = point[0] - A.x, wy = point[1] - A.y;
  // The distance is measured to the endless line through A and B; the box test above is what
  // confines hits to the segment. For A (0,0), B (10,0), point (5,2) and tolerance 3, k is 0.5,
  // the remainder is (0,2), and 2 <= 3 is a hit.
  const double k = (wx * vx + wy * vy) / vv;
  const double dx = wx - k * vx, dy = wy - k * vy;
  return std::sqrt(dx * dx + dy * dy) <= double(t) ? 1 : 0;
}

int HitTestNearBezier(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx,
                      const double point[2], const VecPoint* q) {
  VecPoint prev = q[0];
  double t = 0;
  // The curve is tested as ten chords. The pass with i = 0 has both ends at q[0], a segment of no
  // length that can't hit, and merely starts the chain.
  for (int i = 0; i <= 10; i++, t += 0.1) {
    const double u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    VecPoint cur = q[0];
    cur.x = b0 * q[0].x + b1 * q[1].x + b2 * q[2].x + b3 * q[3].x;
    cur.y = b0 * q[0].y + b1 * q[1].y + b2 * q[2].y + b3 * q[3].y;
    if (HitTestNearSegment(d, p, ctx, point, &prev, &cur, nullptr, nullptr)) return 1;
    prev = cur;
  }
  return 0;
}

int HitTestPointInPolygon(const double point[2], const VecDevicePoint* points, int count, int fillMode) {
  if (!points || count <= 0) return 0;
  static_assert(sizeof(VK_POINT) == sizeof(VecDevicePoint), "device point");
  HVKRGN rgn = V_WinCreatePolygonRgn(reinterpret_cast<const VK_POINT*>(points), count, fillMode);
  if (!rgn) return 0;
  // The region test takes integers, so fractions of the point are dropped before it.
  int in = PtInRegion(rgn, Truncate(point[0]), Truncate(point[1])) ? 1 : 0;
  V_WinDeleteObject(rgn);
  return in;
}

int HitTestPointInFigure(const double point[2], const VecDevicePoint* points, const uint8_t* types, int count,
                         int alternate) {
  if (!points || !types || count <= 0) return 0;
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != VK_SUCCESS || !engine) return 0;
  int in = 0;
  vkdrw::GraphicsPath* path = nullptr;
  if (engine->CreatePath(&path) == VK_SUCCESS && path) {
    // An `alternate` of exactly 1 selects fill mode 0; any other value selects mode 1.
    path->SetFillMode(alternate == 1 ? 0 : 1);
    VecArray pts, tps;
    V_VecArrayReset(&pts, sizeof(vkdrw::PointD), 64, VEC_EMPTY_MARKER);
    V_VecArrayReset(&tps, sizeof(int32_t), 64, VEC_EMPTY_MARKER);
    bool ok = true;
    for (int i = 0; i < count && ok; i++) {
      vkdrw::PointD q{double(points[i].x), double(points[i].y)};
      int32_t t = types[i];
      // The path takes double points and 32-bit types, so both lists are widened into temporary
      // arrays. A failed append ends the loop and the result stays 0.
      ok = V_VecArrayAddFast(&pts, &q, sizeof(q)) >= 0 && V_VecArrayAddFast(&tps, &t, sizeof(t)) >= 0;
    }
    if (ok && path->AddPointsWithTypes(static_cast<const vkdrw::PointD*>(pts.pStorage),
                                       static_cast<const int32_t*>(tps.pStorage), count) == VK_SUCCESS)
      in = path->IsVisible(point[0], point[1]) == 1 ? 1 : 0;
    V_VecArrayFree(&pts);
    V_VecArrayFree(&tps);
    // The path belongs to this engine and has to be disposed of before the engine is destroyed.
    engine->DisposeObject(path);
  }
  V_Drw_Destroy(engine);
  return in;
}

int HitTestPolyPoints(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx,
                      const double point[2], VecDeviceBuffer* buffer, const VecPolyPoint* list, int closed, int mode,
                      int alternate) {
  if (!list || list->count <= 0 || !list->points || !list->types) return 0;
  if (mode == 0) {
    // Mode 0 asks about the interior, which counts only for closed figures and only while bit 1 of
    // the drawing's hit-test mode is set. Other modes test the outline below.
    if (!closed || !(d->hitTest.mode & 1)) return 0;
    if (VecProjectVertices(d, p, ctx, list->count, nullptr, list->points, buffer) != 1 || buffer->points.nLive <= 0)
      return 0;
    return HitTestPointInFigure(point, static_cast<const VecDevicePoint*>(buffer->points.pStorage), list->types,
                                buffer->points.nLive, alternate);
  }
  const VecPoint* cur = nullptr;
  for (int i = 0; i < list->count;) {
    switch (list->types[i]) {
      case 4:
      case 5:
        // A curve takes three entries and starts at the current point. For types 6, 2, 4, 4, 4 the
        // segment 0-1 is tested, then the curve through 1, 2, 3 and 4, and i ends at 5. A triple
        // cut short by the end of the list is not tested.
        if (cur && i + 2 < list->count) {
          VecPoint q[4] = {*cur, list->points[i], list->points[i + 1], list->points[i + 2]};
          if (HitTestNearBezier(d, p, ctx, point, q)) return 1;
        }
        if (i + 2 < list->count) cur = &list->points[i + 2];
        i += 3;
        break;
      case 2:
      case 3:
        if (cur && HitTestNearSegment(d, p, ctx, point, cur, &list->points[i], nullptr, nullptr)) return 1;
        if (cur) cur = &list->points[i];
        i++;
        break;
      case 6:
      case 7: cur = &list->points[i++]; break;
      default: i++;
    }
  }
  return 0;
}

int HitTestObject(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2],
                  VecDeviceBuffer* buffer, void* reserved, int mode, const VecStoredObject* rec) {
  // A clone's box follows its group, which may have grown since.
  if (rec->header.kind == VEC_KIND_CLONE)
    VecKindOpsFor(VEC_KIND_CLONE).UpdateBounds(d, const_cast<VecStoredObject*>(rec));
  VecDevicePoint a, b;
  HitTestDevicePoint(p, ctx, &rec->boundsMin, &a);
  HitTestDevicePoint(p, ctx, &rec->boundsMax, &b);
  const int64_t t = d->hitTest.tolerance;
  int64_t left = std::min(a.x, b.x) - t, top = std::min(a.y, b.y) - t;
  // The right and bottom limits are exclusive, so a flat box gets one extra pixel. With both x at
  // 7 and tolerance 0 the range is 7 to 8, and x = 7 still passes.
  int64_t right = std::max(a.x, b.x) + t + (a.x == b.x ? 1 : 0);
  int64_t bottom = std::max(a.y, b.y) + t + (a.y == b.y ? 1 : 0);
  const int64_t x = Truncate(point[0]), y = Truncate(point[1]);
  if (x < left || x >= right || y < top || y >= bottom) return 0;
  return VecKindOpsFor(rec->header.kind).HitTest(d, p, ctx, point, buffer, reserved, static_cast<uint32_t>(mode), rec);
}

int HitTestObjectChecked(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx,
                         const double point[2], VecDeviceBuffer* buffer, void* reserved, int mode,
                         const VecStoredObject* rec) {
  if (!rec || !VecKindValid(rec->header.kind)) return 0;
  return HitTestObject(d, p, ctx, point, buffer, reserved, mode, rec);
}

VK_API(int) V_VecHitTest(VecDrawing* d, const VecDevicePoint* point, VecObject* out) {
  if (!d || !point || !out) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VecKindOpsInit();
    HitContext c;
    c.drawing = d;
    VecBuildViewTransform(&c.view, d);
    VecViewProjectionFromDrawing(&c.projection, d);
    c.point[0] = point->x;
    c.point[1] = point->y;
    c.found = 0;
    c.out = out;
    V_VecArrayReset(&c.buffer.points, sizeof(VecDevicePoint), 360, VEC_EMPTY_MARKER);
    c.buffer.inFront = 1;
    // Frees the point buffer on every way out of the lambda, including the early returns inside
    // the loops.
    struct BufferGuard {
      VecArray* a;
      ~BufferGuard() { V_VecArrayFree(a); }
    } guard{&c.buffer.points};
    for (int32_t i = d->layers.nSlotsInUse - 1; i >= 0; i--) {
      if (!VecLayerAt(d, i)) continue;
      VecLayer layer{sizeof(VecLayer), i};
      // Mode 1 runs over the whole layer before mode 0, so an outline wins over an interior in the
      // same layer, while an interior in a later layer slot wins over outlines in earlier ones.
      for (int mode = 1; mode >= 0; mode--) {
        c.mode = mode;
        int r = V_VecEnumObjectsInLayer(d, &layer, Filter, &c, 64);
        // 0 means Filter stopped the walk and 1 that it ran to its end. As unsigned, negative
        // codes become large, so this one comparison catches every other result.
        if (static_cast<unsigned>(r) > 1u) return r;
        if (c.found) return VK_SUCCESS;
      }
    }
    return VK_ERR_VEC_NO_SLOT;
  });
}

VK_API(int) V_VecSetHitTest(VecDrawing* d, const VecHitTestSettings* settings) {
  if (!d || !settings) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    int r = VecFireEvent(d, 0, VK_SUCCESS, 10023);
    // A handler can refuse the change here, before any setting is touched.
    if (r != VK_SUCCESS) return r;
    d->hitTest.uStructSize = sizeof(VecHitTestSettings);
    d->hitTest.tolerance = settings->tolerance;
    d->hitTest.mode = settings->mode;
    VecFireEvent(d, 1, VK_SUCCESS, 10023);
    return r;
  });
}

VK_API(int) V_VecGetHitTest(VecDrawing* d, VecHitTestSettings* out) {
  if (!d || !out) return VK_ERR_INVALID_PARAMETER;
  out->uStructSize = sizeof(VecHitTestSettings);
  out->tolerance = d->hitTest.tolerance;
  out->mode = d->hitTest.mode;
  return VK_SUCCESS;
}

int HitTestVertexPolyline(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx,
                          const double point[2], int count, const int32_t* indices) {
  VecPoint prev, cur;
  for (int i = 0; i < count; i++) {
    // A vertex that can't be read ends the test as a miss, though sides before it have already
    // been tested. Fewer than two vertices form no side and give 0.
    if (VecGetVertex(d, indices[i], &cur) != VK_SUCCESS) return 0;
    if (i > 0 && HitTestNearSegment(d, p, ctx, point, &prev, &cur, nullptr, nullptr)) return 1;
    prev = cur;
  }
  return 0;
}
