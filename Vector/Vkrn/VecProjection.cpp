// The view projection: viewport fit, camera rotation, perspective and pan.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "VecInternal.h"
#include "vkkrn_memory.h"

// Maps drawing points to device pixels and back. The build step derives scales, pan and rotation
// from the viewport, camera and extents. Projection then rotates about the centre, shifts by the
// camera target, divides by depth in perspective, scales, and flips y. The vertex and box routines
// send whole sets of points along that path into a device buffer. A built projection holds an
// identity inverse rotation, so VecViewProjectionInvert must run before VecUnprojectDevicePoint
// can undo a rotated view.
void VecViewProjectionBuild(VecViewProjection* p, uint32_t viewMode, const VecCamera* camera, const VecPoint* centre,
                            const VecRect* vp, const VecDevicePoint* pan, const VecPoint* mn, const VecPoint* mx) {
  std::memset(p, 0, sizeof(*p));
  p->camera = *camera;
  p->centre = *centre;
  int64_t w = static_cast<int64_t>(vp->right) - vp->left, h = static_cast<int64_t>(vp->bottom) - vp->top;
  p->halfWidth = static_cast<int32_t>(w / 2);
  p->halfHeight = static_cast<int32_t>(h / 2);
  double dx = mx->x - mn->x, dy = mx->y - mn->y;
  // Reversed extents fall back to the viewport width. The zero test comes second so that it also
  // catches a viewport of width 0, and the scale never divides by zero.
  if (dx < 0) dx = static_cast<double>(w);
  if (dx == 0) dx = 1;
  if (!(dy > 0)) dy = h ? static_cast<double>(h) : 1.0;
  // Mode 1 stretches each axis on its own: an 800 by 600 viewport over extents of 400 by 200 gives
  // scales 2 and 3. Other modes use one scale for both axes, which keeps proportions.
  if (viewMode == 1) {
    p->scaleX = w / dx;
    p->scaleY = h / dy;
  } else {
    p->scaleX = p->scaleY = VecFitScale(static_cast<double>(w), static_cast<double>(h), dx, dy);
  }
  // Pan is kept relative to the viewport corner and later subtracted from the half size. With left
  // 10, pan 30 and width 800, panX is 20 and OffX returns 380.
  p->panX = static_cast<int32_t>(static_cast<int64_t>(pan->x) - vp->left);
  p->panY = static_cast<int32_t>(static_cast<int64_t>(pan->y) - vp->top);
  VecExactSinCos(&p->sinR, &p->cosR, camera->rotation);
  // With rotation and tilt both 0, sinT is 1 and cosT is 0, so x and y pass through unchanged and
  // z changes sign.
  VecExactSinCos(&p->sinT, &p->cosT, camera->tilt + 90);
  V_VecMatrixSet(&p->rotation, p->cosR, p->sinR * p->sinT, p->sinR * p->cosT, 0,  //
                 -p->sinR, p->cosR * p->sinT, p->cosR * p->cosT, 0,               //
                 0, p->cosT, -p->sinT, 0,                                         //
                 0, 0, 0, 1);
  V_VecMatrixIdentity(&p->inverseRotation);
}

void VecViewProjectionFromDrawing(VecViewProjection* p, const VecDrawing* d) {
  VecViewProjectionBuild(p, d->viewMode, &d->camera, &d->attribs.origin, &d->viewport, &d->pan,
                         &d->attribs.extentMin, &d->attribs.extentMax);
}

static inline double OffX(const VecViewProjection* p) { return static_cast<double>(p->halfWidth) - p->panX; }
static inline double OffY(const VecViewProjection* p) { return static_cast<double>(p->halfHeight) - p->panY; }

// Inline in the files' own loops: a drawing projects every vertex it draws.
static inline int ProjectPoint(const VecViewProjection* p, const VecPoint* in, double* x, double* y) {
  VecPoint rel{in->x - p->centre.x, in->y - p->centre.y, in->z - p->centre.z, 0}, v;
  VecMulByPoint(v, p->rotation, rel);
  double a = v.x + p->camera.target.x - p->centre.x;
  double b = v.y + p->camera.target.y - p->centre.y;
  if (!p->camera.perspective) {
    *x = a * p->scaleX + OffX(p);
    *y = OffY(p) - b * p->scaleY;
    return 1;
  }
  double depth = v.z + p->camera.target.z + p->camera.distance - p->centre.z;
  // A depth of 0 would divide by zero, so the point is reported as visible at 0, 0.
  if (depth == 0) {
    *x = *y = 0;
    return 1;
  }
  *x = a * p->camera.distance / depth * p->scaleX + OffX(p);
  *y = OffY(p) - p->camera.distance * b / depth * p->scaleY;
  // A point behind the eye returns 0, although x and y have been written.
  return depth >= 0 ? 1 : 0;
}

int VecProjectPoint(const VecViewProjection* p, const VecPoint* in, double* x, double* y) {
  return ProjectPoint(p, in, x, y);
}

// Clamps to the device range so that far-away points cannot overflow.
static inline int32_t ToDevice(double v) {
  // The negated comparison also catches a NaN, which becomes INT32_MIN.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return VecRoundHalfTowardZero(v);
}

static inline int ProjectPointToDevice(const VecViewProjection* p, const VecPoint* in, VecDevicePoint* out) {
  double x, y;
  // On failure out is left as it was, so callers set it beforehand.
  if (!ProjectPoint(p, in, &x, &y)) return 0;
  const double ox = OffX(p), oy = OffY(p);
  // Rounding is applied to the distance from the view's origin, so halves on either side go toward
  // it: with ox = 400, both 399.5 and 400.5 give 400. The offsets are whole numbers, so their
  // casts lose nothing.
  int64_t dx = static_cast<int64_t>(ToDevice(x - ox)) + static_cast<int64_t>(ox);
  int64_t dy = static_cast<int64_t>(oy) - ToDevice(oy - y);
  // The sum of two 32-bit values can leave the 32-bit range, so it is clamped a second time.
  out->x = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, dx)));
  out->y = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, dy)));
  return 1;
}

int VecProjectPointToDevice(const VecViewProjection* p, const VecPoint* in, VecDevicePoint* out) {
  return ProjectPointToDevice(p, in, out);
}

int VecViewProjectionInvert(VecViewProjection* p) {
  V_VecMatrixInverse(&p->inverseRotation, &p->rotation);
  return 1;
}

int VecUnprojectDevicePoint(const VecViewProjection* p, VecPoint* out, const VecDevicePoint* in) {
  if (p->scaleX == 0 && p->scaleY == 0) {
    out->x = in->x;
    out->y = in->y;
    out->z = 0;
    return 1;
  }
  // A zero scale on one axis maps the whole axis onto the centre.
  VecPoint v;
  v.x = p->scaleX != 0 ? (in->x - OffX(p)) / p->scaleX - (p->camera.target.x - p->centre.x) : 0;
  v.y = p->scaleY != 0 ? (OffY(p) - in->y) / p->scaleY - (p->camera.target.y - p->centre.y) : 0;
  // This is the z at which ProjectPoint's depth comes to 0, the plane of the camera itself.
  v.z = -(p->camera.distance + p->camera.target.z - p->centre.z);
  V_VecMatrixMulByPoint(&v, &p->inverseRotation, &v);
  out->x = v.x + p->centre.x;
  out->y = v.y + p->centre.y;
  out->z = 0;
  return 1;
}

// Returns 1 when points were processed, 0 for an empty request and an error code otherwise, so
// callers must compare with 1. indices is read only when points is null.
int VecProjectVertices(const VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, int count,
                       const int32_t* indices, const VecPoint* points, VecDeviceBuffer* buf) {
  VecArray& a = buf->points;
  // The buffer is emptied before the reservation, so a failure leaves no old points in use.
  a.nSlotsInUse = a.nLive = 0;
  a.nLastRemoved = -1;
  if (count > 0 && !VecArrayReserve(&a, count)) return VK_ERR_NO_MEMORY;
  buf->inFront = 1;
  if (count <= 0) return 0;
  // The buffer holds count points now: they are written in place.
  auto* out = static_cast<VecDevicePoint*>(a.pStorage);
  if (!out || a.uElementSize != sizeof(VecDevicePoint)) return VK_ERR_NO_MEMORY;
  int32_t n = 0;
  for (int i = 0; i < count; i++) {
    const VecPoint* src = points ? &points[i] : VecLiveAt<VecPoint>(d->attribs.vertices, indices[i]);
    // Missing vertices leave no gap, so later points move up and the buffer may hold fewer than
    // count.
    if (!src) continue;  // a vertex that is gone
    VecPoint t;
    VecMulByPoint(t, ctx->forward, *src);
    VecDevicePoint dp{0, 0};
    // A point behind the eye keeps its place as 0, 0, and inFront is cleared for the whole buffer.
    if (!ProjectPointToDevice(p, &t, &dp)) buf->inFront = 0;
    out[n++] = dp;
  }
  a.nSlotsInUse = a.nLive = n;
  return 1;
}

int VecProjectBox(const VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx,
                  const int32_t* indices, const VecPoint* corners, VecDeviceBuffer* buf) {
  VecPoint P, Q;
  if (corners) {
    P = corners[0];
    Q = corners[1];
  } else if (VecGetVertex(d, indices[0], &P) != VK_SUCCESS || VecGetVertex(d, indices[1], &Q) != VK_SUCCESS) {
    return VK_ERR_VEC_BAD_VERTEX;
  }
  // P and Q are opposite corners at positions 0 and 2, so those two alone give the device extent
  // below.
  VecPoint four[4] = {P, {P.x, Q.y, P.z, 0}, Q, {Q.x, P.y, Q.z, 0}};
  int r = VecProjectVertices(d, p, ctx, 4, nullptr, four, buf);
  if (r != 1) return r;
  // Coincident corners stay a single point and are not widened.
  if (P.x == Q.x && P.y == Q.y) return 1;
  // The code below reads and writes four entries, so a shorter buffer must not reach it.
  if (buf->points.nSlotsInUse < 4) return 1;
  auto* pts = static_cast<VecDevicePoint*>(buf->points.pStorage);
  int32_t l = std::min(pts[0].x, pts[2].x), rt = std::max(pts[0].x, pts[2].x);
  int32_t t = std::min(pts[0].y, pts[2].y), b = std::max(pts[0].y, pts[2].y);
  if (l < rt && t < b) return 1;
  // A flat box widens by one pixel, inward at the edge of the device range.
  if (l == rt) {
    if (rt < INT32_MAX) ++rt; else --l;
  }
  if (t == b) {
    if (b < INT32_MAX) ++b; else --t;
  }
  // All four corners are rewritten to agree with the widened sides: l = rt = 5, t = 2, b = 9
  // becomes (5,2), (6,2), (6,9), (5,9).
  pts[0] = {l, t};
  pts[1] = {rt, t};
  pts[2] = {rt, b};
  pts[3] = {l, b};
  return 1;
}
