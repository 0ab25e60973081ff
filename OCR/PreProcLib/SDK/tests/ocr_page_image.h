// Page images for the text-ordering tests: from ASCII art ('#' ink, top row
// first) or from a bilevel PGM/PBM-like byte grid, into a 1-bit engine
// image where 1 is white.
#ifndef ENGINE_TEST_OCR_PAGE_IMAGE_H
#define ENGINE_TEST_OCR_PAGE_IMAGE_H

#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"

// ink[r * width + c] != 0 is ink; row 0 is the top of the page.
inline std::unique_ptr<BITMAP_IMAGE> MakeBilevelImage(sdk_instance* instance, int width, int height,
                                                      const std::vector<uint8_t>& ink) {
  auto image = std::make_unique<BITMAP_IMAGE>(instance);
  uint8_t invalid = 0;
  if (image->create(instance, width, height, 1, &invalid) != 1) return nullptr;
  for (int r = 0; r < height; ++r) {
    uint8_t* row = image->row_of(height - 1 - r);
    memset(row, 0xFF, static_cast<size_t>(image->line_bytes));
    for (int c = 0; c < width; ++c)
      if (ink[static_cast<size_t>(r) * width + c]) row[c / 8] &= static_cast<uint8_t>(~(0x80 >> (c % 8)));
  }
  return image;
}

inline std::unique_ptr<BITMAP_IMAGE> MakeArtImage(sdk_instance* instance, const std::vector<std::string>& art) {
  int height = static_cast<int>(art.size());
  int width = height ? static_cast<int>(art[0].size()) : 0;
  std::vector<uint8_t> ink(static_cast<size_t>(width) * height);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) ink[static_cast<size_t>(r) * width + c] = art[r][c] == '#';
  return MakeBilevelImage(instance, width, height, ink);
}

#endif
