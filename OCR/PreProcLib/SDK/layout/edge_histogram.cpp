/*
 * Sorts the outline edges of a region by angle into a histogram weighted by length.
 * region_edge_histogram picks the blobs, blob_edge_histogram turns each blob's outlines into
 * polygons, and add_edge_directions adds their edges, those of child outlines included. The
 * histogram and the total are only added to, so a caller that wants the figures of one region must
 * zero both first.
 */
#include "layout/edge_histogram.h"

#include <math.h>

#include "Engine/sdk_instance.h"
#include "textord/polygon_outline_ops.h"

float region_outline_limit(const LAYOUT_REGION* region) {
  double a = 5.0 * region->stroke_width, b = 0.9 * region->mean_blob_height;
  return static_cast<float>(a > b ? a : b);
}

void add_edge_directions(const OUTLINE* outline, int32_t* histogram, int32_t bins, int32_t* total) {
  if (!outline) return;
  if (const DLINK* last = outline->points.last) {
    // The points form a ring in which last->next is the first one; the do loop also handles a
    // single point.
    const DLINK* p = last->next;
    do {
      const POLY_POINT* point = static_cast<const POLY_POINT*>(p);
      float dx = point->vec.x, dy = point->vec.y;
      float angle = dx != 0 ? atanf(dy / dx) : (dy > 0 ? 1.5707963267948966f : 0.0f);
      int32_t length = static_cast<int32_t>(sqrtf(dx * dx + dy * dy));
      // With 18 bins an angle of 0 falls in bin 9 and 45 degrees in bin 13; +90 degrees computes
      // to 18 and is clamped to 17.
      int32_t bin = static_cast<int32_t>((angle + 1.5707963267948966f) / 3.14159265359 * bins);
      if (bin < 0) bin = 0;
      if (bin >= bins) bin = bins - 1;
      histogram[bin] += length;
      *total += length;
      p = p->next;
    } while (p != last->next);
  }
  for_each_element<OUTLINE>(outline->children,
                            [&](OUTLINE* child) { add_edge_directions(child, histogram, bins, total); });
}

int blob_edge_histogram(const BLOBNBOX* blob, const LAYOUT_REGION* region, int32_t* histogram, int32_t bins,
                        int32_t* total) {
  if (!blob->outline_blob) return 1;
  OUTLINE_LIST polygons;
  int status = approximate_outline_list(&blob->outline_blob->outlines, &polygons, region_outline_limit(region));
  if (status != 1) return status;
  merge_collinear_edges_list(&polygons);
  for_each_element<OUTLINE>(polygons, [&](OUTLINE* o) { add_edge_directions(o, histogram, bins, total); });
  return 1;
}

int region_edge_histogram(sdk_instance* instance, const LAYOUT_REGION* region, int32_t* histogram, int32_t bins,
                          int32_t* total) {
  if (!instance || !region || !histogram || bins <= 0 || !total) return -13;
  int status = 1;
  if (region->block) {
    for_each_element<BLOBNBOX>(region->block->blob_list, [&](BLOBNBOX* b) {
      // The callback cannot end the walk, so after a failure the remaining blobs are passed over
      // here.
      if (status != 1) return;
      // With a list blob height of 40 and a stroke of 4, a blob must be more than 16 high, and
      // above the instance's minimum too.
      int32_t h = b->box.null_box() ? 0 : b->box.top - b->box.bottom;
      if (h > 0.4 * region->list_blob_height && h > 3 * region->list_blob_stroke &&
          h > instance->layout_min_blob_height)
        status = blob_edge_histogram(b, region, histogram, bins, total);
    });
    return status;
  }
  for (const LAYOUT_NODE* node = region->first_node; node && status == 1; node = node->region_next)
    status = blob_edge_histogram(node->blob, region, histogram, bins, total);
  return status;
}
