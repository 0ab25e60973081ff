// 1-bit engine images drawn from text: '#' is ink (0), anything else ground
// (1); the first string is the top row.
#ifndef ENGINE_TESTS_BILEVEL_ART_H
#define ENGINE_TESTS_BILEVEL_ART_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccstruct/bitmap_image.h"
#include "ccstruct/pixel_line.h"

namespace bilevel_art {

inline void Draw(BITMAP_IMAGE* image, const std::vector<std::string>& art) {
  const int32_t h = static_cast<int32_t>(art.size()), w = h ? static_cast<int32_t>(art[0].size()) : 0;
  uint8_t invalid = 0;
  ASSERT_EQ(1, image->create(nullptr, w, h, 1, &invalid));
  PIXEL_LINE line;
  ASSERT_EQ(1, line.reserve(w > 0 ? w : 1));
  line.pixels = line.buffer;
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t x = 0; x < w; ++x) line.buffer[x] = art[size_t(r)][size_t(x)] == '#' ? 0 : 1;
    ASSERT_EQ(1, image->put_line(0, h - 1 - r, w, &line, 0));
  }
}

// The image as text again, top row first.
inline std::vector<std::string> Read(BITMAP_IMAGE* image) {
  std::vector<std::string> art;
  PIXEL_LINE line;
  for (int32_t y = image->ysize - 1; y >= 0; --y) {
    std::string row(size_t(image->xsize), '.');
    EXPECT_EQ(1, image->get_line(0, y, image->xsize, &line, 0));
    for (int32_t x = 0; x < image->xsize; ++x) row[size_t(x)] = line.pixels[x] == 0 ? '#' : '.';
    art.push_back(row);
  }
  return art;
}

inline std::vector<std::string> Solid(int32_t w, int32_t h, char c) {
  return std::vector<std::string>(size_t(h), std::string(size_t(w), c));
}

}  // namespace bilevel_art

#endif
