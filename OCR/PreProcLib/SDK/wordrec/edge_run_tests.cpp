/*
 * Tells straight edges from curved ones by projecting the steps of a ring onto rows or columns and
 * measuring how much of the covered run is straight. The tests sort steps by region and direction
 * into RunTable objects, analyse turns a table into a Run, and length and share limits give the
 * character. choose settles which of two opposite directions stands for a side. A result of 0
 * means undecided, and char_shape_test_212 hands disagreements between its top and bottom to
 * char_shape_test_211.
 */
#include "wordrec/edge_run_tests.h"

#include <stdlib.h>
#include <string.h>

#include "wordrec/shape_frame.h"

namespace {

constexpr int kRunTable = 750;

// Marks of one class of steps along rows or columns, with their count and
// the sum of their end coordinates across the table.
struct RunTable {
  // 0 is a cell no step has covered, 1 a cell of the wanted slope, 255 a covered cell of another
  // slope; a later step overwrites an earlier mark.
  uint8_t mark[kRunTable];
  int count = 0, sum = 0;
  RunTable() { memset(mark, 0, sizeof mark); }
  // Cells from a inclusive toward b exclusive, relative to origin.
  void add(int a, int b, int origin, bool wanted, int across) {
    // Counted before the early return: a step that covers no cell still moves the mean.
    ++count;
    sum += across;
    if (a == b) return;
    const int dir = b > a ? 1 : -1;
    // Only cells inside the table; a step may run far outside it.
    int from = a - origin, to = b - origin - dir;
    // From 10 toward 7 with origin 0 the ends are 10 and 8, so cells 8 to 10 are marked whichever
    // way the step runs.
    int lo = imax(imin(from, to), 0), hi = imin(imax(from, to), kRunTable - 1);
    for (int i = lo; i <= hi; ++i) mark[i] = wanted ? 1 : 255;
  }
  bool exists() const { return count > 0; }
  // Each across value adds up both ends of a step, hence the 2: steps from 10 to 12 and from 14 to
  // 14 give 50 / 4 = 12.
  int mean() const { return count ? sum / (2 * count) : 0; }
};

struct Run {
  int len = 0, good = 0;
  bool single = true;
};

// Measures the first unbroken run; a marked cell after a gap clears single, and choose then
// rejects the table. An empty table gives length 0 with single still true.
Run analyse(const RunTable& t) {
  Run r;
  int i = 0;
  while (i < kRunTable && t.mark[i] == 0) ++i;
  while (i < kRunTable && t.mark[i] != 0) {
    ++r.len;
    if (t.mark[i] == 1) ++r.good;
    ++i;
  }
  for (; i < kRunTable; ++i)
    if (t.mark[i] != 0) r.single = false;
  return r;
}

// The side's run from its two tables: prefer_larger picks the larger mean
// on two single tables (the first on ties), else the smaller one.
bool choose(const RunTable& first, const RunTable& second, bool prefer_larger, Run* out) {
  Run a = analyse(first), b = analyse(second);
  if (first.exists() && second.exists()) {
    if (!a.single || !b.single) return false;
    bool take_first = prefer_larger ? first.mean() >= second.mean() : first.mean() <= second.mean();
    *out = take_first ? a : b;
    return true;
  }
  if (first.exists() && a.single) {
    *out = a;
    return true;
  }
  if (second.exists() && b.single) {
    *out = b;
    return true;
  }
  return false;
}

enum Verdict { NONE, STRAIGHT, CURVED };

}  // namespace

int char_shape_test_211(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, void*) {
  const int w = width, h = height, x_mid = left + w / 2;
  if (outline_count(first) != 2 || h >= kRunTable) return 0;
  const CHOP_OUTLINE* outer = outer_by_bottom(first, bottom);
  RunTable left_fall, left_rise, right_fall, right_rise;
  for (const EDGE_POINT* p : ring(outer)) {
    const int nx = p->x + p->step_x, ny = p->y + p->step_y;
    const bool right = imin(p->x, nx) > x_mid, leftside = imax(p->x, nx) < x_mid;
    // Steps that touch or cross the middle column belong to neither side.
    if (!right && !leftside) continue;
    const bool steep = abs(p->step_y) >= 7 * abs(p->step_x);
    RunTable& t = leftside ? (p->step_y >= 1 ? left_rise : left_fall) : (p->step_y >= 1 ? right_rise : right_fall);
    t.add(p->y, ny, bottom, steep, p->x + nx);
  }
  const int long_run = frac(h, 2, 3);
  auto judge = [&](const Run& r) {
    // With h = 90 a run needs more than 60 rows; of 61 rows, 25 steep ones make the side straight,
    // 24 leave it curved.
    if (r.len <= long_run) return NONE;
    return r.good >= 0.4 * r.len ? STRAIGHT : CURVED;
  };
  Run lr, rr;
  Verdict lv = choose(left_fall, left_rise, true, &lr) ? judge(lr) : NONE;
  if (!choose(right_fall, right_rise, true, &rr) || rr.len <= long_run) return 0;
  if (judge(rr) == STRAIGHT) return lv == STRAIGHT ? '0' : 0;
  if (lv == STRAIGHT) return 'D';
  return lv == CURVED ? 'O' : 0;
}

int char_shape_test_212(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, void* passed_on) {
  const int w = width, h = height;
  if (outline_count(first) != 2 || w >= kRunTable) return 0;
  const CHOP_OUTLINE* outer = outer_by_bottom(first, bottom);
  const EDGE_POINT *top = outer->first_point, *low = outer->first_point;
  for (const EDGE_POINT* p : ring(outer)) {
    if (p->y > top->y) top = p;
    if (p->y < low->y) low = p;
  }
  const int top_flat = imax(abs(top->prev_point->step_x), abs(top->step_x));
  const EDGE_POINT* s = abs(low->prev_point->step_x) > abs(low->step_x) ? low->prev_point : low;
  // With w = 60, steps longer than 18 at both extremes give '0' and steps shorter than 6 at both
  // give 'O'; other mixes go on to the column tables.
  if (top_flat > 0.3 * w && abs(s->step_x) > 0.3 * w) return '0';
  if (top_flat < 0.1 * w && abs(s->step_x) < 0.1 * w) return 'O';
  const int y23 = bottom + frac(h, 2, 3);
  RunTable top_left, top_right, low_left, low_right;
  for (const EDGE_POINT* p : ring(outer)) {
    const int nx = p->x + p->step_x, ny = p->y + p->step_y;
    const bool in_top = imin(p->y, ny) > y23, in_low = imax(p->y, ny) < y23;
    if (!in_top && !in_low) continue;
    const bool flat = abs(p->step_x) >= 5 * abs(p->step_y);
    RunTable& t = in_top ? (p->step_x <= 0 ? top_left : top_right) : (p->step_x <= 0 ? low_left : low_right);
    t.add(p->x, nx, left, flat, p->y + ny);
  }
  const int long_run = frac(w, 2, 3);
  auto verdict = [&](bool has, const Run& r) -> int {
    if (!has || r.len <= long_run) return 0;
    if (r.good >= frac(3, r.len, 4)) return '0';
    if (r.good <= r.len / 4) return 'O';
    return 0;
  };
  Run tr, br;
  int tv = verdict(choose(top_left, top_right, true, &tr), tr);
  int bv = verdict(choose(low_left, low_right, false, &br), br);
  // Two undecided verdicts are equal too and return 0 here; only a disagreement reaches the
  // row-based test.
  if (tv == bv) return tv;
  return char_shape_test_211(instance, first, left, bottom, width, height, passed_on);
}

int char_shape_test_213(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const int w = width, h = height;
  if (!first || first->next_outline || w >= kRunTable) return 0;
  const int lo = bottom + h / 4, hi = bottom + frac(h, 3, 4), y23 = bottom + frac(h, 2, 3);
  int diagonals = 0, top_steps = 0, top_sum = 0;
  RunTable leftward, rightward;
  for (const EDGE_POINT* p : ring(first)) {
    const int nx = p->x + p->step_x, ny = p->y + p->step_y;
    // The diagonal stroke has two long edges, so exactly two steps at least half the height tall,
    // each with an end outside the middle half of the rows, settle 'Z' at once.
    if (abs(p->step_y) >= h / 2 && (p->y < lo || p->y > hi || ny < lo || ny > hi)) ++diagonals;
    if (imin(p->y, ny) <= y23) continue;
    ++top_steps;
    top_sum += p->y + ny;
    const bool flat = abs(p->step_x) >= 5 * abs(p->step_y);
    (p->step_x <= 0 ? leftward : rightward).add(p->x, nx, left, flat, p->y + ny);
  }
  if (diagonals == 2) return 'Z';
  Run lr = analyse(leftward), rr = analyse(rightward);
  if (top_steps == 0 || !rr.single || !leftward.exists() || !lr.single) return 0;
  // Picks the upper edge of the bar: if the leftward steps lie below the mean of all top steps,
  // the rightward ones lie above it. With no rightward steps both means are equal and lr is taken.
  const Run& r = leftward.mean() < top_sum / (2 * top_steps) ? rr : lr;
  if (r.len <= frac(w, 2, 3)) return 0;
  if (r.good >= frac(3, r.len, 4)) return 'Z';
  return r.good <= r.len / 4 ? '2' : 0;
}
