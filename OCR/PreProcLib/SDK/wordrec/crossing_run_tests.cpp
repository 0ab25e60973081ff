#include "wordrec/crossing_run_tests.h"

#include "wordrec/shape_frame.h"

namespace {

constexpr int kLevels = 10;

struct RUN_SCAN {
  CROSSING_LIST level[kLevels];
  int i1, i2, i3, i4, i5;
};

// Fills the ten level lists and the run indices; false when the outline
// does not show the two-four-two-four-two pattern.
bool scan_runs(const CHOP_OUTLINE* outline, int bottom, int height, RUN_SCAN* s) {
  if (!outline || !outline->first_point) return false;
  int level_y[kLevels];
  for (int i = 0; i < kLevels; ++i) {
    level_y[i] = bottom + height / 20 + (i * frac(height, 9, 10)) / 10;
    crossing_list_init(&s->level[i], 4, true);
  }
  for (const EDGE_POINT* p : ring(outline))
    for (int i = 0; i < kLevels; ++i)
      if (crosses_level(p, level_y[i], CROSS_LOWER_CLOSED)) crossing_list_add(&s->level[i], level_abscissa(p, level_y[i]));
  for (int i = 0; i < kLevels; ++i) crossing_list_sort(&s->level[i]);
  if (s->level[0].count != 2 || s->level[kLevels - 1].count != 2) return false;
  s->i1 = s->i2 = s->i3 = s->i4 = s->i5 = -1;
  for (int i = kLevels - 1; i >= 0 && s->i5 < 0; --i) {
    int n = s->level[i].count;
    if (s->i1 < 0) {
      if (n == 4) s->i1 = s->i2 = i;
    } else if (s->i3 < 0) {
      if (n == 4) s->i2 = i;
      else if (n == 2) s->i3 = s->i4 = i;
    } else {
      if (n == 2) s->i4 = i;
      else if (n == 4) s->i5 = i;
    }
  }
  return s->i1 >= 0 && s->i2 >= 0 && s->i3 >= 0 && s->i4 >= 0 && s->i5 >= 0;
}

// The upper run's right arm lies right of 45% of the width.
bool upper_run_holds(const RUN_SCAN& s, int left, int width) {
  int limit = left + frac(width, 45, 100);
  for (int j = s.i2; j <= s.i1; ++j)
    if (s.level[j].at[2] <= limit) return false;
  return true;
}

}  // namespace

int char_shape_test_57(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  RUN_SCAN s;
  if (!scan_runs(outline, bottom, height, &s)) return 0;
  int centre = left + width / 2;
  bool middle = true;
  for (int j = s.i4; j <= s.i3; ++j)
    if (s.level[j].at[1] >= centre) middle = false;
  const CROSSING_LIST& below = s.level[s.i5 - 1];
  if (below.count != 4) return 0;
  int m = s.level[s.i5].at[2] < below.at[2] ? s.level[s.i5].at[2] : below.at[2];
  bool lower = true;
  for (int k = s.i5 - 2; k >= 0; --k)
    if (s.level[k].count == 4 && s.level[k].at[2] < m) lower = false;
  return upper_run_holds(s, left, width) && middle && lower ? 'G' : 0;
}

int char_shape_test_58(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  RUN_SCAN s;
  if (!scan_runs(outline, bottom, height, &s)) return 0;
  int centre = left + width / 2;
  int middle = (s.i3 + s.i4) / 2;
  if (s.level[middle].at[1] < centre) return 0;
  // The lower bowl's right side: the third crossing of the first level of
  // the lower run (a level of the middle run has no third crossing).
  if (s.level[s.i5].at[2] < centre) return 0;
  return upper_run_holds(s, left, width) ? 'S' : 0;
}
