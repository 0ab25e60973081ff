/*
 * Decides a region's text direction by letting each node vote with its first usable neighbour
 * link. Instance settings come first: they either force a horizontal answer or choose between two
 * size tests, one for cjk_mode 1 and one for other data. A single walk then sums pairs, stroke
 * widths and link distances, and only a strict majority of stacked pairs leads on to the choice of
 * rotation angle.
 */
#include "layout/region_direction.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/blob_box.h"
#include "layout/rotation_estimate.h"

namespace {

struct SHAPE {
  int32_t w, h, size, thickness;
  bool empty;
};

SHAPE shape_of(const LAYOUT_NODE* node) {
  const BOX16& b = node->blob->box;
  SHAPE s{0, 0, 0, 0, b.null_box()};
  if (!s.empty) {
    s.w = static_cast<int16_t>(b.right - b.left);
    s.h = static_cast<int16_t>(b.top - b.bottom);
    s.size = s.w > s.h ? s.w : s.h;
    s.thickness = s.w < s.h ? s.w : s.h;
  }
  return s;
}

bool latin_usable(const SHAPE& s, double stroke) {
  // The thickness test must come before the division. The ratio is an integer one, so 37 by 2
  // gives 18 and passes, while 38 by 2 gives 19 and fails.
  return !s.empty && s.thickness != 0 && !(4 * stroke > s.size) && s.size / s.thickness <= 18;
}

int horizontal(LAYOUT_REGION* region) {
  region->vertical = 0;
  region->rotation_angle = 0;
  region->rotation_confidence = 100;
  return 1;
}

}  // namespace

int classify_region_direction(sdk_instance* instance, LAYOUT_REGION* region) {
  if (!instance || !region) return -13;
  region->vertical = 0;
  region->blob_count = 0;
  int32_t node_count = 0;
  for (const LAYOUT_NODE* node = region->first_node; node; node = node->region_next) ++node_count;
  bool cjk_test;
  if (instance->detect_vertical_zones == 2) {
    region->blob_count = node_count;
    return horizontal(region);
  } else if (instance->detect_vertical_zones == 0) {
    if (!(instance->cjk_mode == 1 && instance->language_code != 3)) {
      region->blob_count = node_count;
      return horizontal(region);
    }
    cjk_test = true;
  } else {
    if (instance->language_code == 3) {
      region->blob_count = node_count;
      return horizontal(region);
    }
    cjk_test = instance->cjk_mode == 1;
  }

  int32_t factor = 5;
  if (cjk_test) {
    int32_t big = 0;
    for (const LAYOUT_NODE* node = region->first_node; node; node = node->region_next)
      if (node->neighbour_count > 0 && shape_of(node).size >= 10 * node->stroke_width) ++big;
    // The stricter factor needs a third of all nodes, linked or not, to be big: of 30 nodes, 9 big
    // ones keep 5 and 10 raise it to 10.
    factor = big < node_count / 3 ? 5 : 10;
  }

  int32_t pairs = 0, vertical_pairs = 0, vertical_distance = 0, eligible = 0, tall = 0, wide = 0;
  double stroke_sum = 0, aspect_sum = 0;
  for (const LAYOUT_NODE* p = region->first_node; p; p = p->region_next) {
    if (p->neighbour_count == 0) continue;
    const double s = p->stroke_width;
    const SHAPE sp = shape_of(p);
    const LAYOUT_NODE* q = nullptr;
    int32_t d = 0;
    if (cjk_test) {
      if (factor * s > sp.size) continue;
      for (int i = 0; i < p->neighbour_count && !q; ++i) {
        if (p->neighbour_distances[i] == 0) continue;
        if (factor * s > shape_of(p->neighbours[i]).size) continue;
        q = p->neighbours[i];
        d = p->neighbour_distances[i];
      }
    } else {
      if (!latin_usable(sp, s)) continue;
      if (sp.w < sp.h) {
        ++tall;
        aspect_sum += static_cast<double>(sp.size) / sp.thickness;
      } else if (sp.h < sp.w) {
        ++wide;
      }
      // Counted before a partner is sought, so unlinked nodes still weigh in the tall share;
      // square ones are eligible but neither tall nor wide.
      ++eligible;
      for (int i = 0; i < p->neighbour_count && !q; ++i) {
        if (p->neighbour_distances[i] == 0) continue;
        if (!latin_usable(shape_of(p->neighbours[i]), s)) continue;
        q = p->neighbours[i];
        d = p->neighbour_distances[i];
      }
    }
    if (!q) continue;
    ++pairs;
    stroke_sum += s;
    const SHAPE sq = shape_of(q);
    // A pair votes vertical only when its sizes differ by less than five strokes; equal centre
    // distances on both axes count as horizontal.
    if (5 * s > abs(sq.size - sp.size) && abs(q->centre_y - p->centre_y) > abs(q->centre_x - p->centre_x)) {
      ++vertical_pairs;
      vertical_distance += d;
    }
  }
  region->blob_count = node_count;

  // With 5 pairs, 5 / 2 is 2, so 3 vertical ones are needed. The zero test also protects the
  // division by vertical_pairs below.
  if (vertical_pairs == 0 || pairs / 2 >= vertical_pairs) return horizontal(region);
  region->vertical = 1;
  if (instance->cjk_mode == 1) {
    region->rotation_angle = 0;
    return 1;
  }
  const double m = 1.5 * stroke_sum / pairs;
  const int32_t v = vertical_distance / vertical_pairs;
  // Mostly upright shapes mean stacked but unturned letters. Since tall exceeds wide it is at
  // least 1, which makes the average aspect division valid.
  if (tall > wide && tall >= (2 * eligible) / 3 && aspect_sum / tall > 1.1) {
    region->rotation_angle = 0;
    return 1;
  }
  // Turned text has tight links: a mean stroke of 4 gives m = 6, so a mean distance of 5 goes on
  // to 90 degrees and 6 does not.
  if (!(m > v)) {
    region->rotation_angle = 0;
    return 1;
  }
  region->rotation_angle = 90;
  region->rotation_confidence = 100;
  if (!instance->detect_zone_rotation_angle) return 1;
  float angle = 0, spare = 0;
  int32_t confidence = 0;
  int status = estimate_rotation_direction(instance, region, &angle, &spare, &confidence);
  if (status != 1) return status;
  int32_t degrees = static_cast<int32_t>(angle);
  // Negative angles are brought into the positive range, so -90 is stored as 270.
  region->rotation_angle = degrees < 0 ? degrees + 360 : degrees;
  region->rotation_confidence = confidence;
  return 1;
}
