// Side profiles: the part of an outline visible from the left, right, top
// or bottom, as at most ten straight segments along the side's axis, and
// the tests that read them ('r' against 'n', 'P' against 'F', 'f', 'E'
// against 'C'). The classifier's side-profile builder fills the segment
// lists of the sides a caller asks for between points it picks itself.
#ifndef ENGINE_SIDE_PROFILE_H
#define ENGINE_SIDE_PROFILE_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct EDGE_POINT;
struct sdk_instance;

enum PROFILE_SIDE : uint8_t { SIDE_LEFT = 1, SIDE_RIGHT = 2, SIDE_TOP = 4, SIDE_BOTTOM = 8 };

constexpr int kProfileSegments = 10;
constexpr int kNoProfileValue = 32767;

struct PROFILE_SEGMENT {
  const EDGE_POINT* origin_point;  // start of the step the segment came from
  int16_t lo, hi;                  // covered span along the axis
  int16_t depth_lo, depth_hi;      // x (left, right) or y (top, bottom) at lo and hi
  int16_t order_key;               // sum of the step's two end depths
  int16_t inset_lo, inset_hi;      // depths from the profile's outermost one
  float slope;                     // depth change per unit along the axis
};

struct SIDE_PROFILE {
  uint8_t side;
  uint8_t axis_vertical;  // 1: segments span y, depth is x
  const EDGE_POINT* start_point;
  const EDGE_POINT* end_point;
  int16_t count;
  PROFILE_SEGMENT segments[kProfileSegments];
};

// Builds one side of the outline between its extreme points.
void build_side_profile(const CHOP_OUTLINE* outline, uint8_t side, SIDE_PROFILE* profile);
// Builds the profile between the profile's own start and end points.
void build_side_profile_between(SIDE_PROFILE* profile);
// Inset (from the outermost depth) and raw depth at t; false when no
// segment covers t.
bool profile_inset_at(const SIDE_PROFILE* profile, int t, int* inset);
int profile_raw_at(const PROFILE_SEGMENT* segment, int t);

int char_shape_test_76(const CHOP_OUTLINE* outline, int16_t width);               // 'n' or 'r'
int char_shape_test_77(const CHOP_OUTLINE* outline);                              // 'F' or 'P'
int char_shape_test_78(const CHOP_OUTLINE* outline, int16_t width);               // 'f' or 0
int char_shape_test_79(const CHOP_OUTLINE* outline, int16_t left, int16_t width);  // 'E' or 'C'
// 'E' or 'C' for a single outline of capital size on the baseline, else 0.
int char_shape_test_168(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

// The classifier's side-profile builder: four sides, each between two ring
// points, of which those whose code is in `request` are filled.
struct SIDE_SEGMENT {
  int16_t first, last;  // inclusive span on the side's axis
  int16_t base;         // value at `first`
  float slope;
};

struct SIDE_DESCRIPTION {
  const EDGE_POINT* start;
  const EDGE_POINT* end;
  SIDE_SEGMENT segments[kProfileSegments];
  int16_t count;
  uint8_t code;     // 1, 2, 4 or 8
  uint8_t by_rows;  // 1: the axis is y
};

struct SIDE_PROFILE_SET {
  SIDE_DESCRIPTION sides[4];
  uint8_t request;
  int16_t box_left, box_top, box_right, box_bottom;
};

void char_shape_test_264(SIDE_PROFILE_SET* set);
// A side's value at i: trunc(base - (i - first) * slope) for codes 2 and 4,
// trunc(base + (i - first) * slope) for 1 and 8; kNoProfileValue when no
// segment covers i.
int side_value_at(const SIDE_DESCRIPTION* side, int i);

#endif
