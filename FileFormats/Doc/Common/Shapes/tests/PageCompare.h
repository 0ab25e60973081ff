// Pages compared with another renderer's: RGB pages read from a PPM or
// loaded through the file host, ink boxes and a blurred SSIM.
#ifndef VK_DOC_SHAPES_TESTS_PAGE_COMPARE_H
#define VK_DOC_SHAPES_TESTS_PAGE_COMPARE_H

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BlurredSsim.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace page_compare {

struct Rgb {
  std::string name;
  int r, g, b;
};

struct Page {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool Near(int x, int y, const Rgb& c) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b) < 100;
  }
};

inline Page ReadPpm(const std::string& path) {
  Page page;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> page.width >> page.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || page.width <= 0 || page.height <= 0) return Page{};
  page.rgb.resize(static_cast<size_t>(page.width) * page.height * 3);
  in.read(reinterpret_cast<char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
  return page;
}

// Page `number` through the file host at `dpi`, as RGB.
inline int LoadHostPage(VkFileHostDocument* document, int32_t number, int dpi, Page* out) {
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.Unit = 1;
  settings.XResolution = settings.YResolution = dpi;
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = number;
  request.BitsPerPixel = 24;
  request.Settings = settings;
  BITMAPHANDLE bitmap{};
  const int status = V_FileHostLoadPage(document, &request, &bitmap);
  if (status == VK_SUCCESS) {
    std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
    out->width = bitmap.Width;
    out->height = bitmap.Height;
    out->rgb.assign(static_cast<size_t>(out->width) * out->height * 3, 0);
    for (int32_t y = 0; y < bitmap.Height; ++y) {
      V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
      for (int32_t x = 0; x < bitmap.Width; ++x)
        for (int k = 0; k < 3; ++k) out->rgb[(static_cast<size_t>(y) * out->width + x) * 3 + k] = row[3 * x + 2 - k];
    }
  }
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  return status;
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Found() const { return right >= left && bottom >= top; }
  int Distance(const Box& o) const {
    return std::max(std::max(std::abs(left - o.left), std::abs(top - o.top)),
                    std::max(std::abs(right - o.right), std::abs(bottom - o.bottom)));
  }
  std::string Text() const {
    std::ostringstream s;
    s << "(" << left << ", " << top << ")-(" << right << ", " << bottom << ")";
    return s.str();
  }
};

// The box of the pixels near a colour, where a 3x3 square of them holds
// (text edges of a near colour do not count).
inline Box ColourBox(const Page& page, const Rgb& c) {
  Box b;
  for (int y = 1; y + 1 < page.height; ++y)
    for (int x = 1; x + 1 < page.width; ++x) {
      bool all = true;
      for (int dy = -1; dy <= 1 && all; ++dy)
        for (int dx = -1; dx <= 1 && all; ++dx) all = page.Near(x + dx, y + dy, c);
      if (!all) continue;
      b.left = std::min(b.left, x - 1);
      b.right = std::max(b.right, x + 1);
      b.top = std::min(b.top, y - 1);
      b.bottom = std::max(b.bottom, y + 1);
    }
  return b;
}

// Mean SSIM of 8x8 windows of the grey levels after a 3x3 box blur, over
// the box [x0, x1) x [y0, y1) of both pages.
inline double BlurredSsim(const Page& a, const Page& b, int x0, int y0, int x1, int y1) {
  const int w = x1 - x0, h = y1 - y0;
  if (w < 10 || h < 10) return 0;
  auto grey = [&](const Page& p) {
    std::vector<double> g(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double sum = 0;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int px = x0 + x + dx, py = y0 + y + dy;
            if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
            const uint8_t* q = &p.rgb[(static_cast<size_t>(py) * p.width + px) * 3];
            sum += 0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2];
            ++n;
          }
        g[static_cast<size_t>(y) * w + x] = sum / n;
      }
    return g;
  };
  return MeanWindowSsim8(grey(a), grey(b), w, h);
}

}  // namespace page_compare

#endif
