// The spline kind: a smooth open curve through (natural cubic spline) or
// near (quadratic clamped B-spline, flag 0x20) its control vertices, drawn
// with a pen. Drawing and explosion sample the curve in whole units.
#include <cmath>
#include <new>
#include <vector>

#include "DashStepper.h"
#include "Render.h"
#include "VecDump.h"
#include "VecEnumRaw.h"
#include "VecExplode.h"
#include "VecHitTest.h"
#include "VecKindOps.h"
#include "vkkrn_memory.h"

namespace {

// Keeps each spline as a small packed body inside a stored record, and supplies the operations
// that create, read, change, draw, explode and release it. VecFillSplineKind puts these operations
// into a table, through which callers reach them. Points and pen enter through a descriptor, Store
// registers them with the drawing, and the body keeps just their indices, so later operations look
// the values up again. Draw and VecExplodeSpline share VecSplineCurve, the first feeding it
// projected device points, the second the drawing's own coordinates. Operations that alter the
// body work on a copy and must write it back.
constexpr uint32_t kBSpline = 0x20;
constexpr int kSamples = 60;  // per span between two control points
constexpr uint32_t kStoredSize = 144;

#pragma pack(push, 4)
// The 4-byte packing gives 20 bytes with an 8-byte pointer; natural alignment would pad the struct
// to 24. DumpSave relies on count, pen and flags being the 12 bytes right after the pointer. The
// record owns the index array: Store allocates it and Release frees it.
struct SplineBody {
  int32_t* indices;
  int32_t count;
  int32_t pen;
  uint32_t flags;
};
#pragma pack(pop)
static_assert(sizeof(SplineBody) == 20, "spline body");

// Returns the body by value, so a change to the result reaches the record only through Write. The
// indices pointer in the copy still refers to the record's own array.
SplineBody Read(const VecStoredObject* rec) { return VecReadBody<SplineBody>(rec); }
void Write(VecStoredObject* rec, const SplineBody& b) { VecWriteBody(rec, b); }

void FreeDescriptor(void* desc) {
  auto* o = static_cast<VecSplineObject*>(desc);
  // The pointer is cleared after the free, so a second call on the same descriptor does nothing.
  if (o->count >= 1 && o->points) V_LocalFree(o->points, VK_SRC);
  o->points = nullptr;
}

// The box of the curve; of the control points when memory for the curve is
// short (Store must not fail half-way through here).
void UpdateBounds(VecDrawing* d, VecStoredObject* rec) {
  const SplineBody b = Read(rec);
  if (b.count < 1 || !b.indices) return;
  try {
    std::vector<VecPoint> control(static_cast<size_t>(b.count));
    // If the vertices can't be fetched, the record keeps the box it had.
    if (VecGetVertices(d, b.count, b.indices, control.data()) != VK_SUCCESS) return;
    VecPolyPoint list;
    if (VecPolyPointFromSpline(&list, b.count, control.data(), b.flags) == VK_SUCCESS) {
      VecComputeBounds(d, rec, list.count, nullptr, list.points);
      VecPolyPointClear(&list);
      return;
    }
  } catch (const std::bad_alloc&) {
  }
  // Also reached when the curve can't be built for another reason. A B-spline stays inside the
  // hull of its control points, but a natural spline can swing beyond it, so for that type this
  // box may be smaller than the curve.
  VecComputeBounds(d, rec, b.count, b.indices, nullptr);
}

int Store(VecDrawing* d, VecContainer* c, const void* desc, VecObject* out, int32_t slot) {
  auto* in = static_cast<const VecSplineObject*>(desc);
  VecStoredObject rec;
  std::memset(&rec, 0, sizeof(rec));
  SplineBody b{};
  b.count = in->count;
  b.flags = in->flags;
  b.indices = static_cast<int32_t*>(V_LocalAlloc(size_t(in->count), sizeof(int32_t), VK_SRC));
  if (!b.indices) return VK_ERR_NO_MEMORY;
  int r = VecAttribAdd(d, in->count, in->points, b.indices, &in->pen, &b.pen, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr);
  if (r != VK_SUCCESS) {
    V_LocalFree(b.indices, VK_SRC);
    return r;
  }
  std::memcpy(&rec.header, desc, sizeof(VecObject));
  // The body has to be in the record before UpdateBounds, which reads the indices and flags back
  // from there.
  Write(&rec, b);
  UpdateBounds(d, &rec);
  r = VecStoreRecord(d, c, desc, &rec, out, slot);
  if (r != VK_SUCCESS) {
    // By now the drawing holds the vertices and the pen, so undoing takes two steps, and the
    // attributes must go first because the release still reads the index array. After a failed
    // VecAttribAdd above, only the array is freed.
    VecAttribRelease(d, b.count, b.indices, b.pen, -1, -1, -1, 0);
    V_LocalFree(b.indices, VK_SRC);
  }
  return r;
}

int Release(VecDrawing* d, VecStoredObject* rec) {
  SplineBody b = Read(rec);
  const int r = VecAttribRelease(d, b.count, b.indices, b.pen, -1, -1, -1, 0);
  V_LocalFree(b.indices, VK_SRC);
  // Leaves an empty body instead of a dangling pointer; UpdateBounds, for example, returns at once
  // on such a record.
  b.indices = nullptr;
  b.count = 0;
  Write(rec, b);
  return r;
}

int GetToDescriptor(VecDrawing* d, const VecStoredObject* rec, void* out) {
  const SplineBody b = Read(rec);
  auto* o = static_cast<VecSplineObject*>(out);
  o->count = b.count;
  o->flags = b.flags;
  // Cleared before anything can fail, so the descriptor never carries a stale pointer. On success
  // the caller owns the array and gives it back through FreeDescriptor; on failure nothing is left
  // to free.
  o->points = nullptr;
  if (b.count >= 1) {
    o->points = static_cast<VecPoint*>(V_LocalAlloc(size_t(b.count), sizeof(VecPoint), VK_SRC));
    if (!o->points) return VK_ERR_NO_MEMORY;
  }
  int r = VecGetVertices(d, b.count, b.indices, o->points);
  if (r == VK_SUCCESS) r = VecGetPen(d, b.pen, &o->pen);
  if (r != VK_SUCCESS) FreeDescriptor(out);
  return r;
}

int SetFromDescriptor(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  SplineBody b = Read(rec);
  auto* in = static_cast<const VecSplineObject*>(desc);
  // The stored vertices are updated in place: the curve keeps its count.
  if (in->count != b.count || (b.count > 0 && !in->points)) return VK_ERR_INVALID_PARAMETER;
  b.flags = in->flags;
  int r = VecReplaceVertices(d, b.count, in->points, b.indices, nullptr);
  if (r == VK_SUCCESS) r = VecReplacePen(d, &in->pen, &b.pen);
  // VecReplacePen receives the address of the pen index in the local copy, so the body must go
  // back to the record. The box comes last because it depends on the new flags and vertices.
  Write(rec, b);
  UpdateBounds(d, rec);
  return r;
}

int Validate(void* desc) {
  auto* o = static_cast<const VecSplineObject*>(desc);
  // Asks for three points, although VecSplineCurve itself also copes with one or two.
  return (o->count >= 3 && o->points) ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
}

int Duplicate(void* dst, const void* src) {
  auto* s = static_cast<const VecSplineObject*>(src);
  VecPoint* copy = nullptr;
  if (s->count >= 1) {
    if (!s->points) return VK_ERR_INVALID_PARAMETER;
    copy = static_cast<VecPoint*>(V_LocalAlloc(size_t(s->count), sizeof(VecPoint), VK_SRC));
    if (!copy) return VK_ERR_NO_MEMORY;
    std::memcpy(copy, s->points, size_t(s->count) * sizeof(VecPoint));
  }
  // The point copy already exists here, so a failure above leaves dst untouched. Since memmove
  // allows overlap, dst and src may be the same descriptor.
  std::memmove(dst, src, sizeof(VecSplineObject));
  static_cast<VecSplineObject*>(dst)->points = copy;
  return VK_SUCCESS;
}

int Explode(VecDrawing* d, const VecObject* handle, uint32_t) {
  VecSplineObject o;
  std::memset(&o, 0, sizeof(o));
  o.header = *handle;
  o.header.uStructSize = sizeof(o);
  int r = V_VecGetObjectA(d, handle, VEC_KIND_SPLINE, &o);
  if (r != VK_SUCCESS) return r;
  VecExplodeTarget t = VecExplodeTargetOf(d, o.header, &o.pen);
  // Layer and group come from the caller's handle and replace whatever the target took from the
  // header that was read.
  t.layer = handle->layer;
  t.group = handle->group;
  r = VecExplodeSpline(t, o.count, o.points, o.flags);
  // The points are needed until the lines have been added, so they are freed only now, whether or
  // not that succeeded; r carries the result on to VecFinishExplode.
  FreeDescriptor(&o);
  return VecFinishExplode(d, handle, r);
}

// Only the control polygon is tested, never the curve.
int HitTest(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2], void*,
            void*, uint32_t mode, const VecStoredObject* rec) {
  const SplineBody b = Read(rec);
  return mode == 1 ? HitTestVertexPolyline(d, p, ctx, point, b.count, b.indices) : 0;
}

int Draw(Render* r, const VecStoredObject* rec) {
  const SplineBody b = Read(rec);
  if (VecDrawCullTest(r, rec, b.pen)) return VK_SUCCESS;
  if (VecProjectVertices(r->drawing, &r->viewProjection, &r->viewTransform, b.count, b.indices, nullptr,
                         &r->pointBuffer) != 1 ||
      !r->pointBuffer.inFront || r->PointCount() < 1)
    return VK_SUCCESS;
  // Stays false when the object's pen is not selected below; the curve then goes through Polyline
  // with the pen already in place.
  bool dashed = false;
  if (r->useObjectPen || (rec->header.flags & 0x40)) {
    VecPenDesc pen;
    int s = VecGetPen(r->drawing, b.pen, &pen);
    if (s != VK_SUCCESS) return s;
    dashed = VecPenIsWideDashed(pen);
    r->SelectObjectPen(&pen, r->currentPass, &r->drawing->marker, 0);
  }
  std::vector<VecDevicePoint> curve;
  try {
    // The samples are taken between projected points, so a span gets the same number of them at
    // any zoom.
    VecSplineCurve(r->Points(), r->PointCount(), b.flags, curve);
  } catch (const std::bad_alloc&) {
    return VK_SUCCESS;  // no memory for the samples: the curve is skipped
  }
  if (dashed) r->DashedPolyline(curve.data(), static_cast<int>(curve.size()));
  else r->Polyline(curve.data(), static_cast<unsigned>(curve.size()));
  return VK_SUCCESS;
}

int DumpSave(void* stream, const VecStoredObject* rec) {
  auto* s = static_cast<VecDumpStream*>(stream);
  const SplineBody b = Read(rec);
  const uint32_t bytes = b.indices && b.count > 0 ? uint32_t(b.count) * 4u : 0;
  // The length goes out even when it is 0. Five vertices give a block length of 20, followed by 20
  // bytes of indices.
  VecDumpBlock(s, bytes);
  if (bytes) VecDumpBytes(s, b.indices, bytes);
  // Skips the 8-byte pointer, which means nothing outside this process, and writes count, pen and
  // flags.
  VecDumpBytes(s, rec->body + 8, 12);
  return VecDumpPadObject(s, kStoredSize);
}

}  // namespace

// Clamps to the int32 range and turns NaN into 0. Only a positive fraction above one half rounds
// up: 2.5 gives 2, 2.6 gives 3, and -2.7 gives -2.
int32_t VecSplineRound(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  const double whole = std::trunc(v);
  return static_cast<int32_t>(v - whole > 0.5 ? whole + 1 : whole);
}

void VecSplineCurve(const VecDevicePoint* P, int n, uint32_t flags, std::vector<VecDevicePoint>& out) {
  out.clear();
  if (n < 1) return;
  if (n == 1) {
    out.push_back(P[0]);
    return;
  }
  const size_t m = size_t(kSamples) * size_t(n - 1) + 1;
  out.reserve(m);
  if (flags & kBSpline) {
    std::vector<int> knots(size_t(n) + 3);
    // Repeating the end knots three times clamps the curve to its first and last control points.
    // For n = 5 the knots are 0 0 0 1 2 3 3 3, so t runs from 0 to 3 in 240 steps of 0.0125.
    for (int i = 0; i < n + 3; i++) knots[size_t(i)] = i < 3 ? 0 : (i <= n - 1 ? i - 2 : n - 2);
    const double step = double(n - 2) / double(m - 1);
    double t = 0;
    for (size_t j = 0; j + 1 < m; j++, t += step) {
      double x = 0, y = 0;
      for (int i = 0; i < n; i++) {
        const double w = VecBSplineBasis(unsigned(i), 3, knots.data(), t);
        x += P[i].x * w;
        y += P[i].y * w;
      }
      out.push_back({VecSplineRound(x), VecSplineRound(y)});
    }
    // The end point is added exactly, so it depends neither on the rounding gathered in t nor on
    // the basis at the last knot.
    out.push_back(P[n - 1]);
    return;
  }
  // Natural cubic spline: the slopes D solve a tridiagonal system.
  const size_t count = static_cast<size_t>(n);
  // Forward elimination stores its factors in g and the reduced right-hand sides in dx and dy;
  // back substitution then yields the slopes Dx and Dy. The rows are 2 1 at the ends and 1 4 1
  // between. For x = 0, 10, 20, dx becomes 15, 12.86, 10, and each slope comes out as 10.
  std::vector<double> g(count), dx(count), dy(count), Dx(count), Dy(count);
  g[0] = 0.5;
  for (int i = 1; i <= n - 2; i++) g[size_t(i)] = 1 / (4 - g[size_t(i - 1)]);
  g[size_t(n - 1)] = 1 / (2 - g[size_t(n - 2)]);
  auto X = [&](int i) { return double(P[i].x); };
  auto Y = [&](int i) { return double(P[i].y); };
  dx[0] = 3 * (X(1) - X(0)) * g[0];
  dy[0] = 3 * (Y(1) - Y(0)) * g[0];
  for (int i = 1; i <= n - 2; i++) {
    dx[size_t(i)] = (3 * (X(i + 1) - X(i - 1)) - dx[size_t(i - 1)]) * g[size_t(i)];
    dy[size_t(i)] = (3 * (Y(i + 1) - Y(i - 1)) - dy[size_t(i - 1)]) * g[size_t(i)];
  }
  dx[size_t(n - 1)] = (3 * (X(n - 1) - X(n - 2)) - dx[size_t(n - 2)]) * g[size_t(n - 1)];
  dy[size_t(n - 1)] = (3 * (Y(n - 1) - Y(n - 2)) - dy[size_t(n - 2)]) * g[size_t(n - 1)];
  Dx[size_t(n - 1)] = dx[size_t(n - 1)];
  Dy[size_t(n - 1)] = dy[size_t(n - 1)];
  for (int i = n - 2; i >= 0; i--) {
    Dx[size_t(i)] = dx[size_t(i)] - g[size_t(i)] * Dx[size_t(i + 1)];
    Dy[size_t(i)] = dy[size_t(i)] - g[size_t(i)] * Dy[size_t(i + 1)];
  }
  out.push_back({VecSplineRound(X(0)), VecSplineRound(Y(0))});
  for (int i = 0; i <= n - 2; i++) {
    const size_t a = size_t(i), z = size_t(i + 1);
    const double cx = 3 * (X(i + 1) - X(i)) - 2 * Dx[a] - Dx[z], cy = 3 * (Y(i + 1) - Y(i)) - 2 * Dy[a] - Dy[z];
    const double ex = 2 * (X(i) - X(i + 1)) + Dx[a] + Dx[z], ey = 2 * (Y(i) - Y(i + 1)) + Dy[a] + Dy[z];
    // Starts at 1 because t = 0 is the end of the previous span, already in the list. At t = 1 the
    // cubic reduces to the next control point, so the spans join.
    for (int k = 1; k <= kSamples; k++) {
      const double t = double(k) / kSamples;
      out.push_back({VecSplineRound(((ex * t + cx) * t + Dx[a]) * t + X(i)),
                     VecSplineRound(((ey * t + cy) * t + Dy[a]) * t + Y(i))});
    }
  }
}

int VecExplodeSpline(const VecExplodeTarget& t, int count, const VecPoint* points, uint32_t splineFlags) {
  if (count < 2 || !points) return VK_SUCCESS;
  // Declared outside the try block so that the handler can still withdraw the lines added before
  // memory ran out.
  std::vector<VecObject> added;
  try {
    std::vector<VecDevicePoint> control(static_cast<size_t>(count)), curve;
    for (int i = 0; i < count; i++) control[size_t(i)] = {VecSplineRound(points[i].x), VecSplineRound(points[i].y)};
    VecSplineCurve(control.data(), count, splineFlags, curve);
    added.reserve(curve.size());
    bool skipped = false;
    for (size_t i = 1; i < curve.size(); i++) {
      const VecPoint ends[2] = {{double(curve[i - 1].x), double(curve[i - 1].y), 0, 0},
                                {double(curve[i].x), double(curve[i].y), 0, 0}};
      const int r = VecAddBreakerLine(t, ends, &added, &skipped);
      if (r != VK_SUCCESS) {
        VecWithdrawObjects(t.drawing, added.data(), added.size());
        return r;
      }
    }
    // A result of 2 tells the caller that the explosion finished but VecAddBreakerLine reported a
    // skipped piece.
    return skipped ? 2 : VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    VecWithdrawObjects(t.drawing, added.data(), added.size());
    return VK_ERR_NO_MEMORY;
  }
}

void VecFillSplineKind(VecKindOps& o) {
  o.Draw = Draw;
  o.DumpSave = DumpSave;
  o.EnumRaw = [](void* c, const VecStoredObject* rec) {
    return VecRawEnumerate(c, rec, sizeof(VecSplineObject), [](VecRawEnumContext* ctx, void* desc) {
      auto* s = static_cast<VecSplineObject*>(desc);
      VecRawPoints(ctx, s->points, s->count);
      VecRawPen(ctx, &s->pen);
    });
  };
  VecFillPenAttributes<VecSplineObject>(o);
  o.Release = Release;
  o.Transform = VecTransformRecordVertices;
  o.DuplicateDescriptor = Duplicate;
  o.ValidateDescriptor = Validate;
  o.Explode = Explode;
  o.FreeDescriptor = FreeDescriptor;
  o.SetFromDescriptor = SetFromDescriptor;
  o.GetToDescriptor = GetToDescriptor;
  o.UpdateBounds = UpdateBounds;
  o.Store = Store;
  o.HitTest = HitTest;
  // Hands out the record's own index array, not a copy; it stays valid only until Release frees
  // it.
  o.GetVertexRefs = [](const VecStoredObject* rec, int32_t* count, int32_t** indices) {
    const SplineBody b = Read(rec);
    *count = b.count;
    *indices = b.indices;
    return 1;
  };
}
