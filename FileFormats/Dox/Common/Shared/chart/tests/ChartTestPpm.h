// The page pdftoppm writes (binary PPM, 8 bits a channel), for the tests
// that hold our drawing against LibreOffice's.
#ifndef VK_CHART_TEST_PPM_H
#define VK_CHART_TEST_PPM_H

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct ChartPpmPage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

inline bool ChartReadPpm(const std::string& path, ChartPpmPage* page) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> page->width >> page->height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || page->width <= 0 || page->height <= 0) return false;
  page->rgb.resize(size_t(page->width) * size_t(page->height) * 3);
  in.read(reinterpret_cast<char*>(page->rgb.data()), std::streamsize(page->rgb.size()));
  return bool(in);
}

#endif
