// The pre-draw test every kind's drawing starts with.
#include <algorithm>

#include "Render.h"
#include "VecKindOps.h"

namespace {

// Whether the object fills its inside with a brush that paints (not hollow).
bool FillsWithBrush(Render* r, const VecStoredObject* rec, int32_t brushIndex) {
  if (brushIndex == -1 || !(r->useObjectBrush || (rec->header.flags & 0x80))) return false;
  VecBrushDesc brush;
  if (VecGetBrush(r->drawing, brushIndex, &brush) != VK_SUCCESS) return false;
  return brush.kind != 0 || brush.u.plain.style != 1;
}

// Whether the pen, as the renderer would select it, outlines nothing.
bool PenIsNull(const Render* r, const VecPenDesc& pen) {
  if (r->currentPass && (r->drawing->marker.style & 1)) return false;  // the marker's pen replaces it
  const uint32_t style = pen.extended ? pen.u.ext.style : pen.u.log.style;
  return (style & 0xF) == 5;
}

}  // namespace

int VecDrawCullTest(Render* r, const VecStoredObject* rec, int32_t penIndex, int32_t brushIndex) {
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
  VecPenDesc pen;
  const bool ownPen = r->useObjectPen && penIndex != -1 && VecGetPen(d, penIndex, &pen) == VK_SUCCESS;
  // A filled object a pixel small or less without an outline is filled as a
  // larger one is, in its brush's colour or pattern by the kind's own fill
  // rule: the dot of its null pen below would leave it out.
  if (ownPen && PenIsNull(r, pen) && FillsWithBrush(r, rec, brushIndex)) return 0;
  // One device pixel: drawn here with the marker as the pen override.
  if (ownPen) {
    r->SelectObjectPen(&pen, r->currentPass, &d->marker, 0);
  } else if (r->useObjectPen && rec->header.kind == VEC_KIND_RASTER) {
    if (VecRasterDotPen(d, rec, &pen) == VK_SUCCESS) r->SelectObjectPen(&pen, r->currentPass, &d->marker, 0);
  }
  r->MoveTo(static_cast<int>(left), static_cast<int>(top), nullptr);
  r->LineTo(static_cast<int>(right), static_cast<int>(bottom));
  return 1;
}
