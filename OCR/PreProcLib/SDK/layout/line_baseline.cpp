/*
 * Estimates the character height of a text line and fits its baseline from the boxes of its nodes,
 * with the same internal routines for text along x and along y. fit_line_baseline runs the chain
 * for one horizontal line: a level median fit, a search for bends away from it, then a straight,
 * quadratic or piecewise baseline that is read through a spline. The bend search reads the fit
 * fields stored in the line, so the flat fit has to come first. The last two functions compare a
 * pair of lines by slopes cached in them.
 */
#include "layout/line_baseline.h"

#include <math.h>
#include <initializer_list>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/blob_box.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/line_fitters.h"
#include "ccstruct/quad_spline.h"
#include "ccstruct/statistics.h"
#include "textord/sorted_floats.h"

namespace {

// The defaults are a function-local static, so the returned reference stays valid when there is no
// instance or no engine.
const LAYOUT_ENGINE_SETTINGS& tuning(const sdk_instance* instance) {
  static const LAYOUT_ENGINE_SETTINGS defaults;
  return instance && instance->engine ? *instance->engine : defaults;
}

// One axis of a line's geometry: horizontal lines run along x and fit their
// bottoms, vertical ones run along y and fit their lefts.
struct AXIS {
  bool vertical;
  bool upside_down;
  float position(const BLOBNBOX* b) const {
    return vertical ? (b->box.bottom + b->box.top) * 0.5f : (b->box.left + b->box.right) * 0.5f;
  }
  // Upside-down text takes the opposite edge, because the feet of its characters are on that side.
  float height_at(const BLOBNBOX* b) const {
    if (vertical) return upside_down ? b->box.right : b->box.left;
    return upside_down ? b->box.top : b->box.bottom;
  }
  int32_t start(const BOX16& b) const { return vertical ? b.bottom : b.left; }
  int32_t end(const BOX16& b) const { return vertical ? b.top : b.right; }
  // Size at right angles to the line, which serves as the character height; for vertical text that
  // is the box's width.
  int32_t across(const BOX16& b) const { return vertical ? box_width0(b) : box_height0(b); }
  int32_t along(const BOX16& b) const { return vertical ? box_height0(b) : box_width0(b); }
};

// Works in passes over one histogram: a quantile of the plausible nodes gives a rough height,
// which then limits the sizes the second pass admits. Before the final factor the result is never
// below that first quantile.
int estimate_height(sdk_instance* instance, LAYOUT_LINE* line, float* out, const AXIS& axis) {
  const LAYOUT_ENGINE_SETTINGS& t = tuning(instance);
  HISTOGRAM heights;
  int status = heights.init(0, 600);
  if (status != 1) return status;
  for (LAYOUT_NODE* n = line->first_node; n; n = n->next_in_line) {
    const BOX16& b = n->blob->box;
    const int32_t h = axis.across(b);
    if (h < t.height_min_blob_height) continue;
    const C_BLOB* outline = n->blob->outline_blob;
    // A stored area is preferred over computing it from the outline. A blob without an outline
    // counts as 0, so the fill test keeps it unless its limit is 0 as well.
    const double area = !outline                ? 0.0
                        : n->outline_area_known ? static_cast<double>(n->outline_area)
                                                : static_cast<double>(outline->area());
    // Drops blobs that fill too much of their box to be ordinary characters. With a setting of
    // 0.9, a 10 by 20 box is dropped from an area of 180 on.
    if (area >= t.height_max_fill * box_width0(b) * box_height0(b)) continue;
    heights.add(h, 1);
  }
  const float h75 = heights.ile(static_cast<float>(t.height_quantile));
  const double x = t.line_xheight_fraction;
  // Upper limit for a character, with room for a second ascender. With fractions of 0.25 for the
  // descender, 0.5 for the x-height and 0.25 for the ascender, a quantile of 20 gives 1.25 * 20 /
  // 0.5 = 50, and low becomes 10.
  const int32_t top = static_cast<int32_t>(
      ceil((t.line_descender_fraction + x + 2 * t.line_ascender_fraction) * h75 / (x != 0 ? x : 1.0)));
  const int32_t low = static_cast<int32_t>(floor(h75 * 0.5));
  const int32_t wide = static_cast<int32_t>(ceil(h75 * t.height_max_width_factor));
  heights.clear();
  for (LAYOUT_NODE* n = line->first_node; n; n = n->next_in_line) {
    const int32_t h = axis.across(n->blob->box), w = axis.along(n->blob->box);
    if (h >= low && h <= top && w <= wide) heights.add(h, 1);
  }
  const double body = t.line_ascender_fraction + x;
  // The upper quantile is read as x-height plus ascender and scaled down to the x-height part:
  // with the fractions above, 30 becomes 30 * 0.5 / 0.75 = 20.
  float e = heights.ile(static_cast<float>(t.height_upper_quantile)) *
            static_cast<float>(body != 0 ? x / body : 1.0);
  if (e < h75) e = h75;
  // Since e is at least h75, it can be 0 only when the first quantile found nothing above 0. The
  // sizes outside the limits are then used, so a line of rejected blobs can still get a height.
  if (e == 0) {
    heights.clear();
    for (LAYOUT_NODE* n = line->first_node; n; n = n->next_in_line) {
      const int32_t h = axis.across(n->blob->box), w = axis.along(n->blob->box);
      if (h > top || w > wide) heights.add(h, 1);
    }
    e = heights.ile(static_cast<float>(t.height_quantile));
  }
  *out = e * static_cast<float>(t.line_height_factor);
  return 1;
}

// Fits only the offset, for a slope given by the caller. The line's fields are written after both
// the fit and the height have succeeded, so a failure leaves the old values in place.
int fit_flat(sdk_instance* instance, LAYOUT_LINE* line, float slope, const AXIS& axis) {
  const LAYOUT_ENGINE_SETTINGS& t = tuning(instance);
  MEDIAN_FIT fitter;
  int status = fitter.init(line->node_count);
  if (status != 1) return status;
  int32_t count = 0;
  // The bound on count keeps the points within the capacity given to the fitter, even if the chain
  // is longer than node_count.
  for (LAYOUT_NODE* n = line->first_node; n && count < line->node_count; n = n->next_in_line, ++count)
    fitter.add(axis.position(n->blob), axis.height_at(n->blob));
  float intercept = 0;
  fitter.constrained_fit(&intercept, slope);
  float height = 0;
  status = estimate_height(instance, line, &height, axis);
  if (status != 1) return status;
  const float error = count > 0 ? fitter.error : -1.0f;
  line->flat_fit_offset = intercept;
  line->flat_fit_error = error;
  // More nodes raise the score and a larger error lowers it: 12 nodes with an error of 2 and a
  // weight of 1.5 score 9.
  line->flat_fit_score = static_cast<float>(count - error * t.flat_fit_error_weight);
  // Signed distance of the fitted line from the origin, measured at right angles; at slope 0 it
  // equals the intercept.
  line->flat_fit_distance = intercept / sqrtf(slope * slope + 1.0f);
  line->flat_fit_slope = slope;
  line->flat_fit_intercept = intercept;
  line->flat_fit_error_copy = error;
  line->line_height = height;
  return 1;
}

// Slides a window along the nodes and places a border where the median offset from the flat fit
// changes between below, near and above. It needs the flat fit fields and line_height to be set.
// positions receives one entry more than there are segments.
int find_bends(sdk_instance* instance, LAYOUT_LINE* line, int32_t* segments, int32_t* positions, uint8_t* bent,
               const AXIS& axis) {
  const LAYOUT_ENGINE_SETTINGS& t = tuning(instance);
  LAYOUT_NODE* first = line->first_node;
  LAYOUT_NODE* last = line->last_node ? line->last_node : first;
  *bent = 0;
  *segments = 1;
  positions[0] = axis.start(first->blob->box);
  const int32_t window = t.bend_window > 0 ? t.bend_window : 1;
  // With too few nodes to slide a window, the line stays one unbent segment from its start to its
  // end.
  if (window >= line->node_count || line->node_count < t.bend_min_nodes) {
    positions[1] = axis.end(last->blob->box);
    return 1;
  }
  auto residual = [&](const LAYOUT_NODE* n) {
    return axis.height_at(n->blob) - axis.position(n->blob) * line->flat_fit_slope - line->flat_fit_intercept;
  };
  SORTED_FLOATS sorted;
  LAYOUT_NODE* p = first;
  LAYOUT_NODE* middle = first;
  for (int32_t i = 0; i < window && p; ++i, p = p->next_in_line) {
    if (sorted.add(i, residual(p)) != 1) return 2;
    // Leaves middle on the centre of the first window: with a window of 5 that is node 2 of nodes
    // 0 to 4.
    if (i < window / 2) middle = middle->next_in_line;
  }
  int32_t since = window / 2;
  int32_t previous_sign = 0;
  const float limit = static_cast<float>(t.bend_shift_fraction * line->line_height);
  int32_t count = 1;
  for (int32_t i = window; p && i < line->node_count; ++i, p = p->next_in_line) {
    // The window holds nodes i - window to i - 1 here, as node i is added after the test. Taking
    // the median keeps a few descenders from looking like a bend.
    const float m = sorted[static_cast<int8_t>(window / 2)];
    const int32_t sign = m > limit ? 1 : (m < -limit ? -1 : 0);
    // Set even if no border follows, so a line can be bent and still have a single segment.
    if (sign != 0) *bent = 1;
    // A change too soon after the last border gets none, and as previous_sign moves on regardless,
    // the same change is not picked up later.
    if (sign != previous_sign && since > t.bend_min_nodes) {
      positions[count++] = axis.start(middle->blob->box);
      since = 0;
    }
    // Entries are keyed by node index, so this takes out the oldest node and keeps the window at
    // its size.
    sorted.remove(i - window);
    if (middle->next_in_line) middle = middle->next_in_line;
    if (sorted.add(i, residual(p)) != 1) return 2;
    ++since;
    previous_sign = sign;
  }
  // A last segment that is too short joins the one before it: its starting border is dropped and
  // the line's end is written there instead.
  if (!(since > t.bend_min_nodes || count == 1)) --count;
  positions[count] = axis.end(last->blob->box);
  *segments = count;
  return 1;
}

// Fits straight lines to overlapping runs of nodes, using two walks that take turns. With 20 nodes
// and a window of 10 there are two segments of length 10: the first is fitted to nodes 0 to 14,
// the second to nodes 5 to 19, and the borders are the starts of nodes 0, 10 and 19. An empty line
// returns 1 with null coefficients and leaves segments and positions untouched.
int fit_segments(sdk_instance* instance, LAYOUT_LINE* line, int32_t* segments, int32_t* positions,
                 double** coefficients, const AXIS& axis) {
  const LAYOUT_ENGINE_SETTINGS& t = tuning(instance);
  *coefficients = nullptr;
  const int32_t n = line->node_count;
  if (n <= 0 || !line->first_node) return 1;
  LAYOUT_NODE** nodes = static_cast<LAYOUT_NODE**>(malloc(sizeof(LAYOUT_NODE*) * static_cast<size_t>(n)));
  if (!nodes) return 2;
  int32_t k = 0;
  for (LAYOUT_NODE* p = line->first_node; p && k < n; p = p->next_in_line) nodes[k++] = p;
  const int32_t total = k;
  const int32_t window = t.bend_window > 0 ? t.bend_window : 1;
  int32_t d = total / window, length;
  if (d < 1) {
    d = 1;
    length = total;
  } else {
    // Spreads the remainder over the segments: 25 nodes with a window of 10 give two segments of
    // length 12.
    length = total / d;
  }
  const int32_t half = length / 2;
  double* coeffs = static_cast<double*>(calloc(static_cast<size_t>(d) * 3, sizeof(double)));
  MEDIAN_FIT fitter;
  int status = coeffs ? fitter.init(total) : 2;
  if (status != 1) {
    free(coeffs);
    free(nodes);
    return status;
  }
  positions[0] = axis.start(nodes[0]->blob->box);
  int32_t next[2] = {0, half};  // walks A and B
  for (int32_t s = 1; s <= d; ++s) {
    const int w = (s % 2 == 1) ? 0 : 1;
    const int o = 1 - w;
    int32_t e = length + next[o];
    if (e > total) e = total;
    // The last segment runs to the final node, so rounding in the length leaves no node out.
    const int32_t stop = s == d ? total : e;
    fitter.clear();
    positions[s] = positions[s - 1];
    while (next[w] < stop) {
      const LAYOUT_NODE* p = nodes[next[w]];
      fitter.add(axis.position(p->blob), axis.height_at(p->blob));
      ++next[w];
      // The border falls half a segment before the end of the run, in the middle of the stretch
      // shared with the next one. The second test moves it to the last node when the walk gets
      // that far.
      if (next[w] == e - half || next[w] == total - 1) positions[s] = axis.start(nodes[next[w]]->blob->box);
    }
    float b = 0, c = 0;
    fitter.fit_limited(&b, &c, 1000, 0.2f);
    // The quadratic coefficient keeps the 0 from calloc, which makes the segment a straight line.
    coeffs[3 * (s - 1) + 1] = b;
    coeffs[3 * (s - 1) + 2] = c;
    // The spline needs ascending borders.
    if (positions[s] <= positions[s - 1]) positions[s] = positions[s - 1] + 1;
  }
  free(nodes);
  *segments = d;
  *coefficients = coeffs;
  return 1;
}

// Pools the nodes of all given lines into one fit, so the slope is a common one; null lines are
// skipped. If the fitter cannot be set up, the outputs are not written.
int fit_slope(sdk_instance*, float* slope, float* intercept, LAYOUT_LINE* const* lines, int32_t count,
              bool use_tops, double min_height, bool vertical) {
  int32_t total = 0;
  for (int32_t i = 0; i < count; ++i)
    if (lines[i]) total += lines[i]->node_count;
  MEDIAN_FIT fitter;
  int status = fitter.init(total);
  if (status != 1) return status;
  int32_t points = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!lines[i]) continue;
    int32_t k = 0;
    for (LAYOUT_NODE* n = lines[i]->first_node; n && k < lines[i]->node_count; n = n->next_in_line, ++k) {
      const BOX16& b = n->blob->box;
      const int32_t h = vertical ? box_width0(b) : box_height0(b);
      if (h < min_height) continue;
      if (vertical)
        fitter.add((b.bottom + b.top) * 0.5f, use_tops ? b.right : b.left);
      else
        fitter.add((b.left + b.right) * 0.5f, use_tops ? b.top : b.bottom);
      ++points;
    }
  }
  float g = 0, c = 0;
  // A few points are not trusted for a slope: vertical text needs more than three, horizontal text
  // at least four. Exactly three horizontal points still give the offset of a level line, and
  // fewer leave both results at 0.
  if (vertical) {
    if (points >= 1) fitter.fit(&g, &c);
    if (points <= 3) g = 0;
  } else if (points >= 4) {
    fitter.fit(&g, &c);
  } else if (points == 3) {
    fitter.constrained_fit(&c, 0.0f);
  }
  *slope = g;
  if (intercept) *intercept = c;
  return 1;
}

}  // namespace

// The upside-down flag is fixed at false because the estimate uses only box sizes, which do not
// depend on it.
int estimate_line_height(sdk_instance* instance, LAYOUT_LINE* line, float* height) {
  if (!line || !height || !line->first_node) return -13;
  return estimate_height(instance, line, height, AXIS{false, false});
}

int estimate_line_height_vertical(sdk_instance* instance, LAYOUT_LINE* line, float* height) {
  if (!line || !height || !line->first_node) return -13;
  return estimate_height(instance, line, height, AXIS{true, false});
}

int fit_line_flat(sdk_instance* instance, LAYOUT_LINE* line, bool upside_down, float slope) {
  if (!line || !line->first_node) return -13;
  return fit_flat(instance, line, slope, AXIS{false, upside_down});
}

int fit_line_flat_vertical(sdk_instance* instance, LAYOUT_LINE* line, bool upside_down, float slope) {
  if (!line || !line->first_node) return -13;
  return fit_flat(instance, line, slope, AXIS{true, upside_down});
}

int find_baseline_bends(sdk_instance* instance, LAYOUT_LINE* line, int32_t* segments, int32_t* positions,
                        bool upside_down, uint8_t* bent) {
  if (!line || !line->first_node || !segments || !positions || !bent) return -13;
  return find_bends(instance, line, segments, positions, bent, AXIS{false, upside_down});
}

int find_baseline_bends_vertical(sdk_instance* instance, LAYOUT_LINE* line, int32_t* segments, int32_t* positions,
                                 bool upside_down, uint8_t* bent) {
  if (!line || !line->first_node || !segments || !positions || !bent) return -13;
  return find_bends(instance, line, segments, positions, bent, AXIS{true, upside_down});
}

int fit_baseline_segments(sdk_instance* instance, LAYOUT_LINE* line, int32_t* segments, int32_t* positions,
                          bool upside_down, double** coefficients) {
  if (!line || !segments || !positions || !coefficients) return -13;
  return fit_segments(instance, line, segments, positions, coefficients, AXIS{false, upside_down});
}

int fit_baseline_segments_vertical(sdk_instance* instance, LAYOUT_LINE* line, int32_t* segments,
                                   int32_t* positions, bool upside_down, double** coefficients) {
  if (!line || !segments || !positions || !coefficients) return -13;
  return fit_segments(instance, line, segments, positions, coefficients, AXIS{true, upside_down});
}

int fit_lines_slope(sdk_instance* instance, float* slope, float* intercept, LAYOUT_LINE* const* lines,
                    int32_t count, bool use_tops, double min_height) {
  if (!slope || !intercept || (!lines && count > 0)) return -13;
  return fit_slope(instance, slope, intercept, lines, count, use_tops, min_height, false);
}

int fit_lines_slope_vertical(sdk_instance* instance, float* slope, LAYOUT_LINE* const* lines, int32_t count,
                             bool use_tops, double min_height) {
  if (!slope || (!lines && count > 0)) return -13;
  return fit_slope(instance, slope, nullptr, lines, count, use_tops, min_height, true);
}

// Writes the flat fit fields as well as the three baseline values, and the former stay changed if
// a later step fails.
int fit_line_baseline(sdk_instance* instance, LAYOUT_LINE* line, bool upside_down) {
  if (!line || !line->first_node || line->node_count <= 0) return -13;
  const LAYOUT_ENGINE_SETTINGS& t = tuning(instance);
  const AXIS axis{false, upside_down};
  MEDIAN_FIT fitter;
  int status = fitter.init(line->node_count);
  if (status != 1) return status;
  status = fit_flat(instance, line, 0.0f, axis);
  if (status != 1) return status;
  // One entry per node plus one is enough for both segmentations, since neither makes more
  // segments than there are nodes.
  int32_t* positions = static_cast<int32_t*>(malloc(sizeof(int32_t) * (static_cast<size_t>(line->node_count) + 1)));
  if (!positions) return 2;
  int32_t segments = 1;
  uint8_t bent = 0;
  double* coefficients = nullptr;
  status = find_bends(instance, line, &segments, positions, &bent, axis);
  if (status == 1) {
    if (!bent || t.straight_baselines) {
      // Joins the segments into one by moving the line's end up to the second entry.
      positions[1] = positions[segments];
      segments = 1;
      coefficients = static_cast<double*>(malloc(3 * sizeof(double)));
      if (!coefficients) {
        status = 2;
      } else {
        coefficients[0] = 0;
        coefficients[1] = line->flat_fit_slope;
        coefficients[2] = line->flat_fit_intercept;
      }
    } else if (t.line_quadratic_segments) {
      coefficients = static_cast<double*>(calloc(static_cast<size_t>(segments) * 3, sizeof(double)));
      if (!coefficients) status = 2;
      for (int32_t s = 0; status == 1 && s < segments; ++s) {
        fitter.clear();
        int32_t k = 0;
        for (LAYOUT_NODE* n = line->first_node; n && k < line->node_count; n = n->next_in_line, ++k) {
          const float x = axis.position(n->blob);
          // The interval is half open, so a node centred exactly on a border belongs to the later
          // segment only.
          if (x >= positions[s] && x < positions[s + 1]) fitter.add(x, axis.height_at(n->blob));
        }
        double a = 0;
        float b = 0, c = 0;
        fitter.fit_quadratic(&a, &b, &c, static_cast<float>(t.quadratic_fit_tolerance * line->line_height));
        coefficients[3 * s] = a;
        coefficients[3 * s + 1] = b;
        coefficients[3 * s + 2] = c;
      }
    } else {
      // Replaces the borders of the bend search with evenly sized segments of its own.
      status = fit_segments(instance, line, &segments, positions, &coefficients, axis);
    }
  }
  if (status == 1 && coefficients) {
    QUAD_SPLINE spline;
    status = spline.build(segments, positions, coefficients);
    if (status == 1) {
      const BOX16& box = line->box;
      line->baseline_left = static_cast<float>(spline.y(box.left));
      line->baseline_right = static_cast<float>(spline.y(box.right));
      line->baseline_middle = spline.y(box.left + box_width0(box) / 2);
    }
  }
  free(coefficients);
  free(positions);
  return status;
}

// True when the lowest bottom of b is at least min_gap over the highest top of a, both carried
// along their own slopes to a common x. A negative min_gap tolerates some overlap.
bool lines_separated_vertically(sdk_instance* instance, LAYOUT_LINE* a, LAYOUT_LINE* b, int32_t min_gap) {
  if (!a || !b || !a->first_node || !b->first_node) return false;
  for (LAYOUT_LINE* l : {a, b}) {
    if (l->slope_fitted) continue;
    LAYOUT_LINE* one[1] = {l};
    // Nodes lower than three stroke widths, such as dots, are kept out of the slope. The result is
    // cached, so a line changed later keeps its old slope while slope_fitted is set.
    fit_slope(instance, &l->fit_slope, &l->fit_intercept, one, 1, false, 3 * l->deskewed_stroke_width, false);
    l->slope_fitted = 1;
  }
  const float sa = a->fit_slope, sb = b->fit_slope;
  int32_t x;
  const int32_t la = a->first_node->own_box.left, lb = b->first_node->own_box.left;
  // Nearly parallel lines are compared at the leftmost start of the two. Slopes too far apart give
  // no common place to measure, and the answer is false.
  if (fabsf(sa - sb) < 0.02f)
    x = la < lb ? la : lb;
  else if (fabsf(sa) < 0.02f && fabsf(sb) < 1e-6f && b->node_count <= 11)
    x = lb;
  else if (fabsf(sb) < 0.02f && fabsf(sa) < 1e-6f && a->node_count <= 11)
    x = la;
  else
    return false;
  if (x == -1) return false;
  int32_t g = 0;
  for (LAYOUT_NODE* n = a->first_node; n; n = n->next_in_line) {
    // Moves the top back along the slope: a top of 100 at left 250, with x at 50 and a slope of
    // 0.01, counts as 98.
    const int32_t v = static_cast<int32_t>(n->own_box.top - (n->own_box.left - x) * sa);
    if (v > g) g = v;
  }
  bool any = false;
  int32_t l = 0;
  for (LAYOUT_NODE* n = b->first_node; n; n = n->next_in_line) {
    const int32_t v = static_cast<int32_t>(n->own_box.bottom - (n->own_box.left - x) * sb);
    if (!any || v < l) l = v;
    any = true;
  }
  return l - g >= min_gap;
}

// True when b is the upper line and a the lower one, with y growing upwards. The lines must also
// share some horizontal extent and be of similar height.
bool line_lies_above(sdk_instance* instance, LAYOUT_LINE* a, LAYOUT_LINE* b) {
  if (!a || !b) return false;
  const BOX16& ba = a->node_box;
  const BOX16& bb = b->node_box;
  const int32_t ha = box_height0(ba), hb = box_height0(bb);
  // Height of the shared vertical band; a negative value is the gap between the boxes.
  const int32_t v = (ba.top < bb.top ? ba.top : bb.top) - (ba.bottom > bb.bottom ? ba.bottom : bb.bottom);
  const int32_t h = hb > ha ? ha : hb;
  // Boxes of sloping lines can overlap although the lines do not, so a deep overlap is checked
  // again along the slopes.
  if (v > h / 4 && !lines_separated_vertically(instance, a, b, -(h / 15))) return false;
  if (bb.top - ba.top <= h / 2) return false;
  const int32_t hov = (ba.right < bb.right ? ba.right : bb.right) - (ba.left > bb.left ? ba.left : bb.left);
  if (hov <= 0) return false;
  const int32_t lo = ha < hb ? ha : hb, hi = ha < hb ? hb : ha;
  // The smaller height must be at least 0.4 of the larger: 40 against 100 passes, 40 against 101
  // does not.
  if (10 * lo < 4 * hi) return false;
  if (bb.bottom > ba.top) return true;
  // An overlap of more than a third of h was also more than a quarter, so the slope test above has
  // already passed for it.
  if (bb.bottom - ba.top < -(h / 3)) return true;
  return lines_separated_vertically(instance, a, b, -(h / 15));
}
