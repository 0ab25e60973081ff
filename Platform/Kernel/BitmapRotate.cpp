// Turning a bitmap by any angle.
#include <cmath>
#include <type_traits>
#include <vector>
#include "BitmapGeometry.h"
#include "BitmapPixels.h"
#include "BitmapRegion.h"

using namespace vkimg;

namespace {

// Turns a bitmap in place by an angle in hundredths of a degree, clockwise for positive values.
// The entry point at the bottom reduces the angle and hands whole quarter turns to a separate
// routine. Other angles draw into a temporary bitmap of the same depth, which replaces the
// caller's bitmap once it is complete. Drawing runs backwards: each destination pixel looks up its
// place in the source through one shared map, so the result has no holes. Places outside the
// source take the fill colour.
constexpr double kPi = 3.14159265358979323846;

// Where a destination pixel centre falls in the source: s = origin + x * stepX
// + y * stepY (pixel units, centres at .5).
struct InverseMap {
  double ox, oy, xx, xy, yx, yy;
  InverseMap(double degrees, int64_t w, int64_t h, int64_t nw, int64_t nh) {
    const double t = degrees * kPi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    // Clockwise on a y-down page: forward (x, y) -> (x c - y s, x s + y c).
    xx = c; xy = -s;   // d(source)/d(dest x)
    yx = s; yy = c;    // d(source)/d(dest y)
    const double dx = 0.5 - nw / 2.0, dy = 0.5 - nh / 2.0;
    // Both bitmaps are aligned at their middles, and ox, oy is where the centre of destination
    // pixel (0, 0) lands. Turning 10 x 10 by 45 degrees into 15 x 15 gives dx = dy = -7, so ox is
    // about -4.9 and oy is 5: left of the source, hence fill.
    ox = dx * xx + dy * yx + w / 2.0;
    oy = dx * xy + dy * yy + h / 2.0;
  }
};

void RotateNearest(const BITMAPHANDLE& src, BITMAPHANDLE& dst, const InverseMap& m, uint64_t fillRaw) {
  const int bpp = src.BitsPerPixel;
  const double w = src.Width, h = src.Height;
  for (int64_t y = 0; y < dst.Height; ++y) {
    uint8_t* out = RowPtr(dst, y);
    // Restarting from the map on each row keeps the rounding error of the repeated additions from
    // building up beyond one row.
    double sx = m.ox + y * m.yx, sy = m.oy + y * m.yy;
    for (int64_t x = 0; x < dst.Width; ++x, sx += m.xx, sy += m.xy) {
      // The test must come before the casts, which truncate towards zero and would turn -0.5 into
      // column 0.
      if (sx >= 0 && sy >= 0 && sx < w && sy < h) {
        PutRaw(out, bpp, x, GetRaw(RowPtr(src, static_cast<int64_t>(sy)), bpp, static_cast<int64_t>(sx)));
      } else {
        PutRaw(out, bpp, x, fillRaw);
      }
    }
  }
}

// Bilinear on stored channels: N channels of type T, weights in 1/256.
template <class T, int N>
void RotateBilinear(const BITMAPHANDLE& src, BITMAPHANDLE& dst, const InverseMap& m, const T* fill) {
  using Acc = typename std::conditional<sizeof(T) == 1, uint32_t, uint64_t>::type;
  const int64_t w = src.Width, h = src.Height;
  for (int64_t y = 0; y < dst.Height; ++y) {
    T* out = reinterpret_cast<T*>(RowPtr(dst, y));
    // Taking off the half pixel makes floor() give the left and upper of the four neighbouring
    // pixel centres.
    double sx = m.ox + y * m.yx - 0.5, sy = m.oy + y * m.yy - 0.5;
    for (int64_t x = 0; x < dst.Width; ++x, sx += m.xx, sy += m.xy, out += N) {
      const double fx = std::floor(sx), fy = std::floor(sy);
      // Index -1 is let through because its right or lower neighbour can still be inside; the
      // outer edge thus blends into the fill.
      if (fx < -1 || fy < -1 || fx >= static_cast<double>(w) || fy >= static_cast<double>(h)) {
        for (int k = 0; k < N; ++k) out[k] = fill[k];
        continue;
      }
      const int64_t x0 = static_cast<int64_t>(fx), y0 = static_cast<int64_t>(fy);
      // A fraction of 0.25 gives ax = 64, so the columns weigh 192 and 64. Rounding can reach 256,
      // and the four products still sum to 65536, which the final shift by 16 divides out.
      const Acc ax = static_cast<Acc>((sx - fx) * 256 + 0.5), ay = static_cast<Acc>((sy - fy) * 256 + 0.5);
      const Acc wts[4] = {(256 - ax) * (256 - ay), ax * (256 - ay), (256 - ax) * ay, ax * ay};
      const T* px[4];
      for (int j = 0; j < 2; ++j) {
        const int64_t yy = y0 + j;
        const T* row = (yy >= 0 && yy < h) ? reinterpret_cast<const T*>(RowPtr(src, yy)) : nullptr;
        for (int i = 0; i < 2; ++i) {
          const int64_t xx = x0 + i;
          px[j * 2 + i] = (row && xx >= 0 && xx < w) ? row + xx * N : fill;
        }
      }
      for (int k = 0; k < N; ++k) {
        const Acc v = wts[0] * px[0][k] + wts[1] * px[1][k] + wts[2] * px[2][k] + wts[3] * px[3][k];
        out[k] = static_cast<T>((v + 32768) >> 16);
      }
    }
  }
}

template <class T>
void RotateBilinear(const BITMAPHANDLE& src, BITMAPHANDLE& dst, const InverseMap& m, const T* fill, int n) {
  switch (n) {
    case 1: RotateBilinear<T, 1>(src, dst, m, fill); break;
    case 3: RotateBilinear<T, 3>(src, dst, m, fill); break;
    default: RotateBilinear<T, 4>(src, dst, m, fill); break;
  }
}

// Channel layout of depths that interpolate directly on stored values.
bool Interpolable(const BITMAPHANDLE& b, int& channels, bool& wide) {
  const int bpp = b.BitsPerPixel;
  wide = bpp == 48 || bpp == 64 || (bpp == 16 && (b.Flags & VK_BMF_GRAY16));
  if (bpp == 8) {
    channels = 1;
    return IsGrayRamp(b.Palette, 256);
  }
  if (bpp == 24 || bpp == 32) { channels = bpp / 8; return true; }
  if (wide) { channels = bpp == 16 ? 1 : bpp / 16; return true; }
  return false;
}

int RotateAny(BITMAPHANDLE* b, int32_t hundredths, bool resize, bool resample, uint32_t fill) {
  const double degrees = hundredths / 100.0;
  const double t = degrees * kPi / 180.0;
  const double c = std::fabs(std::cos(t)), s = std::fabs(std::sin(t));
  int64_t nw = b->Width, nh = b->Height;
  if (resize) {
    // Bounding box of the turned page: 200 x 100 at 30 degrees needs 224 x 187. The small
    // deduction stops a rounding error just above a whole number from adding an empty row or
    // column.
    nw = static_cast<int64_t>(std::ceil(b->Width * c + b->Height * s - 1e-6));
    nh = static_cast<int64_t>(std::ceil(b->Width * s + b->Height * c - 1e-6));
    nw = std::max<int64_t>(nw, 1);
    nh = std::max<int64_t>(nh, 1);
    if (nw > INT32_MAX || nh > INT32_MAX) return VK_ERR_INVALID_PARAMETER;
  }
  ScopedBitmap scoped;
  BITMAPHANDLE& tmp = scoped.h;
  int status = CreateLike(&tmp, *b, static_cast<int32_t>(nw), static_cast<int32_t>(nh), b->BitsPerPixel, false);
  if (status != VK_SUCCESS) return status;
  tmp.ColorCount = b->ColorCount;
  const InverseMap m(degrees, b->Width, b->Height, nw, nh);
  const PixelFormat f = FormatOf(*b);
  const uint64_t fillRaw = RawFromColor(f, nullptr, fill, 255);
  int channels = 0;
  bool wide = false;
  if (resample && Interpolable(*b, channels, wide)) {
    if (wide) {
      uint16_t fillChannels[4];
      // The raw fill value already has the pixel's stored layout, so its leading words serve as
      // the fill's channels.
      std::memcpy(fillChannels, &fillRaw, sizeof(fillChannels));
      RotateBilinear<uint16_t>(*b, tmp, m, fillChannels, channels);
    } else {
      uint8_t fillChannels[8];
      std::memcpy(fillChannels, &fillRaw, sizeof(fillChannels));
      RotateBilinear<uint8_t>(*b, tmp, m, fillChannels, channels);
    }
  } else {
    RotateNearest(*b, tmp, m, fillRaw);
  }
  ReplaceBitmap(b, &tmp);
  return VK_SUCCESS;
}

}  // namespace

VK_API(int) V_RotateBitmap(pBITMAPHANDLE bitmap, int32_t angle, uint32_t flags, uint32_t fill) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  return Guard([&] {
    // Taking the remainder twice brings negative angles into 0 to 35999: -9000 becomes 27000,
    // three quarter turns.
    const int32_t a = ((angle % 36000) + 36000) % 36000;
    if (a == 0) return static_cast<int>(VK_SUCCESS);
    if (a % 9000 == 0) {
      DeleteBitmapRegion(bitmap);
      return QuarterTurn(bitmap, a / 9000);
    }
    // The inverse map assumes y grows downwards from the top left, so other orientations are
    // converted first.
    if (bitmap->ViewPerspective != VK_VIEW_TOPLEFT) {
      const int s = V_ChangeBitmapViewPerspective(bitmap, bitmap, VK_BITMAPHANDLE_SIZE, VK_VIEW_TOPLEFT);
      if (s != VK_SUCCESS) return s;
    }
    // The region's spans describe the unturned pixels and would not match the result.
    DeleteBitmapRegion(bitmap);
    return RotateAny(bitmap, a, (flags & VK_ROTATE_RESIZE) != 0, (flags & VK_ROTATE_RESAMPLE) != 0, fill);
  });
}
