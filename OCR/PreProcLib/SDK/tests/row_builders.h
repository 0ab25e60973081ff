// Blob boxes, rows and blocks built from plain numbers for the row-making
// tests.
#ifndef ENGINE_TEST_ROW_BUILDERS_H
#define ENGINE_TEST_ROW_BUILDERS_H

#include <vector>

#include "ccstruct/blob_box.h"
#include "textord/row_lists.h"

inline BLOBNBOX* MakeBox(int left, int bottom, int right, int top) {
  BLOBNBOX* b = new BLOBNBOX;
  b->box = BOX16(int16_t(left), int16_t(bottom), int16_t(right), int16_t(top));
  return b;
}

// A row holding the boxes, its band their extent.
inline TO_ROW* MakeRow(const std::vector<BOX16>& boxes) {
  TO_ROW* row = new TO_ROW;
  float lo = 1e9f, hi = -1e9f;
  for (const BOX16& b : boxes) {
    row->blob_list.append_element(MakeBox(b.left, b.bottom, b.right, b.top));
    lo = std::min(lo, float(b.bottom));
    hi = std::max(hi, float(b.top));
  }
  row->bottom_limit = row->initial_bottom = lo;
  row->top_limit = hi;
  return row;
}

inline std::vector<TO_ROW*> Rows(const TO_ROW_LIST& list) {
  std::vector<TO_ROW*> v;
  for_each_row(list, [&](TO_ROW* r) { v.push_back(r); });
  return v;
}

inline std::vector<BLOBNBOX*> Boxes(const BLOBNBOX_LIST& list) {
  std::vector<BLOBNBOX*> v;
  for_each_blob(list, [&](BLOBNBOX* b) { v.push_back(b); });
  return v;
}

#endif
