// DrawImage: kernel bitmaps of 1, 4, 8, 24 and 32 bits as Cairo sources,
// with palettes, either row order, colour order, transparency and alpha.
#include "CairoLibrary.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Guard.h"
#include "ImageSource.h"
#include "RenderTiles.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace vkdrw {

namespace {

struct SourceRect {
  int32_t x0, y0, x1, y1;
};

// Callers count y from the top of the picture. With Height 10 and bottom-left storage, y 0 maps to
// stored row 9. The product is taken in 64 bits because the offset of a late row can exceed 32.
const uint8_t* SourceRow(const BITMAPHANDLE& b, int32_t y) {
  const int32_t row = b.ViewPerspective == VK_VIEW_BOTTOMLEFT ? b.Height - 1 - y : y;
  return b.Data + int64_t(row) * b.BytesPerLine;
}

// Cairo's ARGB32 format expects colour already multiplied by alpha. 0x80FF0000 has alpha 128, so
// red becomes 255 * 128 / 255 = 128 and the result is 0x80800000. Divisions round down, so no
// channel can exceed its alpha.
uint32_t Premultiply(uint32_t argb) {
  const uint32_t a = argb >> 24;
  if (a == 255) return argb;
  if (a == 0) return 0;
  const uint32_t r = (argb >> 16 & 255) * a / 255, g = (argb >> 8 & 255) * a / 255, bl = (argb & 255) * a / 255;
  return a << 24 | r << 16 | g << 8 | bl;
}

// Converts the rectangle of the bitmap into a new ARGB32 surface.
cairo_surface_t* ConvertSource(const BITMAPHANDLE& b, const SourceRect& r) {
  if (!vkcairo::Ready()) return nullptr;
  const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // Cairo reports a failed creation through an error surface, not a null pointer, and that surface
  // still has to be released.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // Direct pixel access needs a flush before it and cairo_surface_mark_dirty after it, or Cairo
  // may work from stale contents.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const int32_t bpp = b.BitsPerPixel;
  const bool rgb = b.Order == VK_ORDER_RGB;
  uint32_t lut[256];
  if (bpp <= 8) SourcePalette(b, lut);
  const bool transparent = (b.Flags & VK_BMF_TRANSPARENT) != 0;
  const uint32_t tIndex = uint32_t(b.TransparentColor) & 0xFF;
  const uint32_t tc = uint32_t(b.TransparentColor);
  const uint32_t tRgb = (tc & 0xFF) << 16 | (tc & 0xFF00) | (tc >> 16 & 0xFF);  // COLORREF -> xRGB
  // For palette depths the transparent colour is an index, so clearing its entry makes matching
  // pixels vanish without a test in the pixel loop. This must follow SourcePalette, which fills
  // the table.
  if (transparent && bpp <= 8) lut[tIndex] = 0;
  // A 32-bit source carries alpha only when some pixel says so.
  bool alpha = false;
  // If every alpha byte in the rectangle is zero, the pixels are taken as opaque, since honouring
  // the zeros would make the whole picture invisible. The scan stops at the first nonzero alpha.
  if (bpp == 32)
    for (int32_t y = r.y0; y < r.y1 && !alpha; ++y) {
      const uint8_t* p = SourceRow(b, y) + int64_t(r.x0) * 4;
      for (int32_t x = 0; x < w; ++x)
        if (p[x * 4 + 3]) { alpha = true; break; }
    }
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = SourceRow(b, r.y0 + y);
    uint32_t* dst = reinterpret_cast<uint32_t*>(data + int64_t(y) * stride);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t px = r.x0 + x;
      uint32_t v;
      switch (bpp) {
        // The leftmost pixel sits in the highest bit: px 10 reads byte 1 and shifts by 5.
        case 1: v = lut[(src[px >> 3] >> (7 - (px & 7))) & 1]; break;
        // Even pixels use the high half of the byte: px 5 reads byte 2 with no shift.
        case 4: v = lut[(src[px >> 1] >> ((px & 1) ? 0 : 4)) & 15]; break;
        case 8: v = lut[src[px]]; break;
        default: {
          const uint8_t* p = src + int64_t(px) * (bpp / 8);
          v = rgb ? uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2] : uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
          // The comparison comes before alpha is merged in, so a 32-bit pixel matches on colour
          // alone.
          if (transparent && v == tRgb) {
            v = 0;
          } else {
            v |= (bpp == 32 && alpha ? uint32_t(p[3]) : 255u) << 24;
            v = Premultiply(v);
          }
        }
      }
      dst[x] = v;
    }
  }
  // Only pixels inside the bitmap's region are drawn.
  if (V_BitmapHasRgn(&b) == 1) {
    HVKRGN rgn = nullptr;
    // The mask starts with every pixel outside. If the region or its rectangles cannot be fetched,
    // it stays that way and the whole copy turns transparent.
    std::vector<uint8_t> inside(size_t(w) * size_t(h), 0);
    if (V_GetBitmapRgnHandle(&b, &rgn) == 1 && rgn) {
      // The first call gets the count and the second fills the array. The rectangles are used only
      // if both counts agree.
      const int n = V_WinGetRgnRects(rgn, nullptr, 0);
      std::vector<VK_RECT> rects(n > 0 ? size_t(n) : 0);
      if (n > 0 && V_WinGetRgnRects(rgn, rects.data(), n) == n) {
        for (const VK_RECT& rc : rects) {
          // Region rows are storage rows.
          int32_t top = rc.top, bottom = rc.bottom;
          if (b.ViewPerspective == VK_VIEW_BOTTOMLEFT) {
            // Turns stored rows into picture rows. With Height 10, stored rows 2 up to 5 become 5
            // up to 8, the end still exclusive.
            top = b.Height - rc.bottom;
            bottom = b.Height - rc.top;
          }
          const int32_t x0 = std::max(rc.left, r.x0), x1 = std::min(rc.right, r.x1);
          const int32_t y0 = std::max(top, r.y0), y1 = std::min(bottom, r.y1);
          for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) inside[size_t(y - r.y0) * size_t(w) + size_t(x - r.x0)] = 1;
        }
      }
      // The region handle obtained above belongs to this function and is released once the mask is
      // filled.
      V_WinDeleteObject(rgn);
    }
    for (int32_t y = 0; y < h; ++y) {
      uint32_t* dst = reinterpret_cast<uint32_t*>(data + int64_t(y) * stride);
      for (int32_t x = 0; x < w; ++x)
        if (!inside[size_t(y) * size_t(w) + size_t(x)]) dst[x] = 0;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

// Errors are reported before the tests for nothing to draw, so a bad bitmap fails even at opacity
// 0. NaN opacity is refused first because it would slip through all the later comparisons.
int32_t CheckImage(const BITMAPHANDLE* bm, const RectD* dest, const RectD* source, double& opacity, ImagePart* part) {
  if (!bm || !dest || !IsFiniteRect(*dest) || std::isnan(opacity) || (source && !IsFiniteRect(*source)))
    return VK_ERR_INVALID_PARAMETER;
  if (!ReadableDepth(bm->BitsPerPixel)) return VK_ERR_UNSUPPORTED_DEPTH;
  if (!bm->Data) return VK_ERR_NO_BITMAP_DATA;
  if (bm->Width <= 0 || bm->Height <= 0) return VK_ERR_EMPTY_BITMAP;
  // Rounds the row up to whole bytes: 10 pixels of 1 bit need 2. Longer, padded rows are accepted.
  if (bm->BytesPerLine < (int64_t(bm->Width) * bm->BitsPerPixel + 7) / 8) return VK_ERR_INVALID_PARAMETER;
  if (bm->DataSize > 0 && bm->DataSize < int64_t(bm->BytesPerLine) * bm->Height) return VK_ERR_INVALID_PARAMETER;
  RectD src{0, 0, double(bm->Width), double(bm->Height)};
  // A source rectangle of all zeros means the whole bitmap, just like a null pointer.
  if (source && (source->x != 0 || source->y != 0 || source->width != 0 || source->height != 0)) src = *source;
  if (!(src.width > 0) || !(src.height > 0)) return VK_ERR_INVALID_PARAMETER;
  if (opacity < 0) opacity = 1.0;  // "transparent overlay" marker: draw as is
  if (opacity > 1) opacity = 1.0;
  if (opacity == 0 || dest->width == 0 || dest->height == 0 || !part) return 0;
  *part = {src, std::max(0, int32_t(std::floor(std::max(src.x, -1e9)))),
           std::max(0, int32_t(std::floor(std::max(src.y, -1e9)))),
           int32_t(std::min<double>(bm->Width, std::ceil(src.x + src.width))),
           int32_t(std::min<double>(bm->Height, std::ceil(src.y + src.height)))};
  // Partly covered pixels count as touched: x 2.5 with width 3 ends at 5.5, which gives x0 2 and
  // x1 6. A source wholly outside the bitmap leaves an empty range and returns 0.
  return part->x1 <= part->x0 || part->y1 <= part->y0 ? 0 : 1;
}

cairo_surface_t* BitmapToSurface(const BITMAPHANDLE& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return ConvertSource(b, SourceRect{x0, y0, x1, y1});
}

// Without a target, part is passed as null, so the arguments are still checked but nothing is
// drawn. CheckImage adjusts the local opacity, and that adjusted value is the one painted.
int32_t EngineImpl::DrawImage(BITMAPHANDLE* bm, const RectD* dest, const RectD* source, double opacity) {
  return Guard([&]() -> int32_t {
    ImagePart part;
    const int32_t checked = CheckImage(bm, dest, source, opacity, target_ ? &part : nullptr);
    // Nothing to draw counts as success, so 0 becomes 1 and error statuses pass through.
    if (checked != 1) return checked == 0 ? 1 : checked;
    const RectD src = part.source;
    const SourceRect r{part.x0, part.y0, part.x1, part.y1};
    const Affine device = DeviceTransform();
    if (!device.IsInvertible()) return 1;
    PathGeometry box;
    box.AddRectangle(*dest);
    RectD dev{};
    box.Bounds(device, dev);
    // Leaves a pixel of margin on each side for edges that fall between pixels: x 10 with width 20
    // becomes x 9 with width 22.
    dev = {dev.x - 1, dev.y - 1, dev.width + 2, dev.height + 2};
    cairo_surface_t* image = ConvertSource(*bm, r);
    if (!image) return VK_ERR_NO_MEMORY;
    const bool smooth = state_.smoothing == SmoothingOn;
    const int32_t rc = Render(dev, [&](cairo_t* cr, const Affine& base, int32_t, int32_t) {
      const cairo_matrix_t cm = CairoMatrix(base);
      cairo_set_matrix(cr, &cm);
      cairo_rectangle(cr, dest->x, dest->y, dest->width, dest->height);
      // The converted pixels can reach past the requested source by a fraction, and the padded
      // pattern has no edge at all, so the clip is what confines painting to dest.
      cairo_clip(cr);
      cairo_translate(cr, dest->x, dest->y);
      cairo_scale(cr, dest->width / src.width, dest->height / src.height);
      // This shift comes after the scale, so it is in source pixels. With src.x 2.5 and x0 2 it
      // moves the image by -0.5, which puts the requested edge exactly on dest->x.
      cairo_translate(cr, r.x0 - src.x, r.y0 - src.y);
      cairo_set_source_surface(cr, image, 0, 0);
      cairo_pattern_t* p = cairo_get_source(cr);
      // Repeats the border pixels outward so that smoothing at the edges does not blend with
      // transparency.
      cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(p, smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
      cairo_paint_with_alpha(cr, opacity);
    });
    cairo_surface_destroy(image);
    return rc;
  });
}

}  // namespace vkdrw
