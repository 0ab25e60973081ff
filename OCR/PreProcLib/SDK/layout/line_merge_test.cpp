/*
 * Decides whether two lines side by side are one line and, if so, joins q into p. Refusals by gap,
 * gutter and column margin come first, then a shortcut for close lines with fitting strokes, then
 * baseline, stroke and height comparisons. Height classes are a second opinion when strokes differ
 * and the lines do not overlap almost fully. A refusal gives 0 before merge_lines is reached.
 */
#include "layout/line_merge_test.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "layout/line_gutters.h"
#include "layout/line_merging.h"
#include "layout/margin_chains.h"

namespace {

// Q's baseline at x: through its two end heights over its node box.
double baseline_at(const LAYOUT_LINE* q, int32_t x) {
  const BOX16& nb = q->node_box;
  const int32_t w = nb.right - nb.left;
  // Points outside the box are extrapolated: heights 50 and 54 over x 100 to 200 give 56 at x 250.
  // A box without width uses the left height.
  if (w > 0 && q->baseline_left != q->baseline_right)
    return q->baseline_left + (static_cast<double>(q->baseline_right) - q->baseline_left) * (x - nb.left) / w;
  return q->baseline_left;
}

bool classes_match(const LINE_HEIGHT_CLASS* a, const LINE_HEIGHT_CLASS* b) {
  for (int i = 0; i < 3; ++i) {
    if (a[i].height == 0) continue;
    for (int j = 0; j < 3; ++j) {
      if (b[j].height == 0) continue;
      const int32_t hi = std::max(a[i].height, b[j].height), lo = std::min(a[i].height, b[j].height);
      // The lower height must exceed 85 percent of the higher, and the shared band 85 percent of
      // a's height, so argument order can matter. Heights 20 (a) and 18 pass here and then need
      // more than 17 in common.
      if (85 * hi >= 100 * lo) continue;
      const int32_t overlap = std::min(a[i].high, b[j].high) - std::max(a[i].low, b[j].low);
      if (overlap * 100 > 85 * a[i].height) return true;
    }
  }
  return false;
}

}  // namespace

void line_height_classes(const LAYOUT_LINE* line, LINE_HEIGHT_CLASS classes[3]) {
  if (!classes) return;
  for (int i = 0; i < 3; ++i) classes[i] = LINE_HEIGHT_CLASS{0, 0, 0};
  if (!line) return;
  const int32_t m = line->max_height;
  // With a max_height of 60, nodes up to 28 are ignored, 29 to 48 count as middle and higher ones
  // as tall.
  const int32_t lo = static_cast<int32_t>(0.48 * m), hi = static_cast<int32_t>(0.8 * m);
  int32_t mid_n = 0, tall_n = 0;
  int64_t mid_sum = 0, tall_sum = 0;
  int32_t mid_bottom = 32767, mid_top = -32768, tall_bottom = 32767, tall_top = -32768;
  for (const LAYOUT_NODE* n = line->first_node; n; n = n->next_in_line) {
    const int32_t h = n->own_box.top - n->own_box.bottom;
    if (h <= lo) continue;
    if (h <= hi) {
      ++mid_n;
      mid_sum += h;
      mid_bottom = std::min<int32_t>(mid_bottom, n->own_box.bottom);
      mid_top = std::max<int32_t>(mid_top, n->own_box.top);
    } else {
      ++tall_n;
      tall_sum += h;
      tall_bottom = std::min<int32_t>(tall_bottom, n->own_box.bottom);
      tall_top = std::max<int32_t>(tall_top, n->own_box.top);
    }
  }
  if (mid_n > 0) {
    // Middle nodes alone leave the classes empty, so such a line matches nothing.
    if (tall_n > 0) classes[0] = LINE_HEIGHT_CLASS{mid_bottom, mid_top, static_cast<int32_t>(mid_sum / mid_n)};
    return;
  }
  if (tall_n == 0) return;
  const int32_t c = static_cast<int32_t>(tall_sum / tall_n);
  const int32_t s = tall_top - tall_bottom;
  // Tall nodes on one level give the full band and its lower and upper 0.7: mean 45 over 100 to
  // 148 adds 100 to 131 and 117 to 148. A wider spread leaves one central band of half the mean:
  // mean 40 over 100 to 160 gives 120 to 140.
  if (s < static_cast<int32_t>(1.15 * c)) {
    const int32_t g = static_cast<int32_t>(0.7 * c);
    classes[0] = LINE_HEIGHT_CLASS{tall_bottom, tall_top, c};
    classes[1] = LINE_HEIGHT_CLASS{tall_bottom, tall_bottom + g, g};
    classes[2] = LINE_HEIGHT_CLASS{tall_top - g, tall_top, g};
  } else {
    const int32_t g = static_cast<int32_t>(0.5 * c);
    const int32_t low = (tall_top + tall_bottom) / 2 - g / 2;
    classes[0] = LINE_HEIGHT_CLASS{low, low + g, g};
  }
}

int try_merge_lines_horizontally(sdk_instance* instance, LAYOUT_LINE* p, LAYOUT_LINE* q, int32_t max_link_distance,
                                 int32_t column_range, double stroke_tolerance, double baseline_tolerance) {
  if (!p || !q || p == q || !q->first_node) return 0;
  const int32_t hp = box_height0(p->box), hq = box_height0(q->box);
  const int32_t hmax = std::max(hp, hq);
  const int32_t gap =
      p->box.left < q->box.left ? q->core_box.left - p->core_box.right : p->core_box.left - q->core_box.right;
  if (gap > hmax) return 0;
  // The gutter test measures the lines' boxes, not their cores.
  const int32_t apart = std::max(p->box.left, q->box.left) - std::min(p->box.right, q->box.right);
  if (apart > 0 && !(instance && instance->cjk_mode == 1) && lines_part_at_gutter_in_region(p, q)) return 0;
  const int32_t t = hmax - 5;
  int32_t u = static_cast<int32_t>(1.15 * std::max(p->max_height, q->max_height));
  // With hmax 40 and max_height 30, u is 34 and v 27.2, so gaps of 28 to 40 are checked against
  // the margin and smaller ones against the chain links.
  if (u > t) u = t;
  const double v = 0.8 * u;
  // A gap that is a column edge is never bridged.
  if (gap > v) {
    LAYOUT_NODE* r = nullptr;
    if (p->box.right < q->box.left)
      r = q->first_node;
    else if (q->box.right < p->box.left)
      r = p->first_node;
    if (r) {
      int16_t n = 0;
      const int16_t g = measure_margin_chain(instance, r, &n, true);
      const int32_t most = u < gap ? 4 : 7;
      if (n > most) {
        if (g + 6 >= gap) return 0;
        if (count_chain_lines_with_gap(instance, r, static_cast<int16_t>(gap - 6)) > most) return 0;
      }
    }
  } else {
    const LAYOUT_NODE* fp = p->first_node;
    const LAYOUT_NODE* fq = q->first_node;
    const LAYOUT_NODE* f = fp && fq->own_box.left <= fp->own_box.left ? fp : fq;
    const LAYOUT_NODE* head = f->line ? f->line->first_node : nullptr;
    if (head && (head->chain_prev || head->chain_next) && f->chain_length > 4) return 0;
  }
  const int32_t ov = std::min(p->box.top, q->box.top) - std::max(p->box.bottom, q->box.bottom);
  // An empty box overlaps nothing.
  const float U = hq > 0 ? static_cast<float>(ov) / hq : 0.0f;
  // U is the overlap as a share of q's height, V of p's: 20 shared by p of 40 and q of 20 gives U
  // 1 and V 0.5.
  const float V = hp > 0 ? static_cast<float>(ov) / hp : 0.0f;
  const double s_lo = std::min(p->mean_stroke_width, q->mean_stroke_width);
  const double s_hi = std::max(p->mean_stroke_width, q->mean_stroke_width);
  const int32_t H = p->mean_stroke_width > q->mean_stroke_width ? hp : hq;
  bool flag = false;
  bool accepted = false;
  if (!(gap < -4 * H && U < 0.25f && V < 0.25f)) {
    const int32_t mh_hi = std::max(p->max_height, q->max_height), mh_lo = std::min(p->max_height, q->max_height);
    const bool differ = 8 * mh_hi >= 10 * mh_lo;
    const int32_t hov = std::min(p->box.right, q->box.right) - std::max(p->box.left, q->box.left);
    const bool tried = differ || ((U >= 0.15f || V >= 0.15f) && (18 * std::min(hp, hq) >= 10 * hmax ||
                                                                 (hov <= 0.8 * box_width0(p->box) &&
                                                                  hov <= 0.8 * box_width0(q->box))));
    // Acceptance here skips the baseline and stroke tests, but not the height test further down. A
    // thinner stroke of 4 needs a gap under 12, the other stroke under 12 and H under 32.
    if (tried && s_lo > 0 && gap < 3 * s_lo && s_hi / s_lo < 3 && 8 * s_lo > H) accepted = true;
  }
  if (!accepted) {
    const double d = fabs(p->mean_stroke_width - q->mean_stroke_width);
    if (instance && instance->cjk_mode == 1) {
      if (d > 4 * stroke_tolerance) return 0;
    } else {
      const BOX16& pn = p->node_box;
      const BOX16& qn = q->node_box;
      const int32_t dl = std::min(abs(pn.left - qn.left), abs(pn.left - qn.right));
      const int32_t dr = std::min(abs(pn.right - qn.left), abs(pn.right - qn.right));
      // Baselines are compared at the end of p that lies nearer to an end of q, where the two
      // would meet.
      const double e = dl < dr ? fabs(baseline_at(q, pn.left) - p->baseline_left)
                               : fabs(baseline_at(q, pn.right) - p->baseline_right);
      if (e > baseline_tolerance) {
        if (U < 0.66f || V < 0.66f) {
          bool keep = hp > 0 && hq > 0 && d <= stroke_tolerance;
          if (keep) {
            // The line with the smaller share must be much higher than its tallest node: p 40 high
            // with max_height 28, q 30 high and 24 shared give 0.7 and V 0.6, which keeps the
            // pair.
            if (U >= V)
              keep = static_cast<float>(p->max_height) / hp < 0.75f && V >= 0.55f;
            else
              keep = static_cast<float>(q->max_height) / hq < 0.75f && U >= 0.55f;
          }
          if (!keep) return 0;
        } else if (d > stroke_tolerance) {
          return 0;
        }
        flag = true;
      } else if (d > stroke_tolerance) {
        if (U < 0.8f || V < 0.8f) {
          LINE_HEIGHT_CLASS cp[3], cq[3];
          line_height_classes(p, cp);
          line_height_classes(q, cq);
          if (!classes_match(cp, cq)) return 0;
        }
        if (d > 2.5 * stroke_tolerance) {
          const bool one_single = (p->node_count == 1) != (q->node_count == 1);
          // Strokes this far apart pass only when exactly one line is a single node and both
          // overlap shares are high.
          if (!(U >= 0.75f && V >= 0.75f && one_single)) return 0;
          if (std::min(hp, hq) / 4 < gap) return 0;
        }
      }
    }
    if (gap > 2 * hmax) return 0;
  }
  const double strokes = p->mean_stroke_width + q->mean_stroke_width;
  const int32_t dm = abs(q->max_height - p->max_height);
  if (strokes > 0) {
    const double r = dm / strokes;
    const bool cjk = instance && instance->cjk_mode == 1;
    // Summed strokes of 4 allow a height difference of 25 (6.25) but not 26 (6.5 rounds to 7); cjk
    // mode cuts the quotient, so 27 still passes.
    if (cjk ? static_cast<int64_t>(r) > 6 : static_cast<int64_t>(r + 0.5) > 6) return 0;
  } else if (dm > 0) {
    return 0;  // no stroke to measure the difference by
  }
  if (flag) {
    const int32_t d = lines_min_link_distance(p, q);
    // Reached when the baselines disagreed. With strokes 8 and max_link_distance 10, a distance of
    // 13 passes and 14 is refused; a limit of 0 switches the test off.
    if (d > 1.55 * strokes && max_link_distance != 0 && d > max_link_distance + 3) return 0;
  }
  merge_lines(instance, q, p, column_range);
  return 1;
}
