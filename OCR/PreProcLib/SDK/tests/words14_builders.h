// Test helpers for word making: rows in progress of rectangle blobs on a
// flat baseline, owning the blobs their blob boxes point at.
#ifndef ENGINE_TEST_WORDS14_BUILDERS_H
#define ENGINE_TEST_WORDS14_BUILDERS_H

#include <utility>
#include <vector>

#include "ccstruct/blob_box.h"
#include "page_builders.h"

struct Span {
  int left, right;
  int bottom = 0, top = 10;
};

// A row in progress with a flat baseline at y = 0 and one blob box per span.
inline TO_ROW* MakeSpanRow(const std::vector<Span>& spans, float x_height) {
  TO_ROW* row = new TO_ROW;
  row->x_height = x_height;
  int32_t starts[2] = {-1000, 30000};
  double coefficients[3] = {0, 0, 0};
  EXPECT_EQ(row->baseline.build(1, starts, coefficients), 1);
  for (const Span& s : spans) row->blob_list.append_element(new BLOBNBOX(RectBlob(s.left, s.bottom, s.right, s.top)));
  return row;
}

// Frees the blobs that the rows' blob boxes point at.
inline void FreeRowBlobs(TO_ROW_LIST* rows) {
  for_each_element<TO_ROW>(*rows, [](TO_ROW* r) {
    for_each_element<BLOBNBOX>(r->blob_list, [](BLOBNBOX* b) {
      C_BLOB::destroyer(b->outline_blob);
      b->outline_blob = nullptr;
    });
  });
}

#endif
