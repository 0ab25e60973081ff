/*
 * Reduces the number of regions by moving blobs between them according to stroke width and
 * distance. A threshold learnt from all strokes first selects heavy regions, which join their
 * nearest similar region; then regions are classed as specks or not, and two passes merge specks
 * and thin regions into a neighbour or discard them. A region that gives up its blobs keeps its
 * record with a null block and a merged_into link. Node links still name the old region, so code
 * that reads them goes through resolve before touching a block.
 */
#include "layout/stroke_consolidation.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "cutil/engine_qsort.h"
#include "layout/block_services.h"

namespace {

bool box_empty(const BOX16& b) { return b.right < b.left || b.top < b.bottom; }
int32_t max_side(const BOX16& b) {
  if (box_empty(b)) return 0;
  const int32_t w = b.right - b.left, h = b.top - b.bottom;
  return w > h ? w : h;
}
int32_t min_side(const BOX16& b) {
  if (box_empty(b)) return 0;
  const int32_t w = b.right - b.left, h = b.top - b.bottom;
  return w < h ? w : h;
}

// Follows merge links to the region that holds the blobs now.
LAYOUT_REGION* resolve(LAYOUT_REGION* r) {
  while (r && !r->block) r = r->merged_into;
  // Null when the links end at a region whose block was discarded without a merge, so callers test
  // the result.
  return r;
}

// Inserts every element of `from` after the first element of `to`.
void splice_after_first(SLINK_LIST* from, SLINK_LIST* to) {
  if (from->is_empty()) return;
  if (to->is_empty()) {
    to->last = from->last;
    from->last = nullptr;
    return;
  }
  // The lists are circular and known by their last element, so the first is last->next. Splicing
  // X, Y into A, B, C gives A, X, Y, B, C; if A was alone, last must move to Y.
  SLINK* first = to->last->next;
  SLINK* from_first = from->last->next;
  from->last->next = first->next;
  first->next = from_first;
  if (to->last == first) to->last = from->last;
  from->last = nullptr;
}

// Both regions need a block and must differ. The blobs move before the source block is destroyed,
// and the link is what lets resolve find them later. Box and blob count are left to the caller.
void merge_into(LAYOUT_REGION* source, LAYOUT_REGION* target) {
  splice_after_first(&source->block->blob_list, &target->block->blob_list);
  destroy_region_block(source->block);
  source->block = nullptr;
  source->merged_into = target;
}

// Sorts values in place and needs n of at least 1. Twice the median is the base, raised to 10 if
// lower; strokes above it pull the result up. For 4, 5, 6, 20, 24 the base is 12, the mean above
// it 22, and the result (22 + 12) / 2 - 1.5 = 15.5.
float heavy_threshold(float* values, int32_t n) {
  engine_qsort(values, static_cast<size_t>(n), sizeof(float), compare_floats_ascending);
  const float largest = values[n - 1];
  float y = 2 * values[n >> 1];
  if (y < 10) {
    if (largest <= 10) return 10;
    y = 10;
  } else if (largest <= y) {
    return y;
  }
  float sum = 0;
  int32_t k = 0;
  for (int32_t i = n - 1; i >= 0 && values[i] > y; --i) {
    sum += values[i];
    ++k;
  }
  const float t = ((sum / k) + y) * 0.5f - 1.5f;
  return t > 10 ? t : 10;
}

bool heavy_candidate(const LAYOUT_REGION* c, const LAYOUT_REGION* x, float threshold) {
  if (!x || x->picture || x == c || x->stroke_width < threshold) return false;
  const double diff = fabs(x->stroke_width - c->stroke_width);
  if (diff > 7) return false;
  // Strokes up to 4 apart match outright; from there to 7 the line heights must agree as well.
  // Strokes 16 and 21 match with line heights 30 and 40 (0.75) but not with 30 and 50 (0.6).
  if (diff > 4) {
    const int32_t lo = c->line_height < x->line_height ? c->line_height : x->line_height;
    const int32_t hi = c->line_height < x->line_height ? x->line_height : c->line_height;
    // Two regions without a line height count as alike.
    const float ratio = hi > 0 ? static_cast<float>(lo) / static_cast<float>(hi) : 1.0f;
    if (ratio < 0.7f) return false;
  }
  return true;
}

void merge_heavy_regions(LAYOUT_REGION** regions, int32_t count, float threshold) {
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* c = regions[i];
    if (!c->block || c->stroke_width < threshold) continue;
    LAYOUT_REGION* best = nullptr;
    int64_t best_distance = 999999999;
    for_each_element<BLOBNBOX>(c->block->blob_list, [&](BLOBNBOX* b) {
      const LAYOUT_NODE* node = b->layout_node;
      if (!node) return;
      for (int32_t j = 0; j < node->neighbour_count && j < kLayoutMaxNeighbours; ++j) {
        const LAYOUT_NODE* n = node->neighbours[j];
        if (!n) continue;
        // The neighbour's region may have been merged earlier in this loop, so the link is
        // followed to the current holder.
        LAYOUT_REGION* x = resolve(n->region);
        if (!heavy_candidate(c, x, threshold)) continue;
        if (node->neighbour_distances[j] < best_distance) {
          best_distance = node->neighbour_distances[j];
          best = x;
        }
      }
    });
    // Box distances to all regions are a fallback for when no node link led to a candidate.
    if (!best) {
      for (int32_t k = 0; k < count; ++k) {
        LAYOUT_REGION* x = resolve(regions[k]);
        if (!heavy_candidate(c, x, threshold)) continue;
        const int32_t d = region_box_gap(x->box, c->box);
        if (d < best_distance) {
          best_distance = d;
          best = x;
        }
      }
    }
    // The gap must stay below six times the mean stroke: for strokes 12 and 14 that is 78, so 77
    // merges and 78 does not.
    if (!best || !((c->stroke_width + best->stroke_width) * 6 * 0.5 > static_cast<double>(best_distance))) continue;
    LAYOUT_REGION* x = resolve(best);
    if (!x || x == c) continue;
    const int32_t added = c->blob_count;
    const BOX16 box = c->box;
    merge_into(c, x);
    // The target's stroke_width stays as it was, so later comparisons do not drift as regions join
    // it.
    x->box += box;
    x->blob_count += added;
  }
}

struct SPECK_REF {
  int32_t r5;
  int32_t r3;
};

// Both limits rest on the mean of page and region stroke, divided by scale, which must be
// positive. Page 4 and region 2 give 15 and 9 at scale 1, and 10 and 6 at scale 1.5.
SPECK_REF speck_reference(const LAYOUT_REGION* r, float scale) {
  const double ref = (r->page_stroke_width + r->stroke_width) * 0.5 / scale;
  return {static_cast<int32_t>(ceil(5 * ref)), static_cast<int32_t>(ceil(3 * ref))};
}

// Best neighbour region for a region of specks (or a thin one), by the
// node links of its blobs.
LAYOUT_REGION* speck_target(LAYOUT_REGION* r, int64_t* distance) {
  LAYOUT_REGION* best = nullptr;
  *distance = 999999999;
  for_each_element<BLOBNBOX>(r->block->blob_list, [&](BLOBNBOX* b) {
    const LAYOUT_NODE* node = b->layout_node;
    if (!node) return;
    for (int32_t j = 0; j < node->neighbour_count && j < kLayoutMaxNeighbours; ++j) {
      const LAYOUT_NODE* n = node->neighbours[j];
      if (!n) continue;
      LAYOUT_REGION* u = resolve(n->region);
      if (!u || u == r || u->picture) continue;
      const int32_t rm = max_side(r->box), um = max_side(u->box);
      const int64_t m = rm > um ? rm : um;
      const int64_t centre_gap = llabs(int64_t((u->box.left + u->box.right) / 2) - (r->box.left + r->box.right) / 2) +
                                 llabs(int64_t((u->box.bottom + u->box.top) / 2) - (r->box.bottom + r->box.top) / 2);
      // A faint region is refused when the centres are further apart, summed over both axes, than
      // four times the longer box side.
      if (u->stroke_width < 2 && 4 * m < centre_gap) continue;
      float ratio;
      if (u->stroke_width == 0) {
        ratio = r->stroke_width == 0 ? 1.0f : 0.0f;  // no stroke against one: unlike
      } else {
        ratio = static_cast<float>(r->stroke_width / u->stroke_width);
        if (ratio > 1) ratio = 1 / ratio;
      }
      const BOX16 nb = n->blob ? n->blob->box : BOX16();
      const int32_t a = max_side(b->box) > max_side(nb) ? max_side(b->box) : max_side(nb);
      const int32_t d = min_side(b->box) < min_side(nb) ? min_side(b->box) : min_side(nb);
      const int64_t l1 = llabs(int64_t(node->centre_x) - n->centre_x) + llabs(int64_t(node->centre_y) - n->centre_y);
      // Strokes 2 and 4 give 0.5, which passes unless the blobs are both far apart for their size
      // and more than 10 across on the narrowest side. Below 0.4 nothing helps.
      if (ratio < 0.4f || (ratio < 0.55f && l1 > a && d > 10)) continue;
      if (node->neighbour_distances[j] < *distance) {
        *distance = node->neighbour_distances[j];
        best = u;
      }
    }
  });
  return best;
}

bool inside(const BOX16& a, const BOX16& b) {
  return a.left >= b.left && a.right <= b.right && a.bottom >= b.bottom && a.top <= b.top;
}

}  // namespace

int compare_floats_ascending(const void* a, const void* b) {
  const float d = *static_cast<const float*>(a) - *static_cast<const float*>(b);
  // Returns the sign of the difference; a cast to int would make 3.2 and 3.6 equal.
  return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int region_box_gap(BOX16 a, BOX16 b) {
  const BOX16 i = a.intersection(b);
  if (!box_empty(i) && i.left >= 0 && i.bottom >= 0 && i.right >= 0 && i.top >= 0) return 0;
  int64_t dx = 0, dy = 0;
  // An axis on which the boxes overlap adds nothing. Gaps of 3 and 4 give 5.
  if (a.left < b.left) dx = b.left - a.right > 0 ? b.left - a.right : 0;
  else if (a.left > b.left) dx = a.left - b.right > 0 ? a.left - b.right : 0;
  if (a.bottom < b.bottom) dy = b.bottom - a.top > 0 ? b.bottom - a.top : 0;
  else if (a.bottom > b.bottom) dy = a.bottom - b.top > 0 ? a.bottom - b.top : 0;
  return static_cast<int>(sqrt(static_cast<double>(dx * dx + dy * dy)));
}

int consolidate_regions_by_stroke(sdk_instance* instance, LAYOUT_REGION** regions, int32_t count,
                                  SLINK_LIST* discard, float scale) {
  if (!instance || !regions || count <= 0) return 1;
  if (!(scale > 0)) scale = 1;  // the pass's scale is positive; guard the division
  float* strokes = static_cast<float*>(malloc(static_cast<size_t>(count) * sizeof(float)));
  if (!strokes) return 2;
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i)
    if (regions[i]->block) strokes[n++] = static_cast<float>(regions[i]->stroke_width);
  if (n == 0) {
    free(strokes);
    return 1;
  }
  const float threshold = heavy_threshold(strokes, n);
  free(strokes);
  merge_heavy_regions(regions, count, threshold);

  int32_t* large = static_cast<int32_t*>(calloc(static_cast<size_t>(count), sizeof(int32_t)));
  if (!large) return 2;
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = regions[i];
    if (!r->block) continue;
    // Assumed until a blob longer than r5 with a source_list of at most 1 disproves it. Meanwhile
    // large counts the blobs longer than r3, which later protects the region from being discarded.
    r->specks_only = 1;
    const SPECK_REF ref = speck_reference(r, scale);
    const int32_t h = max_side(r->box);
    if (h > ref.r5) {
      SLINK* first = r->block->blob_list.first();
      for (SLINK* p = first; p; p = p->next == first ? nullptr : p->next) {
        const BLOBNBOX* b = static_cast<BLOBNBOX*>(p);
        const int32_t l = max_side(b->box);
        if (l > ref.r3) ++large[i];
        if (l > ref.r5 && b->layout_node && b->layout_node->source_list <= 1) {
          r->specks_only = 0;
          break;
        }
      }
    } else if (h > ref.r3) {
      large[i] = 1;
    }
  }

  // The second pass sees the merges of the first and also takes thin regions, those with up to
  // four blobs and a short side under r5.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < count; ++i) {
      LAYOUT_REGION* r = regions[i];
      if (!r->block) continue;
      const SPECK_REF ref = speck_reference(r, scale);
      const bool thin = pass == 1 && !r->specks_only && r->blob_count <= 4 && min_side(r->box) < ref.r5;
      if (!r->specks_only && !thin) continue;
      int64_t distance = 0;
      LAYOUT_REGION* u = speck_target(r, &distance);
      bool merge = false;
      if (u && thin) {
        merge = distance < ref.r5 / 2;
      } else if (u) {
        // The neighbour's stroke should be no thinner. A slightly thinner one will do for up to
        // three blobs that are clearly lower than the neighbour's average.
        const bool acceptable = u->stroke_width >= r->stroke_width ||
                                (r->stroke_width - u->stroke_width < 2 && u->mean_blob_height * 0.75 > r->max_blob_height &&
                                 r->blob_count <= 3 && r->blob_count < u->blob_count);
        if (acceptable && (inside(r->box, u->box) || distance < ref.r5 / 2)) {
          // More than three blobs need a comparable stroke: from stroke 4 a neighbour of 8 is
          // accepted but not 9, and from stroke 2 one of 5 but not 6.
          merge = r->blob_count <= 3 ||
                  (r->stroke_width >= 3 && u->stroke_width / r->stroke_width <= 2) ||
                  (r->stroke_width < 3 && u->stroke_width - r->stroke_width < 4);
        }
      }
      if (merge) {
        LAYOUT_REGION* target = resolve(u);
        if (target && target != r) {
          // The box follows the blobs: later phases report and remove
          // regions by it (a halftone's dots merged into a tiny region
          // would otherwise be reported as that tiny area).
          const BOX16 box = r->box;
          merge_into(r, target);
          target->box += box;
          // The merge has cleared r->block, which the discard step below would dereference.
          continue;
        }
      }
      // Thin regions may merge but are not discarded.
      if (thin) continue;
      if (instance->layout_discard_isolated_specks && large[i] == 0) {
        if (discard) move_list_to_end(&r->block->blob_list, discard);
        destroy_region_block(r->block);
        r->block = nullptr;
      }
    }
  }
  free(large);
  return 1;
}
