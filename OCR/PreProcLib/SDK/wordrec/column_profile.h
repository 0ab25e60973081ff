// Column profiles of a blob's outlines and what the character-specific split
// finders build on them: band profiles, the gap scan, low points, the
// thinnest-column search and the neck finder of 'M' and 'm'. Profiles live in
// the caller's frame; nothing here allocates.
#ifndef ENGINE_COLUMN_PROFILE_H
#define ENGINE_COLUMN_PROFILE_H

#include <stdint.h>

#include "ccstruct/seg_records.h"

struct sdk_instance;

// Ascending insertion sort of the few values the finders keep.
template <typename T>
inline void sort_values(T* first, T* last) {
  for (T* i = first; i < last; ++i)
    for (T* j = i; j > first && *j < *(j - 1); --j) {
      T swap = *j;
      *j = *(j - 1);
      *(j - 1) = swap;
    }
}

constexpr int32_t kProfileColumns = 750;
constexpr int16_t kNoColumn = -32768;

// The box quadruple the finders receive: left, bottom, width = right - left
// + 1, height = top - bottom + 1.
struct BLOB_FRAME {
  int16_t left, bottom, width, height;
};

struct COLUMN_PROFILE {
  int32_t count[kProfileColumns];
  int32_t sum[kProfileColumns];
  int16_t origin;
  void clear(int16_t origin_x);
};

// Which edges a band profile takes, by their two endpoints' y.
typedef bool (*EDGE_BAND)(const EDGE_POINT* p, const EDGE_POINT* next, int32_t low, int32_t high);
bool band_all(const EDGE_POINT* p, const EDGE_POINT* next, int32_t low, int32_t high);
bool band_at_or_above(const EDGE_POINT* p, const EDGE_POINT* next, int32_t low, int32_t high);  // both y >= low
bool band_below(const EDGE_POINT* p, const EDGE_POINT* next, int32_t low, int32_t high);        // both y < high

// Adds one edge to the profile (edges with no x step add nothing).
void add_edge_to_profile(COLUMN_PROFILE* profile, const EDGE_POINT* p);
// Every edge of every outline in the band.
void build_band_profile(COLUMN_PROFILE* profile, const CHOP_OUTLINE* first, EDGE_BAND band, int32_t low, int32_t high);

// Crossing conventions of the finders.
inline bool crosses_upper_closed(int32_t a, int32_t b, int32_t line) {
  return (a < line && b >= line) || (b < line && a >= line);
}
inline bool crosses_lower_closed(int32_t a, int32_t b, int32_t line) {
  return (a <= line && b > line) || (b <= line && a > line);
}

// Gap scan over relative columns c0 .. c1 - 1 of the counts: the number of
// gaps; the first `capacity` positions go to `positions`.
int32_t scan_gaps(const COLUMN_PROFILE* profile, int32_t c0, int32_t c1, bool closing, int32_t capacity,
                  int32_t* positions);
// The standard range; false when it is empty.
bool standard_gap_range(int16_t width, int32_t* c0, int32_t* c1);

int32_t nearest_low_point_right(const CHOP_OUTLINE* outline, const BLOB_FRAME& frame, int32_t x, int32_t y);
int32_t nearest_low_point_left(const CHOP_OUTLINE* outline, const BLOB_FRAME& frame, int32_t x, int32_t y);

int32_t outline_count(const CHOP_OUTLINE* first);
BLOB_FRAME blob_frame(const CHOP_OUTLINE* first);

// Thinnest column between x_from and x_to (absolute, inclusive).
bool char_shape_test_48(const CHOP_OUTLINE* first, int16_t origin, int16_t width, int32_t x_from, int32_t x_to,
                        int16_t* column, int32_t* thickness);
// Neck of a tall two-legged 'M'/'m'.
bool char_shape_test_49(sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, int16_t* column);

#endif
