// The tile loop behind every drawing call (included by the engine's
// drawing files only).
#ifndef VKDRW_RENDERTILES_H
#define VKDRW_RENDERTILES_H

#include "CairoLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DrawEngine.h"

namespace vkdrw {

// Cairo's matrix from ours (same convention: xx=a, yx=b, xy=c, yy=d).
inline cairo_matrix_t CairoMatrix(const Affine& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.e, m.f);
  return c;
}

template <class Draw>
int32_t EngineImpl::RenderTiles(RectD b, const Color* solid, Draw&& draw) {
  if (!target_) return 1;  // a measuring engine accepts drawing and keeps nothing
  if (!vkcairo::Ready()) return VK_ERR_NOT_AVAILABLE;
  const Affine device = DeviceTransform();
  if (!device.IsInvertible()) return 1;
  if (state_.hasClip) {
    RectD c{};
    if (!state_.clip.Bounds(c)) return 1;
    const double x0 = std::max(b.x, c.x), y0 = std::max(b.y, c.y);
    const double x1 = std::min(b.x + b.width, c.x + c.width), y1 = std::min(b.y + b.height, c.y + c.height);
    b = {x0, y0, x1 - x0, y1 - y0};
  }
  if (!(b.width > 0) || !(b.height > 0)) return 1;
  const double fx0 = std::max(0.0, std::floor(b.x)), fy0 = std::max(0.0, std::floor(b.y));
  const double fx1 = std::min(double(target_->Width()), std::ceil(b.x + b.width));
  const double fy1 = std::min(double(target_->Height()), std::ceil(b.y + b.height));
  if (!(fx1 > fx0) || !(fy1 > fy0)) return 1;
  const int32_t x0 = int32_t(fx0), y0 = int32_t(fy0), x1 = int32_t(fx1), y1 = int32_t(fy1);
  // Each band is drawn with a margin that is loaded but not stored back, so
  // the geometric clipping at band edges never reaches stored pixels and
  // banded output equals whole output.
  constexpr int32_t kMargin = 2;
  const int32_t stepW = std::min(x1 - x0, tileLimit_), stepH = std::min(y1 - y0, tileLimit_);
  if (!solid && !PrepareTile(stepW + 2 * kMargin, stepH + 2 * kMargin)) return VK_ERR_NO_MEMORY;
  const int32_t width = target_->Width(), height = target_->Height();
  for (int32_t ty = y0; ty < y1; ty += stepH) {
    const int32_t h = std::min(stepH, y1 - ty);
    const int32_t ly0 = std::max(0, ty - kMargin), ly1 = std::min(height, ty + h + kMargin);
    for (int32_t tx = x0; tx < x1; tx += stepW) {
      const int32_t w = std::min(stepW, x1 - tx);
      const int32_t lx0 = std::max(0, tx - kMargin), lx1 = std::min(width, tx + w + kMargin);
      const int32_t lw = lx1 - lx0, lh = ly1 - ly0;
      // Solid colours rasterise coverage into an A8 mask and blend only the
      // covered pixels; anything else draws over the tile's loaded pixels.
      // A surface of exactly the loaded rectangle lets Cairo bound a band
      // the same way as a whole page.
      cairo_surface_t* surface;
      int32_t maskStride = 0;
      if (solid) {
        target_->Prefetch(tx, ty, w, h);
        maskStride = (lw + 3) & ~3;
        if (mask_.size() < size_t(maskStride) * size_t(lh)) mask_.resize(size_t(maskStride) * size_t(lh));
        std::memset(mask_.data(), 0, size_t(maskStride) * size_t(lh));
        surface = cairo_image_surface_create_for_data(mask_.data(), CAIRO_FORMAT_A8, lw, lh, maskStride);
      } else {
        target_->Load(lx0, ly0, lw, lh, tile_.data(), tileW_);
        surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(tile_.data()),
                                                      target_->HasAlpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                      lw, lh, tileW_ * 4);
      }
      cairo_t* cr = cairo_create(surface);
      if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return VK_ERR_NO_MEMORY;
      }
      ApplyClip(cr, lx0, ly0);
      cairo_set_antialias(cr, state_.smoothing == SmoothingOn ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
      if (solid) cairo_set_source_rgba(cr, 0, 0, 0, 1);
      const Affine base = device.Then(Affine::Translate(-lx0, -ly0));
      draw(cr, base, lx0, ly0);
      cairo_destroy(cr);
      cairo_surface_flush(surface);
      cairo_surface_destroy(surface);
      if (solid)
        target_->BlendMask(tx, ty, w, h, mask_.data() + int64_t(ty - ly0) * maskStride + (tx - lx0), maskStride,
                           *solid);
      else
        target_->Store(tx, ty, w, h, tile_.data() + int64_t(ty - ly0) * tileW_ + (tx - lx0), tileW_);
    }
  }
  return 1;
}

}  // namespace vkdrw

#endif
