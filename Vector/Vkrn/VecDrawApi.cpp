// The draw entry points: onto a caller's engine, into a bitmap, or a part of
// the drawing into a part of the device.
#include <algorithm>

#include "DRWRender.h"

VK_API(int) V_VecDraw(VecEngine* engine, VecDrawing* d, uint32_t flags) {
  if (!engine || !d) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int { return DrawVector(engine, d, flags != 0, nullptr); });
}

VK_API(int) V_VecDrawRealize(BITMAPHANDLE* bitmap, VecDrawing* d, uint32_t flags) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    vkdrw::Engine* engine = nullptr;
    int r = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, bitmap);
    if (r != VK_SUCCESS) return r;
    r = DrawVector(engine, d, flags != 0, nullptr);
    V_Drw_Destroy(engine);
    return r;
  });
}

VK_API(int) V_VecRealize(BITMAPHANDLE* bitmap, VecDrawing* d, uint32_t flags) {
  if (!bitmap || !d) return VK_ERR_INVALID_PARAMETER;
  return V_VecDrawRealize(bitmap, d, flags);
}

static bool Intersect(VecRect& a, const VecRect& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
  return a.left < a.right && a.top < a.bottom;
}

VK_API(int) V_VecDrawPaint(VecEngine* engine, VecDrawing* d, int width, int height, const VecRect* dst,
                           const VecRect* dstClip, const VecRect* src, const VecRect* srcClip, uint32_t flags) {
  if (!engine || !d || !src) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VecRect target = dst ? *dst : VecRect{0, 0, width, height};
    if (dstClip && !Intersect(target, *dstClip)) return static_cast<int>(VK_SUCCESS);
    if (srcClip) {
      VecRect s = *src;
      if (!Intersect(s, *srcClip)) return static_cast<int>(VK_SUCCESS);
    }
    if (!Intersect(target, VecRect{0, 0, width, height})) return static_cast<int>(VK_SUCCESS);
    VecRect viewport = d->viewport;
    VecCamera camera = d->camera;
    uint32_t viewMode = d->viewMode;
    VecPoint mn = d->attribs.extentMin, mx = d->attribs.extentMax, origin = d->attribs.origin;
    VecTransformContext ctx;
    VecBuildViewTransform(&ctx, d);
    if (ctx.rotation.x == 0 && ctx.rotation.y == 0 && ctx.rotation.z == 0) {
      d->viewport = {0, 0, width, height};
      VecInvertTransform(&ctx);
      VecViewProjection p;
      VecViewProjectionFromDrawing(&p, d);
      VecViewProjectionInvert(&p);
      VecDevicePoint tl{target.left, target.top}, br{target.right, target.bottom};
      VecPoint P1, P2;
      VecUnprojectDevicePoint(&p, &P1, &tl);
      VecUntransformPoint(&ctx, &P1, &P1);
      VecUnprojectDevicePoint(&p, &P2, &br);
      VecUntransformPoint(&ctx, &P2, &P2);
      d->attribs.extentMin.x = P1.x;
      d->attribs.extentMin.y = P2.y;
      d->attribs.extentMax.x = P2.x;
      d->attribs.extentMax.y = P1.y;
      d->attribs.origin.x = (P1.x + P2.x) / 2;
      d->attribs.origin.y = (P1.y + P2.y) / 2;
      d->attribs.origin.z = (mn.z + mx.z) / 2;
      VecCameraDefault(&d->camera, d);
    }
    d->viewport = *src;
    int r = DrawVector(engine, d, flags != 0, srcClip);
    d->viewport = viewport;
    d->camera = camera;
    d->viewMode = viewMode;
    d->attribs.extentMin = mn;
    d->attribs.extentMax = mx;
    d->attribs.origin = origin;
    return r;
  });
}
