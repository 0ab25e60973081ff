/*
 * Cleans up the regions of a layout pass in independent steps: one removes regions made of tiny
 * specks, the others join pieces of text lines. Both kinds of joining use absorb, which unites the
 * boxes, chains the nodes, moves the blobs and leaves the absorbed region without a block but with
 * a pointer to its new owner. A null block is therefore the shared sign that a region is finished,
 * and each loop tests it before touching a region. Source block outlines are brought up to date
 * after the boxes have grown.
 */
#include "layout/region_merging.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "cutil/engine_qsort.h"
#include "layout/block_services.h"

namespace {

bool box_empty(const BOX16& b) { return b.right < b.left || b.top < b.bottom; }
int32_t box_width(const BOX16& b) { return box_empty(b) ? 0 : b.right - b.left; }
int32_t box_height(const BOX16& b) { return box_empty(b) ? 0 : b.top - b.bottom; }

// The region must have a block, which the caller checks first. The measured side is the one across
// the text line: width for vertical regions, height for others.
bool is_fine_texture(const LAYOUT_REGION& region) {
  const BLOBNBOX_LIST& list = region.block->blob_list;
  const int32_t n = list.length();
  if (n <= 24) return false;
  int32_t limit = static_cast<int32_t>(4 * region.stroke_width);
  // Keeps the bar for medium blobs in reach where strokes are thick for their height: a stroke of
  // 3 gives 12, but with a mean height of 20, 1.9 * 12 exceeds it and the limit becomes 10.
  if (1.9 * limit > static_cast<double>(region.mean_blob_height)) limit = region.mean_blob_height / 2;
  int64_t total = 0, medium_total = 0;
  int32_t medium = 0;
  for_each_element<BLOBNBOX>(list, [&](BLOBNBOX* b) {
    if (box_empty(b->box)) return;
    const int32_t w = b->box.right - b->box.left, h = b->box.top - b->box.bottom;
    const int32_t side = region.vertical ? w : h;
    total += side;
    // A zero width makes the ratio infinite: such a blob is never medium.
    if ((w > h ? w : h) > limit && w > 0 && static_cast<float>(h) / static_cast<float>(w) < 2.5f) {
      ++medium;
      medium_total += side;
    }
  });
  const int64_t mean = total / n;
  const int64_t medium_mean = medium > 0 ? medium_total / medium : 0;
  // Any true mean below 7 is enough. Between 7 and 7.1, such as 212 over 30 blobs, more than two
  // thirds must also be medium and small on average. Blobs with empty boxes add nothing to the
  // total but still count in n.
  return mean < 7 ||
         (static_cast<double>(total) / n < 7.1 && medium_mean <= 7 && medium > (2 * n) / 3);
}

bool usable(const LAYOUT_REGION* r) { return r->block && !r->picture; }

// Limits line merging to text clearly heavier than the page: with a page stroke of 4, regions need
// at least 6.
bool strong_enough(const LAYOUT_REGION* r, double page_stroke) { return r->stroke_width >= 1.5 * page_stroke; }

void absorb(LAYOUT_REGION* p, LAYOUT_REGION* r) {
  p->box += r->box;
  if (p->last_node) {
    // When r has no last node, p keeps its own, so the end of the chain stays valid.
    p->last_node->next_in_line = r->first_node;
    if (r->last_node) p->last_node = r->last_node;
  } else {
    // A region without a chain takes the other's whole.
    p->first_node = r->first_node;
    p->last_node = r->last_node;
  }
  // Must precede the destruction of r's block, which would otherwise still hold the blobs.
  move_list_to_end(&r->block->blob_list, &p->block->blob_list);
  destroy_region_block(r->block);
  // Makes usable() false for r, so no later step joins it again.
  r->block = nullptr;
  r->merged_into = p;
}

// One routine for both axes: `across` is the axis the line runs along.
int merge_line_regions(LAYOUT_REGION** regions, int32_t count, double page_stroke, bool vertical) {
  if (!regions || count <= 0) return 1;
  // Sorting works on a copy, so the caller's array keeps its order.
  LAYOUT_REGION** work = static_cast<LAYOUT_REGION**>(malloc(static_cast<size_t>(count) * sizeof(void*)));
  if (!work) return 2;
  for (int32_t i = 0; i < count; ++i) work[i] = regions[i];
  engine_qsort(work, static_cast<size_t>(count), sizeof(void*),
               vertical ? compare_region_left : compare_region_bottom);
  const int32_t want_vertical = vertical ? 1 : 0;
  bool merged = true;
  // A grown region may now reach others it missed, so passes repeat until one merges nothing. Each
  // merge uses up a block, which guarantees an end.
  while (merged) {
    merged = false;
    for (int32_t i = 0; i < count; ++i) {
      LAYOUT_REGION* p = work[i];
      if (!usable(p) || p->line_count != 1 || p->vertical != want_vertical || !strong_enough(p, page_stroke))
        continue;
      const int32_t stroke_gap = static_cast<int32_t>(8 * p->stroke_width);
      // The larger of half the mean blob height and eight strokes: with a stroke of 4, a height of
      // 90 allows 45, and a height of 60 gives only 30, so 32 applies. It is not recomputed while
      // p grows within this pass.
      const int32_t limit = p->mean_blob_height / 2 > 8 * p->stroke_width ? p->mean_blob_height / 2 : stroke_gap;
      for (int32_t j = 0; j < count; ++j) {
        LAYOUT_REGION* r = work[j];
        if (r == p || !usable(r) || (r->line_count != 1 && r->line_count != 2) || r->vertical != want_vertical ||
            !strong_enough(r, page_stroke) || fabs(r->stroke_width - p->stroke_width) > 3)
          continue;
        // References to the live boxes, taken anew for each candidate, so an earlier merge in this
        // loop already counts.
        const BOX16 &pb = p->box, &rb = r->box;
        int32_t overlap, p_size, r_size, gap;
        if (!vertical) {
          overlap = (pb.top < rb.top ? pb.top : rb.top) - (pb.bottom > rb.bottom ? pb.bottom : rb.bottom);
          p_size = box_height(pb);
          r_size = box_height(rb);
          // Measured from the region that starts first; overlapping boxes give a negative gap,
          // which passes the limit.
          gap = pb.left < rb.left ? rb.left - pb.right : pb.left - rb.right;
        } else {
          overlap = (pb.right < rb.right ? pb.right : rb.right) - (pb.left > rb.left ? pb.left : rb.left);
          p_size = box_width(pb);
          r_size = box_width(rb);
          gap = pb.bottom >= rb.bottom ? pb.bottom - rb.top : rb.bottom - pb.top;
        }
        // u / size >= 0.6, kept free of a division by an empty size.
        if (!(overlap >= 0.6 * r_size && (r_size > 0 || overlap > 0)) &&
            !(overlap >= 0.6 * p_size && (p_size > 0 || overlap > 0)))
          continue;
        // Two lines are accepted only if together they are hardly taller than p, as with a line
        // wrongly counted as two.
        if (r->line_count == 2 && r_size > 1.25 * p_size) continue;
        if (gap > limit) continue;
        absorb(p, r);
        merged = true;
      }
    }
  }
  // Done once at the end, since boxes may grow several times; absorbed regions are skipped by
  // their null block.
  for (int32_t i = 0; i < count; ++i)
    if (regions[i]->block && regions[i]->block->source_block)
      regions[i]->block->source_block->outline.box = regions[i]->box;
  free(work);
  return 1;
}

// The right end of r's ink in the band of rows [bottom, top]: the blobs whose
// middle row lies in the band. Below `none` when r has none there.
int32_t ink_right_in_band(const LAYOUT_REGION* r, int32_t bottom, int32_t top, int32_t none) {
  int32_t right = none;
  for_each_element<BLOBNBOX>(r->block->blob_list, [&](BLOBNBOX* b) {
    if (box_empty(b->box)) return;
    // The middle decides, so a blob that merely reaches into the band from a neighbouring row is
    // left out.
    const int32_t middle = (b->box.top + b->box.bottom) / 2;
    if (middle >= bottom && middle <= top && b->box.right > right) right = b->box.right;
  });
  return right;
}

// Whether the tail p starts a column beside r: a region other than both
// starts within half a row of p's left and stands beside r over at least a
// row above or below p's row. A gutter as narrow as a word space shows so.
bool starts_column_beside(LAYOUT_REGION* const* regions, int32_t count, const LAYOUT_REGION* p,
                          const LAYOUT_REGION* r, int32_t h) {
  const BOX16 &pb = p->box, &rb = r->box;
  for (int32_t k = 0; k < count; ++k) {
    const LAYOUT_REGION* q = regions[k];
    if (!q || q == p || q == r || !usable(q) || q->vertical) continue;
    const BOX16& qb = q->box;
    if (box_empty(qb) || abs(qb.left - pb.left) > h / 2) continue;
    const int32_t bottom = qb.bottom > rb.bottom ? qb.bottom : rb.bottom;
    const int32_t top = qb.top < rb.top ? qb.top : rb.top;
    // Rows of r beside q, p's own row left out.
    int32_t beside = top - bottom;
    const int32_t row_bottom = bottom > pb.bottom ? bottom : pb.bottom;
    const int32_t row_top = top < pb.top ? top : pb.top;
    if (row_top > row_bottom) beside -= row_top - row_bottom;
    if (beside >= h) return true;
  }
  return false;
}

}  // namespace

int dissolve_fine_texture_regions(sdk_instance* instance, LAYOUT_REGION* regions, int32_t count,
                                  BLOBNBOX_LIST* discard) {
  if (!instance || !regions) return 1;
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION& region = regions[i];
    // The block test has to stand first because the texture test reads the block's blobs.
    if (!region.block || !is_fine_texture(region) || instance->page_resolution < 250) continue;
    if (discard) move_list_to_end(&region.block->blob_list, discard);
    destroy_region_block(region.block);
    region.block = nullptr;
    region.removed = 1;
  }
  return 1;
}

int compare_region_bottom(const void* a, const void* b) {
  const LAYOUT_REGION* p = *static_cast<LAYOUT_REGION* const*>(a);
  const LAYOUT_REGION* q = *static_cast<LAYOUT_REGION* const*>(b);
  return p->box.bottom - q->box.bottom;
}

int compare_region_left(const void* a, const void* b) {
  const LAYOUT_REGION* p = *static_cast<LAYOUT_REGION* const*>(a);
  const LAYOUT_REGION* q = *static_cast<LAYOUT_REGION* const*>(b);
  return p->box.left - q->box.left;
}

int merge_line_regions_horizontal(LAYOUT_REGION** regions, int32_t count, double page_stroke) {
  return merge_line_regions(regions, count, page_stroke, false);
}

int merge_line_regions_vertical(LAYOUT_REGION** regions, int32_t count, double page_stroke) {
  return merge_line_regions(regions, count, page_stroke, true);
}

int join_line_tails(LAYOUT_REGION** regions, int32_t count) {
  if (!regions || count <= 0) return 1;
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* p = regions[i];
    if (!p || !usable(p) || p->line_count != 1 || p->vertical) continue;
    // Refers to p's own box, which absorbing p into r leaves unchanged.
    const BOX16& pb = p->box;
    const int32_t h = box_height(pb);
    if (h <= 0) continue;
    for (int32_t j = 0; j < count; ++j) {
      LAYOUT_REGION* r = regions[j];
      if (!r || r == p || !usable(r) || r->line_count < 2 || r->vertical) continue;
      const BOX16& rb = r->box;
      // The tail sits on one of r's rows, wholly inside r's height.
      if (pb.top > rb.top + h / 4 || pb.bottom < rb.bottom - h / 4 || pb.left <= rb.left) continue;
      // An unknown line height of zero or less skips this test; a known height of 40 admits tails
      // from 24 to 60.
      if (r->line_height > 0 && (h > 1.5 * r->line_height || h < 0.6 * r->line_height)) continue;
      const double sp = p->stroke_width, sr = r->stroke_width;
      if (sp <= 0 || sr <= 0 || sp > 1.5 * sr || sr > 1.5 * sp) continue;
      const int32_t none = INT32_MIN;
      // The band is trimmed by a quarter at both ends to keep adjoining rows out: a tail from 100
      // to 140 looks at middles from 110 to 130.
      const int32_t right = ink_right_in_band(r, pb.bottom + h / 4, pb.top - h / 4, none);
      // A word space beyond that row's last ink, not a column gap.
      if (right == none || pb.left < right || pb.left - right > h) continue;
      // Asked only when the tail lies beyond r's whole box; inside it, the tail fills the end of a
      // short row.
      if (pb.left >= rb.right && starts_column_beside(regions, count, p, r, h)) continue;
      // Here the larger region takes in the line, the reverse of the merge above where the
      // one-line region grows.
      absorb(r, p);
      if (r->block->source_block) r->block->source_block->outline.box = r->box;
      // The tail has lost its block, so it must not be offered to another region.
      break;
    }
  }
  return 1;
}
