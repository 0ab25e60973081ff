// Seams and splits: the cuts the chopper makes across a segmentation blob,
// the seam array of a word (one seam per gap between neighbouring blobs) with
// the reach of each seam's split ends over the neighbouring blobs, and the
// cutting of an outline ring between two of its points.
#ifndef ENGINE_SEAM_H
#define ENGINE_SEAM_H

#include <stdint.h>

#include "ccstruct/seg_records.h"
#include "cutil/plain_list.h"

struct sdk_instance;

// One straight cut; the points belong to the rings.
struct CHOP_SPLIT {
  EDGE_POINT* end_a;
  EDGE_POINT* end_b;
};

// One cut of a blob into two pieces: up to three splits filled from the
// first, and the vertical line that shares the outlines out. A seam owns its
// splits.
struct CHOP_SEAM {
  float score;        // lower is better
  int8_t reach_right; // blobs beyond the right neighbour its ends reach; -1 lost
  int8_t reach_left;
  int16_t cut_x;
  CHOP_SPLIT* first_split;
  CHOP_SPLIT* second_split;
  CHOP_SPLIT* third_split;
};

typedef POINTER_ARRAY SEAM_ARRAY;  // CHOP_SEAM pointers; seam i follows blob i

constexpr int kSeamArrayStartSize = 20;

int make_seam(float score, int16_t cut_x, CHOP_SPLIT* first, CHOP_SPLIT* second, CHOP_SPLIT* third,
              CHOP_SEAM** out);  // 1, or 2
int make_split(EDGE_POINT* end_a, EDGE_POINT* end_b, CHOP_SPLIT** out);  // 1, or 2
void release_split(CHOP_SPLIT* split);
void release_seam(CHOP_SEAM* seam);
int new_seam_array(SEAM_ARRAY** out);
int append_seam(SEAM_ARRAY* array, CHOP_SEAM* seam, SEAM_ARRAY** out);
void release_seam_array(SEAM_ARRAY* array);
inline int32_t seam_count(const SEAM_ARRAY* array) { return array ? static_cast<int32_t>(array->count) : 0; }
inline CHOP_SEAM* seam_at(const SEAM_ARRAY* array, int32_t index) {
  return static_cast<CHOP_SEAM*>(array->entries[index]);
}
// The split in slot 0, 1 or 2, or null.
CHOP_SPLIT* seam_split(const CHOP_SEAM* seam, int slot);
int seam_split_count(const CHOP_SEAM* seam);

// A new point at (x, y) between predecessor and successor; 1, or 2.
int insert_edge_point(int16_t x, int16_t y, EDGE_POINT* successor, EDGE_POINT* predecessor, EDGE_POINT** out);
// Cuts the ring through a and b into two (or joins two rings into one);
// 1, or 2 (the first inserted point then stays).
int cut_outline_between(EDGE_POINT* a, EDGE_POINT* b);
void uncut_outline_between(EDGE_POINT* a, EDGE_POINT* b);

bool seam_touches_split(const CHOP_SEAM* seam, const CHOP_SPLIT* split);
bool seams_share_points(const CHOP_SEAM* seam1, const CHOP_SEAM* seam2);

// Adds the source into the destination and frees the source record (its
// splits move over).
void merge_seam_into(CHOP_SEAM* destination, CHOP_SEAM* source);
// Whether join_seams makes a seam of the two.
bool seams_can_join(const CHOP_SEAM* seam1, const CHOP_SEAM* seam2);
// A new seam that cuts at both places, or null (status 1) when they cannot
// be joined; 2 when out of memory. Its score is seam1's plus seam2's.
int join_seams(const CHOP_SEAM* seam1, const CHOP_SEAM* seam2, CHOP_SEAM** out);

bool blob_holds_split(const CHOP_SPLIT* split, const CHOP_BLOB* blob);
int seam_reach_right(const CHOP_SEAM* seam, const CHOP_BLOB* blob);
int seam_reach_left(sdk_instance* instance, const CHOP_SEAM* seam, const CHOP_BLOB* first_blob,
                    const CHOP_BLOB* blob);
bool seam_fits_at(sdk_instance* instance, const SEAM_ARRAY* seams, int32_t index, const CHOP_BLOB* cut_blob,
                  const CHOP_BLOB* first_blob);
int insert_seam_at(sdk_instance* instance, SEAM_ARRAY* seams, int32_t index, CHOP_SEAM* seam,
                   const CHOP_BLOB* cut_blob, const CHOP_BLOB* first_blob, SEAM_ARRAY** out);

#endif
