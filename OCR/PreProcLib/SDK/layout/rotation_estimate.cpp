/*
 * Decides whether a vertical region is turned by -90 or 90 degrees and how sure that is.
 * estimate_rotation_direction makes two point sets from the qualifying boxes, one from their right
 * edges and one from their left, and direction_alignment_peak scores how well each set lines up.
 * The gap between the two scores, together with the box count, picks one of three routes: trust
 * the line-up, ask the holes, or weigh holes and flat edges together. The default is -90; a better
 * right-edge line-up or more holes left of centre argues for 90. Status 1 means success, except in
 * vote_hole_side, whose result is the vote itself.
 */
#include "layout/rotation_estimate.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/blob_box.h"
#include "ccstruct/statistics.h"
#include "layout/edge_histogram.h"
#include "textord/polygon_outline_ops.h"

namespace {

// A zero divisor gives a signed infinity, or 0 for 0/0, so the threshold tests below need no
// separate check: 3 against 0 passes any "at least" test, 0 against 0 passes none of the positive
// ones.
double ratio(double a, double b) {
  if (b != 0) return a / b;
  return a > 0 ? INFINITY : (a < 0 ? -INFINITY : 0.0);
}

template <typename OUT>
void for_each_of(const SLINK_LIST& list, OUT f) {
  // The list is circular and its head holds the last link, so the walk begins at last->next and
  // ends when it comes round to it again. An empty list has a null last.
  const SLINK* last = list.last;
  if (!last) return;
  const SLINK* p = last->next;
  do {
    const SLINK* next = p->next;
    f(p);
    p = next;
  } while (p != last->next);
}

struct HOLE_SHAPE {
  BOX16 outer, hole;
  bool found;
};

// The one outline with one child, from either kind of blob.
HOLE_SHAPE single_hole(const BLOBNBOX* blob) {
  // found stays false for no outline, several outlines, or an outline with no child or more than
  // one, and both boxes are then left as built here.
  HOLE_SHAPE s{BOX16(), BOX16(), false};
  if (blob->outline_blob) {
    const CHAIN_OUTLINE_LIST& list = blob->outline_blob->outlines;
    if (list.length() != 1) return s;
    const CHAIN_OUTLINE* o = list.first_outline();
    if (o->children.length() != 1) return s;
    s.outer = o->box;
    s.hole = o->children.first_outline()->box;
  } else if (blob->polygon_blob) {
    const OUTLINE_LIST& list = blob->polygon_blob->outlines;
    if (list.length() != 1) return s;
    const OUTLINE* o = list.first_outline();
    if (o->children.length() != 1) return s;
    s.outer = o->box;
    s.hole = o->children.first_outline()->box;
  } else {
    return s;
  }
  s.found = true;
  return s;
}

int32_t box_area(const BOX16& b) { return b.null_box() ? 0 : (b.right - b.left) * (b.top - b.bottom); }


}  // namespace

int32_t route_a_confidence(double d, int32_t n, float phi, float plo, int32_t ohi, int32_t olo) {
  // d is the gap between the two peaks. The cases run from a wide gap to a narrow one, and more
  // than 200 boxes earn a higher score than fewer do.
  const bool many = n > 200;
  const int32_t s = static_cast<int32_t>(30 - d);
  const int32_t below_ten = static_cast<int32_t>(10 - d);
  if (d > 30) return many ? 100 : 90;
  if (d > 10) {
    // From 10 to 30 each unit short of 30 costs one point, or half a point when one peak is at
    // least twice the other. With d = 20 and n = 300, s is 10: a double peak gives 95, otherwise
    // the result is 90 or 85 depending on the off counts.
    if (ratio(phi, plo) >= 2) return many ? 100 - s / 2 : 90 - s / 2;
    if (!many) return 80 - s;
    return olo != 0 && ohi / olo >= 2 ? 100 - s : 95 - s;
  }
  if (d == 10) return -1;
  // Below 10 the off counts decide. r is a whole-number quotient, so r <= 3 means less than
  // fourfold. With n = 300, r = 4 gives 70 and r = 5 reaches the cap of 80; with n = 100, r = 4
  // gives 50 and the cap of 70 is reached at r = 6.
  if (olo != 0) {
    int32_t r = ohi / olo;
    if (r <= 3) return many ? 70 - 5 * below_ten : 50 - 5 * below_ten;
    int32_t v = many ? 10 * r + 30 : 10 * r + 10, cap = many ? 80 : 70;
    return v < cap ? v : cap;
  }
  // One side has no off pairs at all, so the other side's excess over a fifth of the boxes is the
  // evidence, counted up to 30. With n = 100 and ohi = 35 the excess is 15 and the result 55.
  if (n / 5 < ohi) {
    int32_t extra = ohi - n / 5 < 30 ? ohi - n / 5 : 30;
    return extra + (many ? 50 : 40);
  }
  return many ? 70 - 5 * below_ten : 50 - 5 * below_ten;
}

bool rotation_node_qualifies(const LAYOUT_NODE* node) {
  const BOX16& b = node->blob->box;
  if (b.null_box()) return false;
  int32_t w = b.right - b.left, h = b.top - b.bottom;
  // Both sides must be positive before the divisions below.
  if (w <= 0 || h <= 0) return false;
  if (w <= 9 && h <= 9) return false;
  if (w > 500 || h > 500) return false;
  // Integer division makes the limit just under 11 to 1: 109 by 10 gives 10 and passes, 110 by 10
  // gives 11 and fails.
  return w / h <= 10 && h / w <= 10;
}

// Scores how many points have their nearest later neighbour in one common direction. The peak is
// not divided by the count, so it grows with the region: each pair adds at most about 0.133, and a
// difference of 6.5 between two peaks stands for some 49 pairs. Fewer than two points give zeros
// and success; a failed allocation returns 2.
int direction_alignment_peak(sdk_instance*, const LAYOUT_FPOINT* p, int32_t count, float* peak, int32_t* off_count) {
  static const double kPi = 3.14159265359;
  *peak = 0;
  *off_count = 0;
  if (count < 2) return 1;
  float* directions = static_cast<float*>(malloc(sizeof(float) * count));
  float* distances = static_cast<float*>(malloc(sizeof(float) * count));
  HISTOGRAM spread;
  if (!directions || !distances || spread.init(0, 600) != 1) {
    free(directions);
    free(distances);
    return 2;
  }
  int32_t pairs = 0;
  for (int32_t j = 0; j + 1 < count; ++j) {
    int32_t best = -1;
    float best_d = 0;
    // Only later points are searched, so each point but the last yields one pair and no pair is
    // counted twice. On equal distances the earlier index stays.
    for (int32_t k = j + 1; k < count; ++k) {
      float dx = p[k].x - p[j].x, dy = p[k].y - p[j].y;
      float d = sqrtf(dx * dx + dy * dy);
      if (best < 0 || d < best_d) {
        best = k;
        best_d = d;
      }
    }
    const LAYOUT_FPOINT& a = p[j];
    const LAYOUT_FPOINT& b = p[best];
    float dx = b.x - a.x, dy = b.y - a.y;
    // A pair has no sense of direction, so the vector is turned to point towards larger x. Without
    // this the same line would fall into two bins 180 degrees apart.
    if (b.x <= a.x) {
      dx = -dx;
      dy = -dy;
    }
    directions[pairs] = static_cast<float>(atan2f(dy, dx) * 180.0f / kPi);
    distances[pairs] = best_d;
    spread.add(static_cast<int32_t>(best_d), 1);
    ++pairs;
  }
  const double m = spread.median();
  int32_t bins[360] = {};
  for (int32_t i = 0; i < pairs; ++i) {
    // Counted before the distance test, so pairs that are too long for the bins still count as off
    // the axis by more than 5 degrees.
    if (fabsf(directions[i]) > 5) ++*off_count;
    // Pairs longer than one and a half medians span a gap in the column rather than neighbouring
    // boxes and would blur the peak.
    if (distances[i] <= 1.5 * m) {
      int32_t bin = static_cast<int32_t>(directions[i] + 180);
      if (bin >= 0 && bin < 360) ++bins[bin];
    }
  }
  double best = 0;
  for (int32_t j = 0; j < 360; ++j) {
    double s = 0;
    // Sums an eleven-degree window that wraps round at 0 and 360. The weight at the window's edge
    // is still about 0.986 of the centre's, so this is nearly a plain count times 0.133: ten pairs
    // in one bin score about 1.33.
    for (int t = -5; t <= 5; ++t) s += bins[(j + t + 360) % 360] * 0.13298076013380652 * exp(-t * t / 1800.0);
    if (s > best) best = s;
  }
  *peak = static_cast<float>(best);
  free(directions);
  free(distances);
  return 1;
}

// Each blob with a single hole casts at most one vote for the side of its outer box the hole leans
// to. An empty region sets both counts to 0, but a region that is not vertical returns -1 with the
// counts untouched, so callers should preset them.
int vote_hole_side(sdk_instance*, const LAYOUT_REGION* region, int32_t* right_holes, int32_t* left_holes) {
  if (!region->first_node) {
    if (right_holes) *right_holes = 0;
    if (left_holes) *left_holes = 0;
    return -1;
  }
  if (!region->vertical) return -1;
  int32_t hr = 0, hl = 0;
  for (const LAYOUT_NODE* node = region->first_node; node; node = node->region_next) {
    int32_t area = box_area(node->blob->box);
    HOLE_SHAPE s = single_hole(node->blob);
    if (!s.found || area == 0) continue;
    // Holes under 2 % of the blob's box are ignored as too small to tell a side.
    if (static_cast<float>(box_area(s.hole)) / static_cast<float>(area) < 0.02f) continue;
    const BOX16& o = s.outer;
    const BOX16& h = s.hole;
    if (!(o.top >= h.top && o.right >= h.right && h.bottom >= o.bottom)) continue;
    bool off_centre;
    if (o.null_box()) {
      off_centre = h.left >= o.left || o.right >= h.right;
    } else {
      int32_t t = (o.right - o.left) / 3;
      // The hole must keep clear of the outer left third or the outer right third. In an outer box
      // from 0 to 30, a hole from 12 to 28 clears the left third and counts; one from 5 to 25
      // reaches into both and does not.
      off_centre = h.left >= o.left + t || o.right - t >= h.right;
    }
    if (!off_centre) continue;
    // Compares the centres. A hole from 10 to 20 in a box from 0 to 30 passes the test above but
    // has u = 0 and casts no vote.
    int32_t u = (o.left + o.right) / 2 - (h.left + h.right) / 2;
    if (u < 0) ++hr;
    else if (u > 0) ++hl;
  }
  if (right_holes) *right_holes = hr;
  if (left_holes) *left_holes = hl;
  return hr < hl ? 1 : (hr == hl ? -1 : 0);
}

// Adds to the two counters without clearing them, which lets the recursion into child outlines
// share one total; the caller sets them to 0 first.
int count_flat_edges_by_side(sdk_instance* instance, const OUTLINE_LIST* outlines, int32_t line_y, int32_t half_width,
                             int32_t* below, int32_t* above) {
  for_each_of(*outlines, [&](const SLINK* e) {
    const OUTLINE* o = static_cast<const OUTLINE*>(e);
    if (const DLINK* last = o->points.last) {
      const DLINK* p = last->next;
      do {
        const POLY_POINT* pt = static_cast<const POLY_POINT*>(p);
        float dx = fabsf(pt->vec.x), dy = fabsf(pt->vec.y);
        // An edge counts when it spans at least half_width and rises no more than a quarter of its
        // run. It must then lie wholly on one side of line_y; an edge that touches or crosses it
        // counts for neither.
        if (dx >= half_width && dx >= 4 * dy) {
          float y0 = pt->pos.y, y1 = pt->pos.y + pt->vec.y;
          if (y0 < line_y && y1 < line_y) ++*below;
          else if (y0 > line_y && y1 > line_y) ++*above;
        }
        p = p->next;
      } while (p != last->next);
    }
    count_flat_edges_by_side(instance, &o->children, line_y, half_width, below, above);
  });
  return 1;
}

// Gives each blob one vote, and only if its long flat edges all lie on the same side of its middle
// height. When an outline cannot be approximated, that status is returned and below and above are
// not written.
int vote_edge_side(sdk_instance* instance, const LAYOUT_REGION* region, int32_t* below, int32_t* above) {
  const float limit = region_outline_limit(region);
  int32_t b_count = 0, a_count = 0;
  for (const LAYOUT_NODE* node = region->first_node; node; node = node->region_next) {
    const BLOBNBOX* blob = node->blob;
    OUTLINE_LIST made;
    const OUTLINE_LIST* polygons;
    if (blob->outline_blob) {
      int status = approximate_outline_list(&blob->outline_blob->outlines, &made, limit);
      if (status != 1) return status;
      // The length test looks at one edge at a time, so a straight side split into short edges
      // would be missed.
      merge_collinear_edges_list(&made);
      polygons = &made;
    } else if (blob->polygon_blob) {
      polygons = &blob->polygon_blob->outlines;
    } else {
      continue;
    }
    BOX16 box;
    for_each_of(*polygons, [&](const SLINK* e) { box += polygon_outline_box(static_cast<const OUTLINE*>(e)); });
    int32_t line_y = (box.bottom + box.top) / 2;
    int32_t half_width = box.null_box() ? 0 : (box.right - box.left) / 2;
    int32_t b = 0, a = 0;
    count_flat_edges_by_side(instance, polygons, line_y, half_width, &b, &a);
    if (b > 0 && a == 0) ++b_count;
    if (b == 0 && a > 0) ++a_count;
  }
  if (below) *below = b_count;
  if (above) *above = a_count;
  return 1;
}

int estimate_rotation_direction(sdk_instance* instance, LAYOUT_REGION* region, float* angle, float* spare,
                                int32_t* confidence) {
  // Null arguments give -13. A region that is not vertical returns 1 with the outputs untouched,
  // and a later failure leaves angle at 0 and confidence unset.
  if (!instance || !region || !angle || !spare || !confidence) return -13;
  if (!region->vertical) return 1;
  *angle = 0;
  *spare = 0;
  int32_t n = 0;
  // The count sizes both arrays, so the filling loop further down must use exactly the same test.
  for (const LAYOUT_NODE* node = region->first_node; node; node = node->region_next)
    if (rotation_node_qualifies(node)) ++n;
  if (n == 0) {
    *confidence = -1;
    return 1;
  }
  float a = -90;
  LAYOUT_FPOINT* right = static_cast<LAYOUT_FPOINT*>(malloc(sizeof(LAYOUT_FPOINT) * n));
  LAYOUT_FPOINT* left = static_cast<LAYOUT_FPOINT*>(malloc(sizeof(LAYOUT_FPOINT) * n));
  HISTOGRAM sizes;
  if (!right || !left || sizes.init(0, 1000) != 1) {
    free(right);
    free(left);
    return 2;
  }
  int32_t k = 0;
  for (const LAYOUT_NODE* node = region->first_node; node; node = node->region_next) {
    if (!rotation_node_qualifies(node)) continue;
    const BOX16& b = node->blob->box;
    float c = (b.bottom + b.top) * 0.5f;
    // The axes are swapped: x is the height in the column and y the edge. Edges that line up down
    // the column therefore give directions near 0 degrees.
    right[k] = LAYOUT_FPOINT{c, static_cast<float>(b.right)};
    left[k] = LAYOUT_FPOINT{c, static_cast<float>(b.left)};
    int32_t w = b.right - b.left, h = b.top - b.bottom;
    sizes.add(w > h ? w : h, 1);
    ++k;
  }
  float pr = 0, pl = 0;
  int32_t o_r = 0, o_l = 0;
  int status = direction_alignment_peak(instance, right, n, &pr, &o_r);
  if (status == 1) status = direction_alignment_peak(instance, left, n, &pl, &o_l);
  free(right);
  free(left);
  if (status != 1) return status;
  const double d = fabs(static_cast<double>(pr) - pl);
  const float phi = pr > pl ? pr : pl, plo = pr > pl ? pl : pr;
  const int32_t ohi = o_r > o_l ? o_r : o_l, olo = o_r > o_l ? o_l : o_r;
  const int32_t m50 = sizes.ile_bucket(0.5f), m97 = sizes.ile_bucket(0.97f);

  enum { kRouteA, kRouteE, kRouteF } route;
  if (n <= 99 && d < 6.5) {
    // A small region with a small gap trusts the line-up only if the gap exceeds 1, is at least 4
    // % of the lower peak, and the box sizes vary, with the 97 % size more than a fifth above the
    // median.
    route = (d > 1 && ratio(100 * d, plo) >= 4 && ratio(m97 - m50, m50) > 0.2) ? kRouteA : kRouteE;
  } else if (d < 6.5 || ratio(100 * d, plo) < 4) {
    // Both peaks are high and close, which takes at least 376 pairs in each window. The line-up is
    // doubtful here, so off counts that are all zero or nearly equal send the choice to the holes.
    route = kRouteE;
  } else if (ratio(phi, plo) < 1.25 && plo > 50) {
    if (ohi == 0) route = kRouteF;
    else if (olo == 0 || n <= 99 || n / 5 >= ohi) route = kRouteA;
    else if (static_cast<double>(ohi) / olo < 1.5) route = kRouteF;
    else route = kRouteA;
  } else {
    route = kRouteA;
  }

  bool flip = false;
  int32_t conf = 0;
  const int32_t trunc_d = static_cast<int32_t>(d);
  // hk is the lead in hole votes, at least 1 in every call, so the result runs from 13 to 75. A
  // lead of 4 with d = 2.7 gives 4 * 5 + 10 = 30.
  auto route_h = [&](int32_t hk) {
    int32_t v = hk * (trunc_d + 3);
    conf = (v < 65 ? v : 65) + 10;
  };
  // With no lead among the holes, the higher peak chooses the side at a fixed low confidence.
  auto route_g = [&]() {
    flip = pr > pl;
    conf = 10;
  };
  if (route == kRouteA) {
    flip = pr > pl;
    conf = route_a_confidence(d, n, phi, plo, ohi, olo);
  } else if (route == kRouteF) {
    int32_t hr = 0, hl = 0;
    int v = vote_hole_side(instance, region, &hr, &hl);
    if (v == 1) {
      flip = true;
      route_h(hl - hr);
    } else if (v == -1) {
      route_g();
    } else {
      route_h(hr - hl);
    }
  } else {
    int32_t hr = 0, hl = 0, eb = 0, ea = 0;
    int v = vote_hole_side(instance, region, &hr, &hl);
    status = vote_edge_side(instance, region, &eb, &ea);
    if (status != 1) return status;
    // One side needs half as many votes again as the other, and votes from more than 15 % of the
    // qualifying boxes.
    const bool decisive = (eb > 1.5 * ea && eb > 0.15 * n) || (ea > 1.5 * eb && ea > 0.15 * n);
    auto route_j = [&]() {
      // The holes point to 90 here; only a clear majority of upper edges, with nearly equal peaks,
      // overrules them.
      flip = !(d < 1.5 && ea > 1.5 * eb && ea > 0.15 * n);
      route_h(hl - hr);
    };
    auto route_m = [&]() {
      // A lead of one or two holes is too thin to choose the side, so the peaks do, while the lead
      // still sets the confidence.
      if (hl - hr <= 2) {
        flip = pr > pl;
        route_h(hl - hr);
      } else {
        route_j();
      }
    };
    auto route_n = [&]() {
      if (v == -1) route_g();
      else route_h(hr - hl);
    };
    auto route_k = [&]() {
      // In a very large region where over 85 % of the boxes are off the axis on both sides,
      // neither measure is worth much, so -90 is returned with confidence 0.
      if (n > 500 && d < 2.5 && hl - hr <= 9 && hr > 24 && static_cast<double>(o_r) / n > 0.85 &&
          static_cast<double>(o_l) / n > 0.85) {
        flip = false;
        conf = 0;
      } else if (v == 1) {
        if (n <= 19) route_m();
        else if (n > 299) {
          flip = true;
          route_h(hl - hr);
        } else {
          route_j();
        }
      } else {
        route_n();
      }
    };
    if (d > 3.5 && n > 29) {
      if (o_r == 0) {
        if (o_l > n / 4) {
          flip = true;
          conf = 65;
        } else {
          route_k();
        }
      } else if (o_l == 0) {
        if (o_r > n / 4) {
          flip = false;
          conf = 65;
        } else {
          // Whole-number division makes the next tests ask for at least a threefold count: 21 to 7
          // passes, 20 to 7 does not.
          route_k();
        }
      } else if (o_l > n / 5 && o_l / o_r > 2) {
        flip = true;
        conf = 55;
      } else if (o_r > n / 5 && o_r / o_l > 2) {
        flip = false;
        conf = 55;
      } else {
        route_k();
      }
    } else if (n > 19) {
      route_k();
    } else if (d < 1.5 && ((hl - hr <= 2 && hr > 0) || (hr == 0 && hl <= 1))) {
      flip = decisive ? eb > ea : pr > pl;
      conf = 0;
    } else if (v == 1) {
      route_m();
    } else {
      route_n();
    }
  }
  if (flip) a += 180;
  *angle = a;
  *confidence = conf;
  return 1;
}
