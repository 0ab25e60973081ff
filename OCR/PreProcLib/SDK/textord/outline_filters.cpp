/*
 * Deletes outlines from a block's list, judging them by their bounding boxes and, for noise, by
 * area and perimeter too. run_outline_prefilters drives three passes over the same list: marked
 * rectangles, then the zone's frame, then small noise. Each pass sees only what the earlier ones
 * left, so the noise pass counts and averages the survivors. A dropped outline is first extracted
 * from the list and then destroyed.
 */
#include "textord/outline_filters.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "textord/box_measures.h"

namespace {

CHAIN_OUTLINE* outline_of(SLINK* p) { return static_cast<CHAIN_OUTLINE*>(p); }

using box_measures::box_area;
using box_measures::box_height;
using box_measures::box_width;

// Works in rows that grow downwards. A box starting at or below the rectangle's top is hit when
// its own top left corner lies inside; one starting higher is hit when it covers the rectangle's
// top left corner. For columns and rows 10 to 20, a box with left 15 and top row 12 passes the
// first test.
bool in_ignore_rect(const ENGINE_RECT& r, int32_t l, int32_t right, int32_t top_row, int32_t bottom_row) {
  if (top_row >= r.top) return top_row < r.bottom && r.left <= l && l < r.right;
  return bottom_row > r.top && l <= r.left && r.left < right;
}

// Wider than in_ignore_rect: the rectangle gains two rows above and below, and a box whose centre
// lies strictly inside is a hit before the corners are compared.
bool in_clear_rect(const ENGINE_RECT& r, int32_t l, int32_t right, int32_t top_row, int32_t bottom_row) {
  int32_t cx = (l + right) / 2, cy = (top_row + bottom_row) / 2;
  int32_t y0 = r.top - 2, y1 = r.bottom + 2;
  if (r.left < cx && cx < r.right && y0 < cy && cy < y1) return true;
  if (y0 <= top_row) return r.left <= l && l < r.right && top_row < y1;
  return l <= r.left && r.left < right && bottom_row > y0;
}

}  // namespace

void filter_outlines_by_rects(sdk_instance* instance, BOX16 block_rect, CHAIN_OUTLINE_LIST* list,
                              int32_t row_flip_height) {
  // Box y grows upwards while rectangle rows grow downwards, so y is mirrored as base - y. For a
  // block from bottom 0 to top 100, base is 99 and y 0 becomes row 99.
  int32_t base = instance->language_code == 2 && instance->recognition_module_type == 0
                     ? row_flip_height
                     : block_rect.top + block_rect.bottom - 1;
  int32_t cleared = 0;
  SLINK_ITERATOR it(list);
  if (!list->is_empty()) {
    it.mark_pass_start();
    do {
      CHAIN_OUTLINE* o = outline_of(it.data());
      int32_t top_row = base - o->box.top, bottom_row = base - o->box.bottom;
      bool drop = false;
      for (int32_t i = 0; i < instance->ignore_rect_count && !drop; ++i)
        drop = in_ignore_rect(instance->ignore_rects[i], o->box.left, o->box.right, top_row, bottom_row);
      if (!drop && instance->clear_rects) {
        for (int32_t i = 0; i < instance->clear_rect_count && !drop; ++i)
          drop = in_clear_rect(instance->clear_rects[i], o->box.left, o->box.right, top_row, bottom_row);
        // Reached only by outlines no ignore rectangle took, so the count holds clear rectangle
        // hits alone.
        if (drop) ++cleared;
      }
      if (drop) CHAIN_OUTLINE::destroyer(it.extract());
      it.forward();
    } while (!it.pass_done());
  }
  // Taken after the loop, so the total counts survivors; both counters accumulate over calls.
  instance->outline_total += list->length();
  instance->outline_cleared_count += cleared;
}

void remove_frame_outlines(BOX16 block_box, CHAIN_OUTLINE_LIST* list) {
  if (list->is_empty()) return;
  SLINK_ITERATOR it(list);
  it.mark_pass_start();
  bool found = false;
  do {
    if (outline_of(it.data())->box == block_box) {
      CHAIN_OUTLINE::destroyer(it.extract());
      found = true;
      break;
    }
    it.forward();
  } while (!it.pass_done());
  if (found) {
    if (list->is_empty()) return;
    CHAIN_OUTLINE* leftmost = nullptr;
    CHAIN_OUTLINE* largest = nullptr;
    int64_t largest_area = -1;
    for_each_element<CHAIN_OUTLINE>(*list, [&](CHAIN_OUTLINE* o) {
      if (!leftmost || o->box.left < leftmost->box.left) leftmost = o;
      int64_t a = box_area(o->box);
      if (a > largest_area) {
        largest = o;
        largest_area = a;
      }
    });
    // With the outer border gone, a remaining outline that is both leftmost and largest may be the
    // frame's inner edge. It goes when its width plus height reaches 95% of the block's: 96 by 192
    // in a 100 by 200 block gives 288 / 300 = 0.96.
    if (leftmost == largest) {
      int32_t j = box_width(leftmost->box) + box_height(leftmost->box);
      int32_t k = (block_box.right - block_box.left) + (block_box.top - block_box.bottom);
      if (k > 0 && static_cast<double>(j) / k >= 0.95) {
        SLINK_ITERATOR del(list);
        while (del.data() != leftmost) del.forward();
        CHAIN_OUTLINE::destroyer(del.extract());
      }
    }
    return;
  }
  // No border outline: at most one edge line per side.
  bool left_done = false, right_done = false, bottom_done = false, top_done = false;
  SLINK_ITERATOR walk(list);
  walk.mark_pass_start();
  do {
    CHAIN_OUTLINE* o = outline_of(walk.data());
    int32_t w = box_width(o->box), h = box_height(o->box);
    bool drop = false;
    if (!o->box.null_box() && w > 0 && h > 0) {
      // Integer division makes the long side at least 11 times the short one: 33 by 3 gives 11 and
      // goes, 32 by 3 gives 10 and stays. The flags keep a second line on the same side.
      if (!left_done && o->box.left == block_box.left && h / w > 10) {
        drop = left_done = true;
      } else if (!right_done && o->box.right == block_box.right && h / w > 10) {
        drop = right_done = true;
      } else if (!bottom_done && o->box.bottom == block_box.bottom && w / h > 10) {
        drop = bottom_done = true;
      } else if (!top_done && o->box.top == block_box.top && w / h > 10) {
        drop = top_done = true;
      }
    }
    if (drop) CHAIN_OUTLINE::destroyer(walk.extract());
    walk.forward();
  } while (!walk.pass_done());
}

void remove_noise_outlines(BOX16 block_box, CHAIN_OUTLINE_LIST* list) {
  int32_t n = list->length();
  if (n <= 15000) return;
  // Many outlines are acceptable on a large block: 16000 of them need an area of 12.8 million to
  // leave here. A null box skips this exit.
  if (!block_box.null_box() && box_area(block_box) / n >= 800) return;
  double sum = 0;
  for_each_element<CHAIN_OUTLINE>(*list, [&](CHAIN_OUTLINE* o) {
    int32_t p = o->perimeter();
    // Twice the area over the perimeter approximates stroke thickness: a 30 by 4 bar gives 240 /
    // 68, about 3.5. The floor of 1 below keeps the mean at 1 or more.
    double t = p > 0 ? fabs(2.0 * o->area() / p) : 0.0;
    sum += t > 1.0 ? t : 1.0;
  });
  double mean = sum / n;
  SLINK_ITERATOR it(list);
  it.mark_pass_start();
  do {
    CHAIN_OUTLINE* o = outline_of(it.data());
    int32_t w = box_width(o->box), h = box_height(o->box);
    // The longer side decides, so thin but long strokes survive. At a mean of 1.5, outlines under
    // 15 in both directions go.
    if ((w > h ? w : h) < 10 * mean) CHAIN_OUTLINE::destroyer(it.extract());
    it.forward();
  } while (!it.pass_done());
}

void run_outline_prefilters(sdk_instance* instance, BOX16 block_box, BOX16 block_rect, CHAIN_OUTLINE_LIST* list,
                            int32_t row_flip_height) {
  if (instance->ignore_rects) filter_outlines_by_rects(instance, block_rect, list, row_flip_height);
  if (!instance->keep_frame_outlines) remove_frame_outlines(block_box, list);
  if (instance->noise_filter_mode == 1 || instance->noise_filter_mode == 2) remove_noise_outlines(block_box, list);
}
