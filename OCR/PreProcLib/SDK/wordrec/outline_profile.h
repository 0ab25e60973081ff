// Side profiles of one outline for the shape rules: for each side asked for
// (left, right, top, bottom) at most ten straight segments over rows or
// columns, keeping for each position only the outermost edge, then read as
// values or as depths from the side's extreme. Plain data on the caller's
// stack; it points into the outline's ring and must not outlive it.
#ifndef ENGINE_OUTLINE_PROFILE_H
#define ENGINE_OUTLINE_PROFILE_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct EDGE_POINT;

constexpr int kOutlineProfileSegments = 10;
constexpr int kOutlineProfileNone = 32767;

enum OUTLINE_PROFILE_SIDE_CODE : uint8_t {
  PROFILE_LEFT = 1,
  PROFILE_RIGHT = 2,
  PROFILE_TOP = 4,
  PROFILE_BOTTOM = 8
};

struct OUTLINE_PROFILE_SEGMENT {
  const EDGE_POINT* edge;
  int16_t from, to;                // covered range of rows (left, right) or columns (top, bottom)
  int16_t value_from, value_to;    // x (left, right) or y (top, bottom) of the edge there
  int16_t level;                   // twice the edge's mean position: the outermost wins
  int16_t depth_from, depth_to;    // distance from the side's extreme
  float slope;
};

struct OUTLINE_PROFILE_SIDE {
  OUTLINE_PROFILE_SEGMENT segments[kOutlineProfileSegments];
  int16_t count;
  uint8_t code;
  uint8_t orientation;  // 1: segments run over rows
  const EDGE_POINT* start;
  const EDGE_POINT* end;
};

struct OUTLINE_PROFILE {
  OUTLINE_PROFILE_SIDE sides[4];  // codes 1, 2, 4, 8
  uint8_t mask;
  int16_t left, top, right, bottom;
};

// The caller zeroes the profile and sets the mask first.
void outline_profile_init(OUTLINE_PROFILE* profile, int16_t left, int16_t top, int16_t right, int16_t bottom,
                          const EDGE_POINT* start);
void outline_profile_build(OUTLINE_PROFILE* profile);
// Zeroes, initialises from the outline's box and ring, and builds.
void outline_profile_make(OUTLINE_PROFILE* profile, const CHOP_OUTLINE* outline, uint8_t mask);
// The side's value (absolute) or depth at position; 32767 where no segment
// covers it.
int outline_profile_value(const OUTLINE_PROFILE* profile, int side, int position, bool absolute);
// count (height, width) pairs at evenly spaced rows from the left and right
// sides.
void outline_profile_widths(const OUTLINE_PROFILE* profile, int count, int32_t* out);

const OUTLINE_PROFILE_SIDE* outline_profile_side(const OUTLINE_PROFILE* profile, int code);

#endif
