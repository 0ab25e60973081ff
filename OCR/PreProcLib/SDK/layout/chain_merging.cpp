// Joining line chains that continue each other up a column edge, and the
// straight-line fit of an edge.
#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "layout/line_chains.h"
#include "layout/margin_chains.h"

namespace {

// Scratch record for the robust pass of fit_edge_line: distance is measured to the plain fit, and
// a nonzero outlier keeps the point out of the second fit.
struct FIT_POINT {
  int32_t x;
  int32_t y;
  float distance;
  int32_t outlier;
};
static_assert(sizeof(FIT_POINT) == 16, "one work record per point");

int32_t node_middle_sum(const LAYOUT_NODE* n) { return n->own_box.top + n->own_box.bottom; }

// Mean step between the middles of neighbouring entries, 0 for fewer than two. Middles at 110, 150
// and 192 give (40 + 42) / 2 = 41.
int32_t chain_spacing(const LINE_CHAIN* c) {
  if (c->count < 2) return 0;
  int32_t sum = 0;
  for (const LINE_CHAIN_NODE* e = c->first; e; e = e->next)
    if (e->prev) sum += (node_middle_sum(e->node) - node_middle_sum(e->prev->node)) / 2;
  return sum / (c->count - 1);
}

// Least squares of v on u over the points not flagged as outliers (all of
// them without work records).
void least_squares(const int32_t* pts, const FIT_POINT* work, int32_t n, bool swap, int32_t start[2],
                   int32_t end[2]) {
  double su = 0, sv = 0, suu = 0, suv = 0;
  int32_t used = 0, umin = 0, umax = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (work && work[i].outlier) continue;
    const int32_t x = pts[2 * i], y = pts[2 * i + 1];
    const double u = swap ? y : x, v = swap ? x : y;
    const int32_t ui = swap ? y : x;
    if (used == 0 || ui < umin) umin = ui;
    if (used == 0 || ui > umax) umax = ui;
    su += u;
    sv += v;
    suu += u * u;
    suv += u * v;
    ++used;
  }
  if (used == 0) return;
  // A zero denominator means that all used points share one u; the slope is then 0 and the line
  // runs through the mean of v.
  const double den = used * suu - su * su;
  const double k = den != 0 ? (used * suv - su * sv) / den : 0;
  const double b0 = (sv - k * su) / used;
  const int32_t v0 = static_cast<int32_t>(k * umin + b0 + 0.5), v1 = static_cast<int32_t>(k * umax + b0 + 0.5);
  if (swap) {
    start[0] = v0;
    start[1] = umin;
    end[0] = v1;
    end[1] = umax;
  } else {
    start[0] = umin;
    start[1] = v0;
    end[0] = umax;
    end[1] = v1;
  }
}

float point_line_distance(float x, float y, const int32_t s[2], const int32_t e[2]) {
  const float x1 = static_cast<float>(s[0]), y1 = static_cast<float>(s[1]);
  const float x2 = static_cast<float>(e[0]), y2 = static_cast<float>(e[1]);
  if (x1 == x2 && y1 == y2) return sqrtf((x - x1) * (x - x1) + (y - y1) * (y - y1));
  // Dividing by the larger extent keeps the slope within -1 to 1 and the divisor away from 0.
  if (fabsf(x1 - x2) < fabsf(y1 - y2)) {
    const float m = (x2 - x1) / (y2 - y1);
    return fabsf(m * y - x + (x1 - m * y1)) / sqrtf(m * m + 1);
  }
  const float m = (y2 - y1) / (x2 - x1);
  return fabsf(m * x - y + (y1 - m * x1)) / sqrtf(m * m + 1);
}

void fit_chain_edge(LINE_CHAIN* c) {
  // The fitted line is reused until fit_needed is set again, as merge_line_chains does after
  // appending.
  if (!c->fit_needed) return;
  int32_t i = 0;
  for (const LINE_CHAIN_NODE* e = c->first; e && i < c->count; e = e->next, ++i) {
    c->points[2 * i] = c->side == 1 ? e->node->own_box.right : e->node->own_box.left;
    c->points[2 * i + 1] = node_middle_sum(e->node) / 2;
  }
  fit_edge_line(c->points, i, c->edge_start, c->edge_end, true);
  // The shift needs x as a function of y, so ends with equal y are left alone. For ends (200, 10)
  // and (204, 50), a point at (206, 30) lies 4 right of the line's 202; both ends move by 4, which
  // keeps the slope.
  if (c->side == 1 && c->edge_start[1] != c->edge_end[1]) {
    // A right edge is moved out until no point lies right of it.
    const float x1 = static_cast<float>(c->edge_start[0]), y1 = static_cast<float>(c->edge_start[1]);
    const float x2 = static_cast<float>(c->edge_end[0]), y2 = static_cast<float>(c->edge_end[1]);
    int32_t h = 0;
    for (int32_t k = 0; k < i; ++k) {
      const float at = x1 + (static_cast<float>(c->points[2 * k + 1]) - y1) * (x1 - x2) / (y1 - y2);
      h = std::max(h, static_cast<int32_t>(static_cast<float>(c->points[2 * k]) - at));
    }
    c->edge_start[0] += h;
    c->edge_end[0] += h;
  }
  c->fit_needed = 0;
}

// Node-count-weighted means of the chain's lines' stroke and height.
void chain_line_means(const LINE_CHAIN* c, double* stroke, int32_t* height) {
  double s = 0;
  int64_t h = 0, n = 0;
  for (const LINE_CHAIN_NODE* e = c->first; e; e = e->next) {
    const LAYOUT_LINE* l = e->node ? e->node->line : nullptr;
    if (!l) continue;
    s += l->node_count * l->mean_stroke_width;
    h += static_cast<int64_t>(l->node_count) * l->mean_height;
    n += l->node_count;
  }
  *stroke = n ? s / static_cast<double>(n) : 0;
  *height = n ? static_cast<int32_t>(h / n) : 0;
}

}  // namespace

int fit_edge_line(int32_t* points, int32_t n, int32_t start[2], int32_t end[2], bool robust) {
  if (!points || n <= 0 || !start || !end) return 1;
  int32_t xmin = points[0], xmax = points[0], ymin = points[1], ymax = points[1];
  for (int32_t i = 1; i < n; ++i) {
    xmin = std::min(xmin, points[2 * i]);
    xmax = std::max(xmax, points[2 * i]);
    ymin = std::min(ymin, points[2 * i + 1]);
    ymax = std::max(ymax, points[2 * i + 1]);
  }
  // An edge taller than it is wide is fitted as x over y, since y over x would be nearly
  // infinitely steep.
  const bool swap = xmax - xmin < ymax - ymin;
  least_squares(points, nullptr, n, swap, start, end);
  if (!robust || n <= 5) return 1;
  // Without the work array the plain fit stands.
  auto* work = static_cast<FIT_POINT*>(calloc(static_cast<size_t>(n), sizeof(FIT_POINT)));
  if (work) {
    for (int32_t i = 0; i < n; ++i) work[i] = FIT_POINT{points[2 * i], points[2 * i + 1], 0, 0};
    int32_t histogram[500] = {};
    for (int32_t i = 0; i < n; ++i) {
      work[i].distance = point_line_distance(static_cast<float>(work[i].x), static_cast<float>(work[i].y), start, end);
      histogram[std::min(499, static_cast<int32_t>(10 * work[i].distance + 0.5f))]++;
    }
    // The cut-off is the upper edge of the 0.1-wide bin where two thirds of the points are
    // reached. With n = 9, want is 6; if the sixth nearest point falls in bin 12, t is 1.25 and
    // points farther away are flagged. The last bin also collects all larger distances.
    const int32_t want = 2 * n / 3;
    int32_t k = 0, run = 0;
    for (; k < 500; ++k) {
      run += histogram[k];
      if (run >= want) break;
    }
    const float t = static_cast<float>(k) / 10 + 0.05f;
    for (int32_t i = 0; i < n; ++i) work[i].outlier = work[i].distance > t;
    least_squares(points, work, n, swap, start, end);
  }
  free(work);
  return 1;
}

int merge_line_chains(LINE_CHAIN* p, LINE_CHAIN* q) {
  // Each refusal returns 1 as well, so the status does not tell whether the chains were joined.
  if (!p || !q || p == q || !p->last || !q->first) return 1;
  const LAYOUT_LINE* pl = p->last->node->line;
  const LAYOUT_LINE* ql = q->first->node->line;
  if (!pl || !ql) return 1;
  const int32_t d = static_cast<int32_t>(pl->flat_fit_intercept - ql->flat_fit_intercept);
  // q has to begin above the end of p, by at least 3 and by no more than 1.2 times the wider
  // spacing. With spacings 40 and 36 the limit is 48: d = -45 goes on, d = -50 is refused.
  if (d >= -2) return 1;
  const int32_t sp = chain_spacing(p), sq = chain_spacing(q);
  if (d < -static_cast<int32_t>(1.2 * std::max(sp, sq))) return 1;
  if (q->first->node->own_box.top < p->last->node->own_box.top) return 1;
  // Both edges must be current before edge_start is read, here and in the choice of upper.
  fit_chain_edge(p);
  fit_chain_edge(q);
  if (abs(p->edge_start[0] - q->edge_start[0]) > std::min(sp, sq)) return 1;
  double strokes[2];
  int32_t heights[2];
  chain_line_means(p, &strokes[0], &heights[0]);
  chain_line_means(q, &strokes[1], &heights[1]);
  if (10 * std::min(strokes[0], strokes[1]) < 6 * std::max(strokes[0], strokes[1])) return 1;
  // Refused when one mean height is more than twice the other: 20 against 40 passes, 20 against 41
  // does not.
  if (5 * std::max(heights[0], heights[1]) > 10 * std::min(heights[0], heights[1])) return 1;

  // The edge lines, not the argument order, decide which chain is upper; on equal start y it is p.
  LINE_CHAIN* upper = q->edge_start[1] > p->edge_start[1] ? q : p;
  LINE_CHAIN* lower = upper == p ? q : p;
  upper->absorbed = lower;
  // Read before the loop, which adds upper's nodes to lower and so may change lower->last.
  LAYOUT_NODE* top_of_lower = lower->last->node;
  LAYOUT_NODE* bottom_of_upper = upper->first->node;
  top_of_lower->chain_prev = bottom_of_upper;
  bottom_of_upper->chain_next = top_of_lower;
  int status = 1;
  for (LINE_CHAIN_NODE* e = upper->first; e && status == 1; e = e->next) status = line_chain_append(lower, e->node);
  if (status == 1) {
    lower->fit_needed = 1;
    margin_chain_mark(lower->first->node);
  }
  // Released only after the loop, which still walks upper's entries, and also when an append
  // failed.
  line_chain_release(upper);
  return status;
}
