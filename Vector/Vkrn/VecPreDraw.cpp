// The pre-draw test every kind's drawing starts with.
#include <algorithm>

#include "Render.h"
#include "VecKindOps.h"

int VecDrawCullTest(Render* r, const VecStoredObject* rec, int32_t penIndex) {
  VecDrawing* d = r->drawing;
  VecPoint a, b;
  VecTransformPoint(&r->viewTransform, &a, &rec->boundsMin);
  VecTransformPoint(&r->viewTransform, &b, &rec->boundsMax);
  VecDevicePoint da{0, 0}, db{0, 0};
  VecProjectPointToDevice(&r->viewProjection, &a, &da);
  VecProjectPointToDevice(&r->viewProjection, &b, &db);
  int64_t left = std::min(da.x, db.x), right = std::max(da.x, db.x);
  int64_t top = std::min(da.y, db.y), bottom = std::max(da.y, db.y);
  bool hadWidth = right > left;
  if (!hadWidth) right = left + 1;
  const VecRect& v = d->viewport;
  bool drawOutside = d->stateFlags & VEC_STATE_DRAW_OUTSIDE;
  auto meets = [&] { return left < v.right && right > v.left && top < v.bottom && bottom > v.top; };
  if (bottom > top) return (!drawOutside && !meets()) ? 1 : 0;
  bottom = top + 1;
  if (!drawOutside && !meets()) return 1;
  if (hadWidth) return 0;
  // One device pixel: drawn here with the marker as the pen override.
  if (r->useObjectPen && penIndex != -1) {
    VecPenDesc pen;
    if (VecGetPen(d, penIndex, &pen) == VK_SUCCESS) r->SelectObjectPen(&pen, r->currentPass, &d->marker, 0);
  } else if (r->useObjectPen && rec->header.kind == VEC_KIND_RASTER) {
    VecPenDesc pen;
    if (VecRasterDotPen(d, rec, &pen) == VK_SUCCESS) r->SelectObjectPen(&pen, r->currentPass, &d->marker, 0);
  }
  r->MoveTo(static_cast<int>(left), static_cast<int>(top), nullptr);
  r->LineTo(static_cast<int>(right), static_cast<int>(bottom));
  return 1;
}
