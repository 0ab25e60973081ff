// Bitmaps of raster objects and bitmap brushes: depth normalisation, grey
// ramps for two-colour bitmaps, and painting into a device rectangle with
// the view's rotation about Z.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Render.h"
#include "VecInternal.h"
#include "vkbitmap.h"
#include "vkmatrix.h"

// Converts bitmaps to depths the painter can work with and draws them, scaled and turned about Z,
// into a device rectangle. Painting works on a private copy, which is made transparent,
// recoloured, rotated and resized in that order before the renderer gets it. Small transparent
// glyph bitmaps take a shorter path that scales them directly to 32 bits with alpha. Each step
// runs only if the one before succeeded, and the copy is freed on return.
int VecBitmapNormaliseDepth(BITMAPHANDLE* bm) {
  return V_ColorResBitmap(bm, nullptr, sizeof(BITMAPHANDLE), bm->BitsPerPixel <= 8 ? 8 : 24, 0x10002, nullptr,
                          nullptr, 0);
}

// Replaces the palette of an 8-bit bitmap with an even blend from first at index 0 to second at
// index 255. The division truncates: from 200 to 100, index 128 gives 200 - 50 = 150.
int VecBitmapToGreyRamp(BITMAPHANDLE* bm, VK_RGBQUAD first, VK_RGBQUAD second) {
  if (bm->BitsPerPixel != 8) return VK_ERR_UNSUPPORTED_DEPTH;
  VK_RGBQUAD ramp[256];
  for (int k = 0; k < 256; k++) {
    ramp[k].rgbBlue = static_cast<uint8_t>(first.rgbBlue + (second.rgbBlue - first.rgbBlue) * k / 255);
    ramp[k].rgbGreen = static_cast<uint8_t>(first.rgbGreen + (second.rgbGreen - first.rgbGreen) * k / 255);
    ramp[k].rgbRed = static_cast<uint8_t>(first.rgbRed + (second.rgbRed - first.rgbRed) * k / 255);
    ramp[k].rgbReserved = 0;
  }
  return V_PutBitmapColors(bm, 0, 256, ramp);
}

// Gives a two-colour bitmap 256 levels, so that resampling has shades to blend with. The palette
// is set to black and white first, so the grey conversion puts the two colours at the ends of the
// scale, and the ramp then brings the saved colours back. Other bitmaps are left unchanged and
// count as success.
int VecBitmapGreyFromMono(BITMAPHANDLE* bm) {
  if (bm->BitsPerPixel != 1 || !bm->Palette) return VK_SUCCESS;
  VK_RGBQUAD first = bm->Palette[0], second = bm->Palette[1];
  VK_RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  int r = V_PutBitmapColors(bm, 0, 2, bw);
  if (r == VK_SUCCESS) r = V_GrayScaleBitmap(bm, 8);
  if (r == VK_SUCCESS) r = VecBitmapToGreyRamp(bm, first, second);
  return r;
}

namespace {

// Owns the working copy on every path.
struct BitmapCopy {
  BITMAPHANDLE h{};
  // Set only after the copy has succeeded, so the destructor does not free a handle that was never
  // filled.
  bool live = false;
  ~BitmapCopy() {
    if (live) V_FreeBitmap(&h);
  }
};

// An existing region takes precedence over the transparent colour. Without one, the region becomes
// everything except that colour. The alpha channel is then filled with white, and the temporary
// alpha bitmap is freed whether or not that worked.
int PrepareTransparency(BITMAPHANDLE* bm) {
  if (!bm->Region && (bm->Flags & VK_BMF_TRANSPARENT)) {
    int r = V_SetBitmapRgnColor(bm, static_cast<uint32_t>(bm->TransparentColor), VK_RGNM_SETNOT);
    if (r != VK_SUCCESS) return r;
  }
  BITMAPHANDLE alpha{};
  int r = V_GetBitmapAlpha(bm, &alpha, sizeof(alpha));
  if (r != VK_SUCCESS) return r;
  r = V_FillBitmap(&alpha, 0xFFFFFF);
  if (r == VK_SUCCESS) r = V_SetBitmapAlpha(bm, &alpha);
  V_FreeBitmap(&alpha);
  return r;
}

// Turns the copy by z degrees and makes the corners outside the turned
// rectangle transparent.
int Rotate(BITMAPHANDLE* bm, double z) {
  // The old size is saved because the rotation resizes the bitmap. The angle is passed in
  // hundredths of a degree, so z = 30 becomes -3000.
  const int32_t w = bm->Width, h = bm->Height;
  int r = V_RotateBitmap(bm, static_cast<int32_t>(-100 * z), VK_ROTATE_RESIZE, 0xFFFFFF);
  if (r != VK_SUCCESS) return r;
  VK_MATRIX m;
  V_Matrix_Identity(&m);
  // The image turned counter-clockwise on a y-down device.
  V_Matrix_RotateAt(&m, -z, w / 2.0, h / 2.0);
  // Moves the turned outline into the resized bitmap by half the change in size. A 100 by 50 image
  // turned by 90 degrees becomes 50 by 100, so the shift is -25 and 25, and the centre goes from
  // (50, 25) to (25, 50).
  V_Matrix_Translate(&m, (bm->Width - w) / 2.0, (bm->Height - h) / 2.0);
  VK_POINTD corners[4] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
  V_Matrix_TransformPoints(&m, corners, 4);
  VK_POINT pts[4];
  for (int i = 0; i < 4; i++) pts[i] = {static_cast<int32_t>(corners[i].x), static_cast<int32_t>(corners[i].y)};
  r = V_SetBitmapRgnPolygon(bm, pts, 4, VK_RGNM_SETNOT);
  if (r == VK_SUCCESS) r = V_SetBitmapAlphaValues(bm, 0);
  return r;
}

// A glyph's two-colour bitmap whose clear pixels are see-through, shrunk
// by more than half each way: each device pixel takes the
// set colour with the ink of its box of source pixels, raised as a font
// rasteriser would so that a stroke a device pixel wide stays dark where an
// average would leave it light grey. 32 bits with alpha; 1: not such a case.
int ShrinkTransparentMono(BITMAPHANDLE* bm, int32_t w, int32_t h) {
  const int32_t sw = bm->Width, sh = bm->Height;
  if (bm->BitsPerPixel != 1 || !bm->Palette || !bm->Data || bm->Region || !(bm->Flags & VK_BMF_TRANSPARENT) ||
      w <= 0 || h <= 0 || int64_t(w) * 2 >= sw || int64_t(h) * 2 >= sh)
    return 1;
  const uint32_t clear = static_cast<uint32_t>(bm->TransparentColor);
  if ((clear & 0xFF000000u) != 0x01000000u || (clear & 0xFFFF) > 1) return 1;  // palette index 0 or 1
  const int inkIndex = (clear & 0xFFFF) == 0 ? 1 : 0;
  const VK_RGBQUAD ink = bm->Palette[inkIndex];
  BITMAPHANDLE out{};
  int r = V_CreateBitmap(&out, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, w, h, 32, VK_ORDER_BGR, nullptr,
                         VK_VIEW_TOPLEFT, nullptr, 0);
  if (r != VK_SUCCESS) return r;
  std::vector<int32_t> columns(static_cast<size_t>(w) + 1);
  // Box edges are rounded down, and neighbouring boxes share an edge, so no source column is lost
  // or counted twice: 10 columns shrunk to 4 give the edges 0, 2, 5, 7 and 10.
  for (int32_t x = 0; x <= w; ++x) columns[size_t(x)] = static_cast<int32_t>(int64_t(x) * sw / w);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t y0 = static_cast<int32_t>(int64_t(y) * sh / h), y1 = static_cast<int32_t>(int64_t(y + 1) * sh / h);
    uint8_t* dst = out.Data + int64_t(y) * out.BytesPerLine;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t x0 = columns[size_t(x)], x1 = columns[size_t(x) + 1];
      int32_t set = 0;
      for (int32_t sy = y0; sy < y1; ++sy) {
        // Bottom-left bitmaps store their last row first.
        const int32_t row = bm->ViewPerspective == VK_VIEW_BOTTOMLEFT ? sh - 1 - sy : sy;
        const uint8_t* bits = bm->Data + int64_t(row) * bm->BytesPerLine;
        // The leftmost pixel is the highest bit of a byte: column 10 is bit 5 of byte 1.
        for (int32_t sx = x0; sx < x1; ++sx) set += ((bits[sx >> 3] >> (7 - (sx & 7))) & 1) == inkIndex;
      }
      const int32_t area = std::max(1, (y1 - y0) * (x1 - x0));
      // Twice the covered share, so a box half covered is fully inked.
      const int32_t alpha = std::min(255, (2 * 255 * set + area / 2) / area);
      uint8_t* p = dst + int64_t(x) * 4;
      // The ink colour is written even where alpha is 0, so only alpha varies across the result.
      p[0] = ink.rgbBlue, p[1] = ink.rgbGreen, p[2] = ink.rgbRed, p[3] = static_cast<uint8_t>(alpha);
    }
  }
  // The source bits are needed until the loop ends. From here the caller's handle owns the new
  // bitmap.
  V_FreeBitmap(bm);
  *bm = out;
  return VK_SUCCESS;
}

}  // namespace

int VecPaintBitmap(Render* renderer, const BITMAPHANDLE* bitmap, const VecTransformContext* ctx,
                   const VecCamera* camera, uint32_t flags, const VecRect* device) {
  VecRect rc = *device;
  // An empty width or height is widened to one pixel, so a tiny object still leaves a mark.
  if (rc.right == rc.left) rc.right = rc.left + 1;
  if (rc.bottom == rc.top) rc.bottom = rc.top + 1;
  // Only a turn about Z can be painted here; other views are refused before any copy is made.
  if (VecCameraIsTurned(camera) || VecRotationIsOblique(ctx, 0)) return VK_ERR_NOT_AVAILABLE;
  BitmapCopy copy;
  int r = V_CopyBitmap(&copy.h, bitmap, sizeof(BITMAPHANDLE), 0);
  if (r != VK_SUCCESS) return r;
  copy.live = true;
  BITMAPHANDLE* bm = &copy.h;
  const double z = ctx->rotation.z;
  const int32_t w = rc.right - rc.left, h = rc.bottom - rc.top;
  // 1 stands for not handled and leads into the general path; another value is the final status of
  // the shrinking.
  int shrunk = 1;
  if ((flags & 0x20) && (flags & VEC_OBJ_RASTER_GLYPH) && z == 0) shrunk = ShrinkTransparentMono(bm, w, h);
  if (shrunk != 1) {
    r = shrunk;
  } else if ((flags & 0x20) && bm->BitsPerPixel != 32) {
    r = PrepareTransparency(bm);
  } else {
    // A turn that is not a multiple of 90 degrees leaves empty corners, and hiding them takes the
    // alpha channel of a 32-bit bitmap.
    if (z != 0 && std::fmod(z, 90) != 0 && bm->BitsPerPixel != 32)
      r = V_ColorResBitmap(bm, nullptr, sizeof(BITMAPHANDLE), 32, 0, nullptr, nullptr, 0);
    if (r == VK_SUCCESS && (w != bm->Width || h != bm->Height || z != 0) && bm->BitsPerPixel == 1)
      r = VecBitmapGreyFromMono(bm);
  }
  // The turn comes before the resize, so the rectangle has to span the turned image and not the
  // upright one.
  if (r == VK_SUCCESS && z != 0) r = Rotate(bm, z);
  if (r == VK_SUCCESS && (bm->Width != w || bm->Height != h)) r = V_SizeBitmap(bm, w, h, VK_SIZE_RESAMPLE);
  if (r != VK_SUCCESS) return r;
  VecRect src{0, 0, bm->Width, bm->Height};
  renderer->DrawBitmap(bm, &src, &rc);
  return VK_SUCCESS;
}

// Paints into the bounding box of the points. Slots are read without a test for removed ones, so
// the array should hold none. With no points, the starting box is widened by VecPaintBitmap to a
// single pixel at the origin.
int VecPaintBitmapInPoints(Render* renderer, const BITMAPHANDLE* bitmap, const VecTransformContext* ctx,
                           const VecCamera* camera, uint32_t flags, const VecArray* points) {
  VecRect rc{0, 0, 1, 0};
  for (int32_t i = 0; i < points->nSlotsInUse; i++) {
    auto* p = static_cast<const VecDevicePoint*>(V_VecArrayGet(points, i));
    if (i == 0) {
      rc = {p->x, p->y, p->x, p->y};
      continue;
    }
    rc.left = std::min(rc.left, p->x);
    rc.top = std::min(rc.top, p->y);
    rc.right = std::max(rc.right, p->x);
    rc.bottom = std::max(rc.bottom, p->y);
  }
  return VecPaintBitmap(renderer, bitmap, ctx, camera, flags, &rc);
}
