// Re-laying pixels: flips, quarter turns, view perspectives, trimming.
#include "BitmapGeometry.h"

#include <algorithm>
#include <vector>
#include "BitmapRegion.h"

using namespace vkimg;

namespace vkimg {

namespace {

constexpr int64_t kTile = 64;

// Copies with a fixed pixel size so the compiler moves whole pixels.
template <int N>
void RelayoutBytes(const BITMAPHANDLE& src, BITMAPHANDLE& dst, const PixelMap& m) {
  const int64_t W = dst.Width, H = dst.Height;
  const int64_t srcStride = src.BytesPerLine;
  // Source byte offset of dst pixel (c', r') = base + c' * stepC + r' * stepR.
  const int64_t stepC = m.cc * N + m.rc * srcStride;
  const int64_t stepR = m.cr * N + m.rr * srcStride;
  const int64_t base = m.c0 * N + m.r0 * srcStride;
  for (int64_t ty = 0; ty < H; ty += kTile) {
    const int64_t yEnd = std::min(H, ty + kTile);
    for (int64_t tx = 0; tx < W; tx += kTile) {
      const int64_t xEnd = std::min(W, tx + kTile);
      for (int64_t y = ty; y < yEnd; ++y) {
        uint8_t* out = dst.Data + y * dst.BytesPerLine + tx * N;
        const uint8_t* in = src.Data + base + y * stepR + tx * stepC;
        for (int64_t x = tx; x < xEnd; ++x, out += N, in += stepC) std::memcpy(out, in, N);
      }
    }
  }
}

void RelayoutBits(const BITMAPHANDLE& src, BITMAPHANDLE& dst, const PixelMap& m) {
  const int bpp = src.BitsPerPixel;
  for (int64_t y = 0; y < dst.Height; ++y) {
    uint8_t* out = RowPtr(dst, y);
    int64_t c = m.c0 + y * m.cr, r = m.r0 + y * m.rr;
    for (int64_t x = 0; x < dst.Width; ++x, c += m.cc, r += m.rc) PutRaw(out, bpp, x, GetRaw(RowPtr(src, r), bpp, c));
  }
}

}  // namespace

void Relayout(const BITMAPHANDLE& src, BITMAPHANDLE& dst, const PixelMap& m) {
  if (m.cc == 1 && m.rc == 0) {  // rows keep their direction: whole runs
    for (int64_t y = 0; y < dst.Height; ++y)
      CopyPixels(RowPtr(src, m.r0 + y * m.rr), m.c0 + y * m.cr, RowPtr(dst, y), 0, dst.Width, src.BitsPerPixel);
    return;
  }
  switch (src.BitsPerPixel) {
    case 8: RelayoutBytes<1>(src, dst, m); break;
    case 16: RelayoutBytes<2>(src, dst, m); break;
    case 24: RelayoutBytes<3>(src, dst, m); break;
    case 32: RelayoutBytes<4>(src, dst, m); break;
    case 48: RelayoutBytes<6>(src, dst, m); break;
    case 64: RelayoutBytes<8>(src, dst, m); break;
    default: RelayoutBits(src, dst, m); break;
  }
}

PixelMap PixelMap::From(const std::function<void(int64_t, int64_t, int64_t&, int64_t&)>& f) {
  PixelMap m;
  int64_t c1, r1, c2, r2;
  f(0, 0, m.c0, m.r0);
  f(1, 0, c1, r1);
  f(0, 1, c2, r2);
  m.cc = c1 - m.c0;
  m.rc = r1 - m.r0;
  m.cr = c2 - m.c0;
  m.rr = r2 - m.r0;
  return m;
}

void DisplaySize(const BITMAPHANDLE& b, int64_t& dw, int64_t& dh) {
  const bool side = b.ViewPerspective >= 5 && b.ViewPerspective <= 8;
  dw = side ? b.Height : b.Width;
  dh = side ? b.Width : b.Height;
}

void DisplayToStored(int view, int64_t dw, int64_t dh, int64_t X, int64_t Y, int64_t& c, int64_t& r) {
  switch (view) {
    case 2: c = dw - 1 - X; r = Y; break;
    case 3: c = dw - 1 - X; r = dh - 1 - Y; break;
    case 4: c = X; r = dh - 1 - Y; break;
    case 5: c = Y; r = X; break;
    case 6: c = Y; r = dw - 1 - X; break;
    case 7: c = dh - 1 - Y; r = dw - 1 - X; break;
    case 8: c = dh - 1 - Y; r = X; break;
    default: c = X; r = Y; break;
  }
}

void StoredToDisplay(int view, int64_t dw, int64_t dh, int64_t c, int64_t r, int64_t& X, int64_t& Y) {
  switch (view) {
    case 2: X = dw - 1 - c; Y = r; break;
    case 3: X = dw - 1 - c; Y = dh - 1 - r; break;
    case 4: X = c; Y = dh - 1 - r; break;
    case 5: X = r; Y = c; break;
    case 6: X = dw - 1 - r; Y = c; break;
    case 7: X = dw - 1 - r; Y = dh - 1 - c; break;
    case 8: X = r; Y = dh - 1 - c; break;
    default: X = c; Y = r; break;
  }
}

int RelayoutInto(BITMAPHANDLE* bitmap, int32_t width, int32_t height, int32_t view, const PixelMap& m,
                 bool swapResolution) {
  ScopedBitmap scoped;
  BITMAPHANDLE& tmp = scoped.h;
  int status = CreateLike(&tmp, *bitmap, width, height, bitmap->BitsPerPixel);
  if (status != VK_SUCCESS) return status;
  tmp.ViewPerspective = view;
  tmp.ColorCount = bitmap->ColorCount;
  Relayout(*bitmap, tmp, m);
  const int32_t xres = bitmap->XResolution, yres = bitmap->YResolution;
  ReplaceBitmap(bitmap, &tmp);
  bitmap->XResolution = swapResolution ? yres : xres;
  bitmap->YResolution = swapResolution ? xres : yres;
  return VK_SUCCESS;
}

int QuarterTurn(BITMAPHANDLE* bitmap, int quarters) {
  int64_t dw, dh;
  DisplaySize(*bitmap, dw, dh);
  const int view = bitmap->ViewPerspective;
  const bool swap = quarters % 2 != 0;
  const int64_t nw = swap ? dh : dw, nh = swap ? dw : dh;
  const PixelMap m = PixelMap::From([&](int64_t c, int64_t r, int64_t& sc, int64_t& sr) {
    // New stored = new display (view 1); back to the old display, then storage.
    int64_t X, Y;
    switch (quarters) {
      case 1: X = r; Y = dh - 1 - c; break;
      case 2: X = dw - 1 - c; Y = dh - 1 - r; break;
      default: X = dw - 1 - r; Y = c; break;
    }
    DisplayToStored(view, dw, dh, X, Y, sc, sr);
  });
  return RelayoutInto(bitmap, static_cast<int32_t>(nw), static_cast<int32_t>(nh), VK_VIEW_TOPLEFT, m, swap);
}

}  // namespace vkimg

namespace {

void ReverseRow(uint8_t* row, int bpp, int64_t width, std::vector<uint8_t>& scratch) {
  if (bpp >= 8) {
    const int n = bpp / 8;
    uint8_t tmp[8];
    for (int64_t l = 0, r = width - 1; l < r; ++l, --r) {
      std::memcpy(tmp, row + l * n, n);
      std::memcpy(row + l * n, row + r * n, n);
      std::memcpy(row + r * n, tmp, n);
    }
    return;
  }
  const size_t bytes = static_cast<size_t>((width * bpp + 7) / 8);
  scratch.assign(row, row + bytes);
  for (int64_t x = 0; x < width; ++x) PutRaw(row, bpp, x, GetRaw(scratch.data(), bpp, width - 1 - x));
}

int MirrorRows(BITMAPHANDLE* b) {
  std::vector<uint8_t> tmp(static_cast<size_t>(b->BytesPerLine));
  for (int64_t top = 0, bottom = b->Height - 1; top < bottom; ++top, --bottom) {
    std::memcpy(tmp.data(), RowPtr(*b, top), tmp.size());
    std::memcpy(RowPtr(*b, top), RowPtr(*b, bottom), tmp.size());
    std::memcpy(RowPtr(*b, bottom), tmp.data(), tmp.size());
  }
  return VK_SUCCESS;
}

int MirrorColumns(BITMAPHANDLE* b) {
  std::vector<uint8_t> scratch;
  for (int64_t y = 0; y < b->Height; ++y) ReverseRow(RowPtr(*b, y), b->BitsPerPixel, b->Width, scratch);
  return VK_SUCCESS;
}

bool Sideways(const BITMAPHANDLE& b) { return b.ViewPerspective >= 5 && b.ViewPerspective <= 8; }

}  // namespace

VK_API(int) V_FlipBitmap(pBITMAPHANDLE bitmap) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  return Guard([&] { return Sideways(*bitmap) ? MirrorColumns(bitmap) : MirrorRows(bitmap); });
}

VK_API(int) V_ReverseBitmap(pBITMAPHANDLE bitmap) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  return Guard([&] { return Sideways(*bitmap) ? MirrorRows(bitmap) : MirrorColumns(bitmap); });
}

VK_API(int) V_ChangeBitmapViewPerspective(pBITMAPHANDLE dst, pBITMAPHANDLE src, uint32_t structSize, int32_t view) {
  if (structSize != VK_BITMAPHANDLE_SIZE || view < 1 || view > 8) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPixels(src);
  if (status != VK_SUCCESS) return status;
  const bool inPlace = !dst || dst == src;
  return Guard([&] {
    int64_t dw, dh;
    DisplaySize(*src, dw, dh);
    const bool side = view >= 5;
    const int64_t nw = side ? dh : dw, nh = side ? dw : dh;
    const int oldView = src->ViewPerspective;
    const PixelMap m = PixelMap::From([&](int64_t c, int64_t r, int64_t& sc, int64_t& sr) {
      int64_t X, Y;
      StoredToDisplay(view, dw, dh, c, r, X, Y);
      DisplayToStored(oldView, dw, dh, X, Y, sc, sr);
    });
    if (inPlace) {
      if (view == oldView) return static_cast<int>(VK_SUCCESS);
      DeleteBitmapRegion(src);
      if (m.cr == 0 && m.rc == 0) {  // only mirrors: no new storage needed
        if (m.rr < 0) MirrorRows(src);
        if (m.cc < 0) MirrorColumns(src);
        src->ViewPerspective = view;
        return static_cast<int>(VK_SUCCESS);
      }
      return RelayoutInto(src, static_cast<int32_t>(nw), static_cast<int32_t>(nh), view, m, false);
    }
    ScopedBitmap scoped;
    BITMAPHANDLE& tmp = scoped.h;
    int s = CreateLike(&tmp, *src, static_cast<int32_t>(nw), static_cast<int32_t>(nh), src->BitsPerPixel);
    if (s != VK_SUCCESS) return s;
    tmp.ViewPerspective = view;
    tmp.ColorCount = src->ColorCount;
    Relayout(*src, tmp, m);
    scoped.MoveTo(dst);
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_TrimBitmap(pBITMAPHANDLE bitmap, int32_t left, int32_t top, int32_t width, int32_t height) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!ClipRect(left, top, width, height, bitmap->Width, bitmap->Height)) return VK_ERR_BAD_POSITION;
  return Guard([&] {
    const PixelMap m{left, 1, 0, top, 0, 1};
    DeleteBitmapRegion(bitmap);
    return RelayoutInto(bitmap, width, height, bitmap->ViewPerspective, m, false);
  });
}
