// Test helpers for the square-character word makers: rows in progress whose
// blob boxes own blobs of one or more rectangle outlines.
#ifndef ENGINE_TEST_W47B_BUILDERS_H
#define ENGINE_TEST_W47B_BUILDERS_H

#include <vector>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"
#include "page_builders.h"
#include "textord/row_lists.h"

struct RectSpec {
  int l, b, r, t;
};

// A blob of the rectangles given (each its own top-level outline).
inline C_BLOB* RectsBlob(const std::vector<RectSpec>& rects) {
  CHAIN_OUTLINE_LIST list;
  for (const RectSpec& s : rects) list.append_element(MakeRect(s.l, s.b, s.r, s.t, false));
  return new C_BLOB(&list, 1.0f, 1.0f);
}

// A row with one blob box per entry, in the order given.
inline TO_ROW* MakeRectRow(const std::vector<std::vector<RectSpec>>& blobs, float x_height = 20) {
  TO_ROW* row = new TO_ROW;
  row->x_height = x_height;
  int32_t starts[2] = {-1000, 30000};
  double coefficients[3] = {0, 0, 0};
  EXPECT_EQ(row->baseline.build(1, starts, coefficients), 1);
  for (const auto& rects : blobs) row->blob_list.append_element(new BLOBNBOX(RectsBlob(rects)));
  return row;
}

// One rectangle per blob: squares of side s from x0 with the given gaps.
inline std::vector<std::vector<RectSpec>> SquareBlobs(int x0, const std::vector<int>& widths,
                                                      const std::vector<int>& gaps, int height) {
  std::vector<std::vector<RectSpec>> out;
  int x = x0;
  for (size_t i = 0; i < widths.size(); ++i) {
    out.push_back({RectSpec{x, 0, x + widths[i], height}});
    x += widths[i] + (i < gaps.size() ? gaps[i] : 0);
  }
  return out;
}

// Frees the row with whatever blobs its boxes still hold.
inline void DeleteRectRow(TO_ROW* row) {
  for_each_blob(row->blob_list, [](BLOBNBOX* b) { release_box_blobs(b); });
  TO_ROW::destroyer(row);
}

inline int WordBlobCount(const WERD* w) { return w->blobs.length(); }

#endif
