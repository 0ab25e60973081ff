/*
 * Decides whether the glyphs of a region stand upright or are turned by 180 degrees, with helpers
 * for turning a box, ordering records and sharing blobs out among bands. estimate_flip_direction
 * collects the top and bottom edge centres of the qualifying nodes, gets a peak and a count for
 * each set, and picks one of three routes from them. Where the two sets come out close,
 * vote_hole_level can decide by the holes above and below centre. Once the arguments are accepted
 * for a horizontal region, every exit clears the nodes' line pointers.
 */
#include "layout/flip_estimate.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "layout/rotation_estimate.h"

namespace {

// Bounds the node walks, so that a list linked into a ring still ends.
constexpr int32_t kMaxSteps = 1 << 22;

int32_t box_area(const BOX16& b) { return b.null_box() ? 0 : (b.right - b.left) * (b.top - b.bottom); }

// Outline data goes before polygon data: a blob whose outline_blob fails the test is not tried as
// a polygon. outer and hole are written only when the answer is true.
bool single_hole(const BLOBNBOX* blob, BOX16* outer, BOX16* hole) {
  if (blob->outline_blob) {
    const CHAIN_OUTLINE_LIST& list = blob->outline_blob->outlines;
    if (list.length() != 1) return false;
    const CHAIN_OUTLINE* o = list.first_outline();
    if (o->children.length() != 1) return false;
    *outer = o->box;
    *hole = o->children.first_outline()->box;
    return true;
  }
  if (blob->polygon_blob) {
    const OUTLINE_LIST& list = blob->polygon_blob->outlines;
    if (list.length() != 1) return false;
    const OUTLINE* o = list.first_outline();
    if (o->children.length() != 1) return false;
    *outer = o->box;
    *hole = o->children.first_outline()->box;
    return true;
  }
  return false;
}

void clear_lines(LAYOUT_REGION* region) {
  int32_t guard = 0;
  for (LAYOUT_NODE* n = region->first_node; n && guard < kMaxSteps; n = n->region_next, ++guard) n->line = nullptr;
}

// Index of the last band whose bottom is at or below y, so the bands must ascend. Bottoms 0, 100
// and 200 with y = 150 give 1; a y under the second bottom gives 0, even when it lies below the
// first band.
int32_t band_of(TO_TEXT_BLOCK** bips, TEXT_BLOCK** bands, int32_t count, int32_t y, bool by_text) {
  int32_t k = 0;
  for (int32_t i = 1; i < count; ++i) {
    const BOX16& box = by_text ? bands[i]->outline.box
                               : (bips[i]->source_block ? bips[i]->source_block->outline.box : bands[i]->outline.box);
    if (box.bottom <= y)
      k = i;
    else
      break;
  }
  return k;
}

}  // namespace

int vote_hole_level(sdk_instance*, const LAYOUT_REGION* region, int32_t* above, int32_t* below) {
  if (!region || region->vertical) return -1;
  int32_t ha = 0, hb = 0, guard = 0;
  for (const LAYOUT_NODE* node = region->first_node; node && guard < kMaxSteps; node = node->region_next, ++guard) {
    if (!node->blob) continue;
    const int32_t area = box_area(node->blob->box);
    BOX16 o, h;
    if (!single_hole(node->blob, &o, &h)) continue;
    if (area == 0 || static_cast<float>(box_area(h)) / static_cast<float>(area) < 0.02f) continue;
    if (!(o.top >= h.top && o.right >= h.right && h.left >= o.left)) continue;
    bool off_middle;
    if (o.null_box()) {
      off_middle = h.bottom >= o.bottom || o.top >= h.top;
    } else {
      // For an outer box from 0 to 30, t is 10. A hole from 5 to 25 covers the middle third and
      // gives no vote. One from 12 to 26 does: its centre 19 against 15 makes u = -4, which counts
      // as above.
      const int32_t t = (o.top - o.bottom) / 3;
      off_middle = h.bottom >= o.bottom + t || o.top - t >= h.top;
    }
    if (!off_middle) continue;
    const int32_t u = (o.bottom + o.top) / 2 - (h.bottom + h.top) / 2;
    if (u < 0)
      ++ha;
    else if (u > 0)
      ++hb;
  }
  if (above) {
    *above = ha;
    if (below) *below = hb;
  }
  return ha < hb ? 1 : (ha == hb ? -1 : 0);
}

int estimate_flip_direction(sdk_instance* instance, LAYOUT_REGION* region, float* angle, float* spare,
                            int32_t* confidence) {
  if (!instance || !region || !angle || !spare) return -13;
  if (region->vertical) return 1;
  *angle = 0;
  *spare = 0;
  int32_t n = 0, guard = 0;
  for (const LAYOUT_NODE* node = region->first_node; node && guard < kMaxSteps; node = node->region_next, ++guard)
    if (node->blob && rotation_node_qualifies(node)) ++n;
  if (n == 0) {
    clear_lines(region);
    if (confidence) *confidence = -1;
    return 1;
  }
  auto* tops = static_cast<LAYOUT_FPOINT*>(malloc(sizeof(LAYOUT_FPOINT) * static_cast<size_t>(n)));
  auto* bottoms = static_cast<LAYOUT_FPOINT*>(malloc(sizeof(LAYOUT_FPOINT) * static_cast<size_t>(n)));
  if (!tops || !bottoms) {
    free(tops);
    free(bottoms);
    clear_lines(region);
    return 2;
  }
  int32_t k = 0;
  guard = 0;
  for (const LAYOUT_NODE* node = region->first_node; node && k < n && guard < kMaxSteps;
       node = node->region_next, ++guard) {
    // The same test as in the counting walk, so k ends at n and both arrays are full when the
    // alignment calls read n points.
    if (!node->blob || !rotation_node_qualifies(node)) continue;
    const BOX16& b = node->blob->box;
    const float c = (b.left + b.right) * 0.5f;
    tops[k] = LAYOUT_FPOINT{c, static_cast<float>(b.top)};
    bottoms[k] = LAYOUT_FPOINT{c, static_cast<float>(b.bottom)};
    ++k;
  }
  float pt = 0, pb = 0;
  int32_t ot = 0, ob = 0;
  int status = direction_alignment_peak(instance, tops, n, &pt, &ot);
  if (status == 1) status = direction_alignment_peak(instance, bottoms, n, &pb, &ob);
  free(tops);
  free(bottoms);
  if (status != 1) {
    clear_lines(region);
    return status;
  }
  const double d = fabs(static_cast<double>(pt) - pb);
  const float phi = pt > pb ? pt : pb, plo = pt > pb ? pb : pt;
  const int32_t ohi = ot > ob ? ot : ob, olo = ot > ob ? ob : ot;
  enum { kRouteA, kRouteE, kRouteV } route;
  // Peaks of 200 and 207 differ by 7, which is 3.5 percent of the lower one, and so count as
  // nearly equal.
  if (d < 6.5 || (plo != 0 ? 100 * d / plo < 4 : false)) {
    route = kRouteE;
  } else if (plo != 0 && phi / plo < 1.25 && plo > 50) {
    if (ohi == 0)
      route = kRouteV;
    else if (olo == 0 || n <= 99 || n / 5 >= ohi)
      route = kRouteA;
    else if (static_cast<double>(ohi) / olo < 1.5)
      route = kRouteV;
    else
      route = kRouteA;
  } else {
    route = kRouteA;
  }
  bool flip = false;
  int32_t conf = 0;
  int32_t ha = 0, hb = 0, v = -1;
  auto route_v = [&]() {
    if (v == 1) {
      flip = true;
      // The vote margin sets the confidence: 5 holes above and 12 below give 3 * 7 + 10 = 31, and
      // 75 is the ceiling. A tie falls back to the peaks with confidence 10.
      conf = std::min(3 * (hb - ha), 65) + 10;
    } else if (v == 0) {
      flip = false;
      conf = std::min(3 * (ha - hb), 65) + 10;
    } else {
      flip = pt > pb;
      conf = 10;
    }
  };
  if (route == kRouteA) {
    // Upright text rests on its baseline, so its bottoms line up better; a higher peak for the
    // tops speaks for upside down.
    flip = pt > pb;
    conf = route_a_confidence(d, n, phi, plo, ohi, olo);
  } else if (route == kRouteV) {
    v = vote_hole_level(instance, region, &ha, &hb);
    route_v();
  } else {
    v = vote_hole_level(instance, region, &ha, &hb);
    bool to_k = false, decided = false;
    if (d > 3.5 && n > 29) {
      if (ot == 0) {
        if (ob > n / 4) {
          flip = true;
          conf = 65;
          decided = true;
        } else {
          // to_k only admits the large-region test further down; whenever nothing has been decided
          // after that, route_v settles the result.
          to_k = true;
        }
      } else if (ob == 0) {
        if (ot > n / 4) {
          flip = false;
          conf = 65;
          decided = true;
        } else {
          to_k = true;
        }
      } else if (ob > n / 5 && ob / ot > 2) {
        // The quotient is an integer, so more than 2 means at least three times: 15 against 5
        // qualifies, 14 against 5 does not.
        flip = true;
        conf = 55;
        decided = true;
      } else if (ot > n / 5 && ot / ob > 2) {
        flip = false;
        conf = 55;
        decided = true;
      } else {
        to_k = true;
      }
    } else if (n > 19) {
      to_k = true;
    } else if (d < 1.5 && ((hb - ha <= 2 && ha > 0) || (ha == 0 && hb <= 1))) {
      flip = false;
      conf = 0;
      decided = true;
    }
    if (!decided && to_k && n > 500 && d < 2.5 && hb - ha <= 9 && ha > 24 &&
        static_cast<double>(ot) / n > 0.85 && static_cast<double>(ob) / n > 0.85) {
      flip = false;
      conf = 0;
      decided = true;
    }
    if (!decided) route_v();
  }
  if (flip) *angle += 180;
  clear_lines(region);
  if (confidence) *confidence = conf;
  return 1;
}

BOX16* rotate_box(BOX16* out, const BOX16* in, const float vector[2]) {
  if (!out || !in || !vector) return out;
  const float cs = vector[0], sn = vector[1];
  auto turn = [&](int32_t x, int32_t y) {
    const float xs = static_cast<float>(x) * cs + static_cast<float>(y) * sn;
    const float ys = static_cast<float>(y) * cs - static_cast<float>(x) * sn;
    // Halves round up, and the result has to fit 16 bits. The vector (0, 1) takes (10, 20) to (20,
    // -10).
    return ICOORD(static_cast<int16_t>(floor(static_cast<double>(xs) + 0.5)),
                  static_cast<int16_t>(floor(static_cast<double>(ys) + 0.5)));
  };
  *out = BOX16::from_corners(turn(in->left, in->bottom), turn(in->right, in->top));
  return out;
}

int compare_first_int16(const void* a, const void* b) {
  const int16_t x = **static_cast<const int16_t* const*>(a);
  const int16_t y = **static_cast<const int16_t* const*>(b);
  return static_cast<int>(x) - static_cast<int>(y);
}

void distribute_block_to_bands(TEXT_BLOCK* source, TO_TEXT_BLOCK* source_bip, TEXT_BLOCK** bands,
                               TO_TEXT_BLOCK** band_bips, int32_t count) {
  if (!source || !source_bip || !bands || !band_bips || count < 1) return;
  BLOBNBOX_LIST* lists[5] = {&source_bip->large_list, &source_bip->small_list, &source_bip->noise_list,
                             &source_bip->underline_list, &source_bip->blob_list};
  // All five lists end up in the bands' blob_list. source_bip must not be one of band_bips,
  // because its blob_list could then be refilled as it empties and the loop would not end.
  for (BLOBNBOX_LIST* list : lists)
    while (!list->is_empty()) {
      SLINK_ITERATOR it(list);
      auto* b = static_cast<BLOBNBOX*>(it.extract());
      const int32_t y = (b->box.bottom + b->box.top) / 2;
      band_bips[band_of(band_bips, bands, count, y, false)]->blob_list.append_element(b);
    }
  C_BLOB_LIST* outlines[2] = {&source->blobs, &source->second_blobs};
  for (int k = 0; k < 2; ++k)
    while (!outlines[k]->is_empty()) {
      SLINK_ITERATOR it(outlines[k]);
      auto* blob = static_cast<C_BLOB*>(it.extract());
      const BOX16 box = blob->bounding_box();
      const int32_t y = (box.bottom + box.top) / 2;
      // Here the bands' own boxes decide, and each blob stays in its kind of list, blobs or
      // second_blobs.
      TEXT_BLOCK* band = bands[band_of(band_bips, bands, count, y, true)];
      (k == 0 ? band->blobs : band->second_blobs).append_element(blob);
    }
}
