// Rendering of chain-coded outlines into rows of unpacked pixels, and the
// scan for blank bands inside large shapes. Both pair the crossings of each
// column in the order the walk meets them.
#include <stdint.h>
#include <stdlib.h>

#include "ccstruct/chain_outline.h"
#include "ccstruct/pixel_line.h"

namespace {

// Walks the steps and calls span(col, row_from, row_to) for every counted
// span (rows row_from .. row_to - 1). Columns outside the window pair
// nothing, so a shape beyond the row stack never reaches its memory.
template <typename COUNT, typename SPAN>
int pair_spans(const CHAIN_OUTLINE_T<COUNT>& o, BOX16 window, SPAN span) {
  // A window without columns has nothing to pair, and leaving here keeps the allocation size
  // positive.
  int32_t width = window.right - window.left;
  if (width <= 0) return 1;
  int32_t* slots = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(width)));
  if (!slots) return 2;
  // Rows below the window are negative, so the empty mark lies beyond them.
  const int32_t kEmpty = INT32_MIN;
  for (int32_t i = 0; i < width; ++i) slots[i] = kEmpty;
  int32_t x = o.start.x, y = o.start.y;
  for (COUNT i = 0; i < o.stepcount; ++i) {
    uint8_t code = o.step_code(i);
    int32_t r = y - window.bottom;
    // Only horizontal steps cross a column: a right step from x crosses column x, a left step
    // column x - 1. The square 2, 3, 0, 1 from (0, 0) stores row 0 for column 0 on its first step
    // and meets row 1 there on its third, which gives span(0, 0, 1).
    if (code == 2 || code == 0) {
      int32_t col = x - window.left - (code == 0 ? 1 : 0);
      if (col >= 0 && col < width) {
        int32_t& slot = slots[col];
        if (slot == kEmpty) {
          slot = r;
        } else {
          // The second crossing decides: a right step must lie below the stored row, a left step
          // above it. Another pair gives no span but still empties the slot, so the next crossing
          // starts a new pair.
          if (code == 2 && r < slot) span(col, r, slot);
          if (code == 0 && slot < r) span(col, slot, r);
          slot = kEmpty;
        }
      }
    }
    x += kChainSteps[code].x;
    y += kChainSteps[code].y;
  }
  free(slots);
  return 1;
}

}  // namespace

// Pixels are flipped between 0 and 1, not set, so an outline rendered inside another cuts a hole.
// Children are not walked here. rows[0] is the window's bottom row, and rows are cut to the window
// in the callback because pair_spans limits only the columns.
template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::render(BOX16 window, PIXEL_LINE* rows) const {
  if (!steps || stepcount <= 0) return 1;
  int32_t height = window.top - window.bottom;
  return pair_spans(*this, window, [&](int32_t col, int32_t from, int32_t to) {
    if (from < 0) from = 0;
    if (to > height) to = height;
    for (int32_t r = from; r < to; ++r) rows[r].pixels[col] = static_cast<uint8_t>(1 - rows[r].pixels[col]);
  });
}

// Crossings are paired over the whole bitmap and only the flipping is limited to clip. cl and cr
// need no clamping, since pair_spans yields no column outside the bitmap.
template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::render_clipped(BOX16 clip, PIXEL_LINE* rows, BOX16 bitmap_box) const {
  if (!steps || stepcount <= 0) return 1;
  int32_t height = bitmap_box.top - bitmap_box.bottom;
  int32_t cl = clip.left - bitmap_box.left, cr = clip.right - bitmap_box.left;
  int32_t cb = clip.bottom - bitmap_box.bottom, ct = clip.top - bitmap_box.bottom;
  if (cb < 0) cb = 0;
  if (ct > height) ct = height;
  return pair_spans(*this, bitmap_box, [&](int32_t col, int32_t from, int32_t to) {
    if (col < cl || col >= cr) return;
    if (from < cb) from = cb;
    if (to > ct) to = ct;
    for (int32_t r = from; r < to; ++r) rows[r].pixels[col] = static_cast<uint8_t>(1 - rows[r].pixels[col]);
  });
}

// Reads the pixels under the outline's spans without changing them. A flag of true with no regions
// means the shape is hollow as a whole; with regions it means that blank bands were found.
template <typename COUNT>
int CHAIN_OUTLINE_T<COUNT>::find_blank_regions(BOX16 window, PIXEL_LINE* rows, bool* flag, BOX16** regions,
                                               int32_t* count) const {
  *regions = nullptr;
  *count = 0;
  *flag = false;
  if (!steps || stepcount <= 0) return 1;
  int32_t width = window.right - window.left, height = window.top - window.bottom;
  int64_t zeros = 0;
  int status = pair_spans(*this, window, [&](int32_t col, int32_t from, int32_t to) {
    if (from < 0) from = 0;
    if (to > height) to = height;
    for (int32_t r = from; r < to; ++r) zeros += rows[r].pixels[col] == 0;
  });
  if (status != 1) return status;
  // The enclosed area from the horizontal steps.
  int64_t area = 0;
  // No window offset is needed: left and right steps balance on a closed path, so a constant added
  // to y cancels out.
  int32_t y = start.y;
  for (COUNT i = 0; i < stepcount; ++i) {
    uint8_t code = step_code(i);
    if (code == 0) area += y;
    if (code == 2) area -= y;
    y += kChainSteps[code].y;
  }
  // Hollow means that more than half the area is zero: area 100 with 60 zeros gives 100 < 120.
  bool hollow = area < 2 * zeros;
  *flag = hollow;
  if (hollow || window.null_box() || width < 100 || height < 100) return 1;
  int32_t* row_zeros = static_cast<int32_t*>(calloc(static_cast<size_t>(height), sizeof(int32_t)));
  int32_t* col_zeros = static_cast<int32_t*>(calloc(static_cast<size_t>(width), sizeof(int32_t)));
  // A row band takes at least 30 rows and a column band at least 20 columns, so this many boxes
  // cannot be exceeded.
  BOX16* found = static_cast<BOX16*>(malloc(sizeof(BOX16) * static_cast<size_t>(width + height)));
  if (!row_zeros || !col_zeros || !found) {
    free(row_zeros);
    free(col_zeros);
    free(found);
    *flag = false;
    return 2;
  }
  status = pair_spans(*this, window, [&](int32_t col, int32_t from, int32_t to) {
    if (from < 0) from = 0;
    if (to > height) to = height;
    for (int32_t r = from; r < to; ++r)
      if (rows[r].pixels[col] == 0) {
        ++row_zeros[r];
        ++col_zeros[col];
      }
  });
  int32_t n = 0;
  if (status == 1) {
    int32_t run_start = -1, run_full = 0;
    for (int32_t k = 0; k < height; ++k) {
      // In a window 200 wide, a row belongs to a run from 101 zeros on and counts towards run_full
      // from 180 on.
      if (2 * row_zeros[k] > width) {
        if (run_start < 0) {
          run_start = k;
          run_full = 0;
        }
        if (static_cast<double>(row_zeros[k]) >= 0.9 * width) ++run_full;
      } else if (run_start >= 0) {
        int32_t length = k - run_start;
        // A run of 30 to 39 rows needs 4 nearly blank ones, a longer run a tenth of its length: 65
        // rows need 6.
        if (length >= 30 && run_full >= (length < 40 ? 4 : length / 10))
          found[n++] = BOX16(window.left, static_cast<int16_t>(window.bottom + run_start), window.right,
                             static_cast<int16_t>(window.bottom + k));
        run_start = -1;
      }
    }
    run_start = -1;
    for (int32_t c = 0; c < width; ++c) {
      if (2 * col_zeros[c] > height) {
        if (run_start < 0) run_start = c;
      } else if (run_start >= 0) {
        // Columns need no nearly blank share, only 20 neighbours that are each more than half
        // zero.
        if (c - run_start >= 20)
          found[n++] = BOX16(static_cast<int16_t>(window.left + run_start), window.bottom,
                             static_cast<int16_t>(window.left + c), window.top);
        run_start = -1;
      }
    }
  }
  free(row_zeros);
  free(col_zeros);
  if (status != 1 || n == 0) {
    free(found);
    *flag = false;
    return status;
  }
  *flag = true;
  *regions = found;
  *count = n;
  // The array came from malloc and now belongs to the caller.
  return 1;
}

#define INSTANTIATE_RENDER(C)                                                    \
  template int CHAIN_OUTLINE_T<C>::render(BOX16, PIXEL_LINE*) const;             \
  template int CHAIN_OUTLINE_T<C>::render_clipped(BOX16, PIXEL_LINE*, BOX16) const; \
  template int CHAIN_OUTLINE_T<C>::find_blank_regions(BOX16, PIXEL_LINE*, bool*, BOX16**, int32_t*) const;
INSTANTIATE_RENDER(int16_t)
INSTANTIATE_RENDER(int32_t)
