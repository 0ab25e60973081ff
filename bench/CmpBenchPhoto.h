// The JPEG benches' picture: gradients with texture and a little noise, so
// that its entropy-coded data are photo-like in size.
#ifndef VK_CMP_BENCH_PHOTO_H
#define VK_CMP_BENCH_PHOTO_H

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "vkbitmap.h"

namespace vkbench {

// Row y as R, G, B bytes; the noise generator runs on through *seed (start
// it at 12345 for the benches' picture).
inline void PhotoRow(int width, int height, int y, uint32_t* seed, uint8_t* rgb) {
  for (int x = 0; x < width; x++) {
    *seed = *seed * 1103515245u + 12345u;
    const int noise = static_cast<int>((*seed >> 16) & 15) - 8;
    rgb[3 * x] = static_cast<uint8_t>(std::clamp((x * 255) / width + noise, 0, 255));
    rgb[3 * x + 1] = static_cast<uint8_t>(std::clamp((y * 255) / height + noise, 0, 255));
    rgb[3 * x + 2] = static_cast<uint8_t>(std::clamp(((x / 37 + y / 23) % 2) * 160 + 40 + noise, 0, 255));
  }
}

// The picture as a binary PPM; each row also handed to onRow when given.
template <typename OnRow>
bool WritePhotoPpm(const std::string& ppm, int width, int height, OnRow onRow) {
  std::ofstream f(ppm, std::ios::binary);
  f << "P6\n" << width << " " << height << "\n255\n";
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < height; y++) {
    PhotoRow(width, height, y, &seed, row.data());
    onRow(y, row.data());
    f.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
  return static_cast<bool>(f);
}

// cjpeg of the picture (with its options) into jpg.
inline bool MakePhotoJpeg(const std::string& jpg, int width, int height,
                          const std::string& options = "-quality 90 -sample 2x2") {
  const std::string ppm = jpg + ".ppm";
  bool ok = WritePhotoPpm(ppm, width, height, [](int, const uint8_t*) {});
  ok = ok && std::system(("cjpeg " + options + " -outfile '" + jpg + "' '" + ppm + "'").c_str()) == 0;
  unlink(ppm.c_str());
  return ok;
}

// A top-down 24-bit B, G, R bitmap over the caller's rows (300 dpi).
inline BITMAPHANDLE BgrBitmap(std::vector<uint8_t>& pixels, int stride, int width, int height) {
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  bitmap.uStructSize = VK_BITMAPHANDLE_SIZE;
  bitmap.Data = pixels.data();
  bitmap.BytesPerLine = stride;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.BitsPerPixel = 24;
  bitmap.DataSize = static_cast<int64_t>(pixels.size());
  bitmap.ViewPerspective = VK_VIEW_TOPLEFT;
  bitmap.Order = VK_ORDER_BGR;
  bitmap.XResolution = bitmap.YResolution = 300;
  return bitmap;
}

}  // namespace vkbench

#endif
