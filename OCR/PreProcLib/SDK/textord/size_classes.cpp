/*
 * Sorts each block's blob boxes into ordinary, noise, small and large lists by height, width and
 * stored area, and takes the text size from a histogram of heights. filter_blobs drives the work:
 * it first recomputes the source boxes of all blocks, then classifies each block, sets its row
 * metrics and removes boxes that meet an exclusion rectangle. Classification is either one pass
 * over percentiles or, when the engine asks for it, two_stage, which estimates a size, sorts
 * against it and estimates again. A failing status stops the work on the blocks that follow.
 */
#include "textord/size_classes.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/statistics.h"
#include "ccstruct/text_block.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kHeightBuckets = 600;

BLOBNBOX* box_of(SLINK* p) { return static_cast<BLOBNBOX*>(p); }
// A null box measures 0, and the difference is cut to 16 bits, so extents up to 32767 come through
// unchanged.
int32_t box_width(const BOX16& b) { return b.null_box() ? 0 : static_cast<int16_t>(b.right - b.left); }
int32_t box_height(const BOX16& b) { return b.null_box() ? 0 : static_cast<int16_t>(b.top - b.bottom); }

// The box must already be off its list, since nothing here unlinks it. Its blobs go first because
// the pointers to them live in the box.
void free_blob_box(BLOBNBOX* b) {
  if (b->polygon_blob) POLY_BLOB::destroyer(b->polygon_blob);
  C_BLOB::destroyer(b->outline_blob);
  BLOBNBOX::destroyer(b);
}

// Factor from x-height to line pitch; xheight_fraction must not be 0. With descender 0.25,
// x-height 0.5 and ascender 0.25 it is 1.25 / 0.5 = 2.5, so a line size of 20 means a pitch of 50.
double line_proportion(const sdk_engine* e) {
  return (e->descender_fraction + e->xheight_fraction + 2 * e->ascender_fraction) / e->xheight_fraction;
}

// Runs of five or more near-size small boxes of equal top and bottom, evenly
// spaced (dotted or small-capital text) go back to the blob list.
void rescue_small_runs(BLOBNBOX_LIST* blobs, BLOBNBOX_LIST* small, float near) {
  int32_t capacity = small->length();
  BLOBNBOX** boxes = static_cast<BLOBNBOX**>(malloc(sizeof(BLOBNBOX*) * static_cast<size_t>(capacity)));
  int32_t* successor = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(capacity)));
  uint8_t* marked = static_cast<uint8_t*>(calloc(static_cast<size_t>(capacity), 1));
  // The rescue is optional: without memory the small list stays as it was and the caller gets no
  // failure.
  if (!boxes || !successor || !marked) {
    free(boxes);
    free(successor);
    free(marked);
    return;
  }
  int32_t n = 0;
  for_each_element<BLOBNBOX>(*small, [&](BLOBNBOX* b) {
    if (box_height(b->box) > near) boxes[n++] = b;
  });
  for (int32_t i = 0; i < n; ++i) {
    successor[i] = -1;
    const BOX16& a = boxes[i]->box;
    int32_t h = box_height(a);
    // The successor is already -1 here, so a flat or null box ends a chain.
    if (a.null_box() || h <= 0) continue;
    // For h = 20 a neighbour must start 1 to 19 pixels to the right, with top and bottom each less
    // than 5 off. Below a height of 4 the tolerance is 0, which no neighbour passes.
    int32_t q = h / 4, best = 0;
    for (int32_t j = 0; j < n; ++j) {
      const BOX16& b = boxes[j]->box;
      int32_t d = b.left - a.right;
      if (d <= 0 || d >= h || abs(b.top - a.top) >= q || abs(b.bottom - a.bottom) >= q) continue;
      if (successor[i] < 0 || d < best) {
        successor[i] = j;
        best = d;
      }
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    int32_t length = 0;
    // The walk must end: each successor starts right of its predecessor's right edge, so a chain
    // can't loop.
    for (int32_t k = i; k >= 0 && !marked[k]; k = successor[k]) ++length;
    if (length > 4)
      for (int32_t k = i; k >= 0 && !marked[k]; k = successor[k]) marked[k] = 1;
  }
  // Boxes are matched by pointer. Those not above the near height were never collected and stay in
  // the small list.
  sift_elements<BLOBNBOX>(small, [&](BLOBNBOX* b) -> BLOBNBOX_LIST* {
    for (int32_t i = 0; i < n; ++i)
      if (boxes[i] == b) return marked[i] ? blobs : nullptr;
    return nullptr;
  });
  free(boxes);
  free(successor);
  free(marked);
}

// Needs an initialised, empty histogram. Very low and very solid boxes are set aside before the
// first estimate l0 so that they don't distort it; solid ones of fitting height then return and
// take part in the second estimate.
int two_stage(sdk_instance* instance, HISTOGRAM* heights, BLOBNBOX_LIST* blobs, BLOBNBOX_LIST* noise,
              BLOBNBOX_LIST* small, BLOBNBOX_LIST* large, float* line_size) {
  const sdk_engine* e = instance->engine;
  double solid_fraction = e->solid_area_fraction;
  int32_t lowest = e->min_blob_height;
  bool cjk = instance->cjk_mode != 0;
  if (cjk) {
    solid_fraction *= 0.5;
    lowest /= 2;
  }
  sift_elements<BLOBNBOX>(blobs, [&](BLOBNBOX* b) -> BLOBNBOX_LIST* {
    // With no extent the area limit would be 0, so the same test as below shrinks to a sign check
    // on the stored area.
    if (b->box.null_box()) {
      if (lowest > 0) return noise;
      return blob_box_area(b) >= 0 ? small : nullptr;
    }
    int32_t w = box_width(b->box), h = box_height(b->box);
    if (h < lowest) return noise;
    // With a solid fraction of 0.8, a 10 by 10 box of area 80 is set aside, one of area 79 stays.
    if (blob_box_area(b) >= solid_fraction * w * h) return small;
    return nullptr;
  });
  // If the solid test took nearly everything, it is undone, or too few heights would be left to
  // measure. The division is whole: 60 set aside against 11 ordinary gives 12 > 11 and all return;
  // against 12 they don't.
  if (cjk && small->length() / 5 > blobs->length()) {
    while (!small->is_empty()) {
      SLINK_ITERATOR it(small);
      blobs->append_element(it.extract());
    }
  }
  for_each_element<BLOBNBOX>(*blobs, [&](BLOBNBOX* b) { heights->add(box_height(b->box), 1); });
  float l0 = heights->ile(static_cast<float>(e->row_size_quantile));
  double p = line_proportion(e);
  // With l0 = 20 and p = 2.5, ordinary heights run from 10 (4 in CJK mode) to 50.
  float max_height = static_cast<float>(ceil(p * l0));
  float min_height = cjk ? floorf(l0 / 5) : floorf(0.5f * l0);
  float max_width = static_cast<float>(ceil(l0 * e->max_width_factor));
  sift_elements<BLOBNBOX>(small, [&](BLOBNBOX* b) -> BLOBNBOX_LIST* {
    int32_t h = box_height(b->box);
    if (h > max_height) return large;
    if (h >= min_height) return blobs;
    return nullptr;
  });
  // The second estimate must count only boxes within the new limits, so the first counts are
  // dropped.
  heights->clear();
  // For min_height 10 this is 7.5, so heights 8 and 9 count as near misses.
  float near = 0.75f * min_height;
  int32_t near_count = 0;
  sift_elements<BLOBNBOX>(blobs, [&](BLOBNBOX* b) -> BLOBNBOX_LIST* {
    int32_t h = box_height(b->box), w = box_width(b->box);
    if (h < min_height) {
      if (h > near) ++near_count;
      return small;
    }
    // Boxes that came back from the small list pass through here too, so the width limit, which
    // the step before didn't test, holds for them as well.
    if (h > max_height || w > max_width) return large;
    heights->add(h, 1);
    return nullptr;
  });
  // Rescued boxes rejoin the blob list after the histogram is filled, so they don't change the
  // line size.
  if (near_count > 8 && instance->language_code == 2 && instance->recognition_module_type == 0)
    rescue_small_runs(blobs, small, near);
  // Scales a tall height, x-height plus ascender, down to the x-height: with fractions 0.5 and
  // 0.25 a height of 36 gives 24. The result never falls below l0.
  double ratio = e->xheight_fraction / (e->xheight_fraction + e->ascender_fraction);
  float l = heights->ile(static_cast<float>(e->tall_height_quantile)) * static_cast<float>(ratio);
  if (l < l0) l = l0;
  // This needs l0 = 0, which makes max_height 0 too, so the boxes with a height have gone to the
  // large list; the size is then read from there.
  if (l == 0.0f) {
    heights->clear();
    for_each_element<BLOBNBOX>(*large, [&](BLOBNBOX* b) { heights->add(box_height(b->box), 1); });
    l = heights->ile(static_cast<float>(e->row_size_quantile));
  }
  *line_size = l;
  return 1;
}

}  // namespace

void set_block_box_from_blobs(TO_TEXT_BLOCK* block) {
  if (!block || !block->source_block) return;
  BOX16 box;
  for (int i = 0; i < 5; ++i)
    for_each_element<BLOBNBOX>(*block->size_class_lists(i), [&](BLOBNBOX* b) { box += b->box; });
  block->source_block->outline.box = box;
}

// Takes the two-stage way whatever the engine's flag says.
int filter_blob_sizes_two_stage(sdk_instance* instance, BLOBNBOX_LIST* blobs, BLOBNBOX_LIST* noise,
                                BLOBNBOX_LIST* small, BLOBNBOX_LIST* large, float* line_size) {
  HISTOGRAM heights;
  int status = heights.init(0, kHeightBuckets);
  if (status != 1) return status;
  return two_stage(instance, &heights, blobs, noise, small, large, line_size);
}

int filter_blob_sizes(sdk_instance* instance, BLOBNBOX_LIST* blobs, BLOBNBOX_LIST* noise, BLOBNBOX_LIST* small,
                      BLOBNBOX_LIST* large, float* line_size) {
  HISTOGRAM heights;
  int status = heights.init(0, kHeightBuckets);
  if (status != 1) return status;
  const sdk_engine* e = instance->engine;
  if (e->two_stage_size_filter) return two_stage(instance, &heights, blobs, noise, small, large, line_size);
  sift_elements<BLOBNBOX>(blobs, [&](BLOBNBOX* b) -> BLOBNBOX_LIST* {
    return box_height(b->box) < e->min_blob_height ? noise : nullptr;
  });
  for_each_element<BLOBNBOX>(*blobs, [&](BLOBNBOX* b) { heights.add(box_height(b->box), 1); });
  // The percentiles are in percent, ile wants a fraction. Rounding outwards keeps borderline boxes
  // ordinary: 7.4 becomes 7 and 30.2 becomes 31. The width limit is a multiple of the median
  // height, not of a width.
  float low = floorf(heights.ile(static_cast<float>(e->small_height_percentile / 100)));
  float high = ceilf(heights.ile(static_cast<float>(e->large_height_percentile / 100)));
  float widest = ceilf(static_cast<float>(e->max_width_factor) * heights.ile(0.5f));
  *line_size = heights.ile(static_cast<float>(e->row_size_quantile));
  sift_elements<BLOBNBOX>(blobs, [&](BLOBNBOX* b) -> BLOBNBOX_LIST* {
    int32_t h = box_height(b->box), w = box_width(b->box);
    if (h < low) return small;
    if (h > high || w > widest) return large;
    return nullptr;
  });
  return 1;
}

int32_t remove_excluded_blobs(BLOBNBOX_IT* it, sdk_instance* instance, int32_t flip_base, const ENGINE_RECT* rects,
                              int32_t rect_count) {
  if (!rects || rect_count <= 0 || it->empty()) return 0;
  int32_t base = flip_base;
  if (instance->language_code == 2 && instance->recognition_module_type == 0 && instance->page_image)
    base = static_cast<int32_t>(instance->page_image->ysize * instance->size_scale);  // no 16-bit cut
  int32_t removed = 0;
  it->mark_pass_start();
  do {
    BLOBNBOX* b = box_of(it->data());
    const BOX16& box = b->box;
    // Boxes count y upwards and rectangles downwards. With base 99, a box from 40 to 60 covers
    // rows 39 to 59.
    int32_t yt = base - box.top, yb = base - box.bottom;
    int32_t cx = (box.left + box.right) / 2, cy = (yt + yb) / 2;
    bool hit = false;
    for (int32_t i = 0; i < rect_count && !hit; ++i) {
      const ENGINE_RECT& r = rects[i];
      int32_t y0 = r.top - 2, y1 = r.bottom + 2;
      // A hit is the box's centre inside the rectangle, the box's top left corner inside it, or
      // the rectangle's top left corner inside the box. The margin of 2 applies to rows only: a
      // rectangle of rows 10 to 20 is tested as 8 to 22.
      hit = (r.left < cx && cx < r.right && y0 < cy && cy < y1) ||
            (y0 <= yt && yt < y1 && r.left <= box.left && box.left < r.right) ||
            (yt < y0 && y0 < yb && box.left <= r.left && r.left < box.right);
    }
    if (hit) {
      // Unlinked before it is freed, or the list would still lead into released memory.
      free_blob_box(box_of(it->extract()));
      ++removed;
    }
    it->forward();
  } while (!it->pass_done());
  return removed;
}

int filter_blobs(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks) {
  if (!instance || !instance->engine || !blocks) return VK_ERR_INVALID_PARAMETER;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* b) { set_block_box_from_blobs(b); });
  int status = 1;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    // The loop can't be left early, so after a failure the remaining blocks are passed over;
    // blocks already done keep their new lists.
    if (status != 1) return;
    float line = 0;
    status = filter_blob_sizes(instance, &block->blob_list, &block->noise_list, &block->small_list,
                               &block->large_list, &line);
    if (status != 1) return;
    const sdk_engine* e = instance->engine;
    block->row_spacing = static_cast<float>(line_proportion(e) * line);
    block->row_size = static_cast<float>(line * e->row_size_factor);
    block->blob_size_limit = static_cast<float>(block->row_size * e->blob_size_factor);
    const BOX16& source = block->source_block ? block->source_block->outline.box : BOX16();
    // Mirrors rows within the block's own box: for 100 to 300 the base is 399, so pixel row 100
    // becomes 299 and 299 becomes 100.
    int32_t flip_base = source.top + source.bottom - 1;
    BLOBNBOX_LIST* lists[4] = {&block->blob_list, &block->noise_list, &block->small_list, &block->large_list};
    int32_t total = 0;
    // Counted before the removal, so blob_count_total includes the excluded boxes.
    for (BLOBNBOX_LIST* l : lists) total += l->length();
    const ENGINE_RECT* rects = instance->exclusion_rects;
    ENGINE_RECT* scaled = nullptr;
    int32_t count = instance->exclusion_rect_count;
    // The caller's rectangles are in unscaled pixels and the boxes in scaled ones. At scale 0.5 an
    // edge at 25 becomes 12. The instance's own rectangles stay untouched, since the next block
    // scales them afresh.
    if (instance->size_scale != 1.0f && rects && count > 0) {
      scaled = static_cast<ENGINE_RECT*>(V_LocalAlloc(static_cast<size_t>(count), sizeof(ENGINE_RECT), __LINE__, __FILE__));
      if (!scaled) {  // out of memory is 2 here as everywhere in the engine
        status = ENGINE_NO_MEMORY;
        return;
      }
      float s = instance->size_scale;
      for (int32_t i = 0; i < count; ++i) {
        scaled[i].left = static_cast<int32_t>(rects[i].left * s);
        scaled[i].top = static_cast<int32_t>(rects[i].top * s);
        scaled[i].right = static_cast<int32_t>(rects[i].right * s);
        scaled[i].bottom = static_cast<int32_t>(rects[i].bottom * s);
      }
      rects = scaled;
    }
    int32_t removed = 0;
    for (BLOBNBOX_LIST* l : lists) {
      BLOBNBOX_IT it(l);
      removed += remove_excluded_blobs(&it, instance, flip_base, rects, count);
    }
    // Only now, because rects points into this buffer while the four lists are worked through.
    if (scaled) V_LocalFree(scaled, __LINE__, __FILE__);
    instance->blob_count_excluded += removed;
    instance->blob_count_total += total;
  });
  return status;
}
