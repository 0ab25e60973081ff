// The stem of a 't', '1' or 'l': the band between the outline's left and
// right edges on three levels of the lower half, with the extremes of the
// arms above it, the foot below it and the top row; gathered over every
// ring of the blob.
#ifndef ENGINE_STEM_MEASURES_H
#define ENGINE_STEM_MEASURES_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct EDGE_POINT;

struct STEM_MEASURES {
  int lx, rx;                 // stem edges at a third of the height
  int min13, max13, min_m, max_m, min35, max35;
  int ur_max, ul_min;         // upper right and upper left arm extremes
  int low_max, low_min;       // foot extremes below a third
  int tl_min, tl_max;         // around the points on the top row
  int up_min;                 // leftmost point above a third
  int n14;                    // lower-closed crossings of a quarter
  bool one_sided;             // no touching step on one side: mean stem
  // Derived once the stem is fixed.
  int s, u, sc, la, ra;
};

// Touching a level: step_y != 0 and min <= l <= max.
bool step_touches_level(const EDGE_POINT* p, int l);

void gather_stem_measures(const CHOP_OUTLINE* first, int left, int bottom, int width, int height, STEM_MEASURES* m);
// Replaces the stem by the means of the three levels' extremes.
void use_mean_stem(STEM_MEASURES* m);
// Sets one_sided and the mean stem when a side has no touching step.
void fix_stem(STEM_MEASURES* m, int left, int width);
void derive_stem(STEM_MEASURES* m);
// The three smallest and the three largest abscissae are pairwise different.
bool stem_levels_differ(const STEM_MEASURES* m);

// Smallest and largest abscissa of eleven levels' upper-closed crossings.
struct ELEVEN_LEVELS {
  int lo[12], hi[12];  // 1..11
};
void gather_eleven_levels(const CHOP_OUTLINE* first, int left, int bottom, int width, int base, int step,
                          ELEVEN_LEVELS* levels);

#endif
