// Bitmaps owned by a test, with pixel access in image coordinates.
#ifndef VKDRW_TESTBITMAP_H
#define VKDRW_TESTBITMAP_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "vkbitmap_handle.h"
#include "vkdrw.h"

// The handle points into the two vectors, so neither may be resized after construction, and the
// handle of a copy would still point at the pixels of the object it was copied from.
struct TestBitmap {
  BITMAPHANDLE h{};
  std::vector<uint8_t> bytes;
  std::vector<VK_RGBQUAD> palette;

  TestBitmap(int w, int hgt, int bpp, int view = VK_VIEW_TOPLEFT, int order = VK_ORDER_BGR, uint8_t fill = 255) {
    h.uStructSize = VK_BITMAPHANDLE_SIZE;
    h.Width = w;
    h.Height = hgt;
    h.BitsPerPixel = bpp;
    // Rows are padded to whole 32-bit words: 30 pixels of 24 bits are 720 bits, which round up to
    // 23 words, or 92 bytes, two of them padding.
    h.BytesPerLine = ((w * bpp + 31) / 32) * 4;
    bytes.assign(size_t(h.BytesPerLine) * hgt, fill);
    h.Data = bytes.data();
    h.DataSize = int64_t(bytes.size());
    h.ViewPerspective = view;
    h.Order = order;
    h.Flags = VK_BMF_ALLOCATED;
    h.XResolution = h.YResolution = 96;
    if (bpp <= 8) {
      palette.resize(256);
      const int n = 1 << bpp;
      for (int i = 0; i < 256; ++i) {
        // A grey ramp over the colours in use, with black after them: 1 bit gives 0 and 255, 4
        // bits give steps of 17. The default fill of 255 therefore reads as white at these depths
        // too.
        const uint8_t g = uint8_t(i < n ? i * 255 / (n - 1) : 0);
        palette[i] = {g, g, g, 0};
      }
      h.Palette = palette.data();
      h.ColorCount = n;
    }
  }
  // Takes y from the top of the image. A bottom-left bitmap stores its last row first, so with a
  // height of 30, y = 0 is stored row 29.
  uint8_t* Row(int y) {
    const int row = h.ViewPerspective == VK_VIEW_BOTTOMLEFT ? h.Height - 1 - y : y;
    return bytes.data() + size_t(row) * h.BytesPerLine;
  }
  // 0xRRGGBB of a pixel (palette looked up).
  uint32_t Rgb(int x, int y) {
    const uint8_t* r = Row(y);
    switch (h.BitsPerPixel) {
      case 1: {
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 7 - 2 = 5.
        const VK_RGBQUAD& q = palette[(r[x >> 3] >> (7 - (x & 7))) & 1];
        return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
      }
      case 8: {
        const VK_RGBQUAD& q = palette[r[x]];
        return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
      }
      default: {
        // Meant for pixels of three or four bytes; a fourth byte is not read.
        const uint8_t* p = r + x * (h.BitsPerPixel / 8);
        return h.Order == VK_ORDER_RGB ? uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]
                                       : uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      }
    }
  }
  // Writes colour bytes directly and never looks at the palette, so it is for 24 and 32 bits only.
  // A fourth byte keeps its value.
  void SetRgb(int x, int y, uint32_t rgb) {
    uint8_t* p = Row(y) + x * (h.BitsPerPixel / 8);
    if (h.Order == VK_ORDER_RGB) { p[0] = uint8_t(rgb >> 16); p[1] = uint8_t(rgb >> 8); p[2] = uint8_t(rgb); }
    else { p[2] = uint8_t(rgb >> 16); p[1] = uint8_t(rgb >> 8); p[0] = uint8_t(rgb); }
  }
  int Count(uint32_t rgb) {
    int n = 0;
    for (int y = 0; y < h.Height; ++y)
      for (int x = 0; x < h.Width; ++x) n += Rgb(x, y) == rgb;
    return n;
  }
  // Bounding box of pixels that differ from `background`; false if none.
  bool Ink(uint32_t background, int& x0, int& y0, int& x1, int& y1) {
    // The starting values lie outside any bitmap, so the first differing pixel sets all four. The
    // box includes both ends: a single pixel at (3, 4) gives 3, 4, 3, 4. Without one, x1 stays -1,
    // which is the test for the result.
    x0 = y0 = 1 << 30; x1 = y1 = -1;
    for (int y = 0; y < h.Height; ++y)
      for (int x = 0; x < h.Width; ++x)
        if (Rgb(x, y) != background) {
          x0 = std::min(x0, x); y0 = std::min(y0, y); x1 = std::max(x1, x); y1 = std::max(y1, y);
        }
    return x1 >= 0;
  }
};

// Engine, objects and automatic release.
struct EngineHolder {
  vkdrw::Engine* e = nullptr;
  std::vector<vkdrw::Disposable*> objects;
  // Without a bitmap the engine has no pixels to draw on, which is enough for measuring and for
  // building paths.
  explicit EngineHolder(BITMAPHANDLE* b) {
    if (b) V_Drw_FromBitmap(1, &e, b);
    else V_Drw_Create(1, &e);
  }
  ~EngineHolder() {
    // The objects are released through the engine, so this has to come before the engine is
    // destroyed.
    for (auto* o : objects) e->DisposeObject(o);
    V_Drw_Destroy(e);
  }
  // Whatever is registered here is released by the destructor, so a test must not dispose of it as
  // well.
  template <class T> T* Keep(T* o) { objects.push_back(o); return o; }
  vkdrw::Pen* Pen(uint32_t rgb, double width, int dash = 0) {
    // Alpha comes first in the colour: 0xFF8000 becomes 255, 255, 128, 0.
    vkdrw::Color c{255, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    vkdrw::Pen* p = nullptr;
    e->CreatePen(&p, &c, dash, width);
    return Keep(p);
  }
  vkdrw::SolidBrush* Brush(uint32_t rgb, uint8_t alpha = 255) {
    vkdrw::Color c{alpha, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    vkdrw::SolidBrush* b = nullptr;
    e->CreateSolidBrush(&b, &c);
    return Keep(b);
  }
  vkdrw::Font* Font(const char* family, double em, uint32_t style = 0) {
    vkdrw::Font* f = nullptr;
    e->CreateFont(&f, nullptr, family, style, em);
    // A font that could not be made is returned as null and not registered, so the caller can test
    // for it.
    return f ? Keep(f) : nullptr;
  }
  vkdrw::StringFormat* Format(int a, int l, int flags) {
    vkdrw::StringFormat* f = nullptr;
    e->CreateStringFormat(&f, a, l, flags);
    return Keep(f);
  }
  vkdrw::GraphicsPath* Path() {
    vkdrw::GraphicsPath* p = nullptr;
    e->CreatePath(&p);
    return Keep(p);
  }
};

#endif
