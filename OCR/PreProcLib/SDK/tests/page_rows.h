// A bilevel page held as rows of bytes, read by the engine's row callback.
#ifndef ENGINE_TESTS_PAGE_ROWS_H
#define ENGINE_TESTS_PAGE_ROWS_H

#include <stdint.h>
#include <string.h>

#include <vector>

struct PageRows {
  int32_t width = 0, height = 0, stride = 0;
  std::vector<uint8_t> bits;  // 1 paper, 0 ink
};

// The engine's row reader over a PageRows: -13 for a row outside the page
// or a buffer shorter than a row.
inline int ReadRow(int32_t row, uint8_t* buffer, int32_t length, void* context) {
  auto* page = static_cast<PageRows*>(context);
  if (row < 0 || row >= page->height || length < page->stride) return -13;
  memcpy(buffer, &page->bits[size_t(row) * size_t(page->stride)], size_t(page->stride));
  return 1;
}

#endif
