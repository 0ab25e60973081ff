// A blob's profile feature record: four edge-distance profiles of 64 bins,
// four projection histograms of 64 bins, their 8-bin group means (raw, unit
// length, unit length per side), the box proportions and a coarse box of up
// to 64 outlines. The record is laid out as one class record of the
// language's class tables (".bin2"), so stored templates and a blob's record
// are read by the same offsets.
#ifndef ENGINE_PROFILE_FEATURES_H
#define ENGINE_PROFILE_FEATURES_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

constexpr int kProfileBins = 64;
constexpr int kProfileEntries = 256;  // four profiles of 64 bins
constexpr int kProfileGroups = 32;    // means of 8 bins
constexpr int kProfileOutlineMax = 64;
constexpr int32_t kProfileNoInk = 256;

struct BLOB_PROFILE_FEATURES {
  // [0..63] from the left per row bin, [64..127] from the top per column bin,
  // [128..191] from the right, [192..255] from the bottom; smallest distance
  // plus 1, kProfileNoInk where no ink lies.
  int32_t edge_distance[kProfileEntries];
  // Rows, columns, the box diagonal and the other diagonal.
  int32_t crossing_count[kProfileEntries];
  float distance_mean[kProfileGroups];
  float count_mean[kProfileGroups];
  float distance_unit[kProfileGroups];
  float count_unit[kProfileGroups];
  float distance_side_unit[kProfileGroups];
  float count_side_unit[kProfileGroups];
  int32_t width;
  int32_t height;
  float aspect;
  int32_t outlines_upper;
  int32_t outlines_lower;
  int32_t outlines_left;
  int32_t outlines_right;
  int32_t outline_count;
  // Per outline: width and height in 64ths of the box plus 1, left and
  // bottom offsets in 64ths.
  int32_t outline_boxes[kProfileOutlineMax][4];
};
static_assert(sizeof(BLOB_PROFILE_FEATURES) == 3872, "one class record of the class tables");

// Each group of 8 of a 32-vector scaled to unit length, a zero group left
// zero: the per-side units of a record, also computed by the class-table
// loader for the records it reads.
void profile_unit_groups(const float* source, float* target);

// Adds one outline's edge distances and projection crossings.
void accumulate_outline_profiles(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left,
                                 int16_t bottom, int16_t width, int16_t height, int32_t* edge_distance,
                                 int32_t* crossing_count);

// Fills the whole record for the outline list (flag unused). Lengths of 0
// (no ink, no crossing) leave the normalised vectors at 0.
void char_shape_test_223(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                         int16_t width, int16_t height, int flag, BLOB_PROFILE_FEATURES* features);

#endif
