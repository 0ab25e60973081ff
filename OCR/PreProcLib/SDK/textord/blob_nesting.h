// Nesting of a block's outlines into outline-coded blobs: outlines go into
// 16-pixel buckets by the bottom-left corner of their box, so the outlines
// inside one are found in the buckets its box covers. An outline with too
// many or too doubtful children is not a parent: it becomes a rejected blob
// on its own and its children become blobs of their own.
#ifndef ENGINE_BLOB_NESTING_H
#define ENGINE_BLOB_NESTING_H

#include <stdint.h>

#include "ccstruct/c_blob.h"
#include "ccstruct/chain_outline.h"
#include "ccstruct/geometry.h"

struct sdk_instance;

constexpr int32_t kOutlineBucketSize = 16;

struct OUTLINE_GRID {
  ICOORD origin;
  ICOORD top_right;
  int16_t columns = 0;
  int16_t rows = 0;
  CHAIN_OUTLINE_LIST* cells = nullptr;
  int32_t cursor = 0;

  OUTLINE_GRID() = default;
  ~OUTLINE_GRID() { delete[] cells; }  // outlines still in cells go with them
  OUTLINE_GRID(const OUTLINE_GRID&) = delete;
  OUTLINE_GRID& operator=(const OUTLINE_GRID&) = delete;

  int init(ICOORD bottom_left, ICOORD top_right);  // 1, or 2
  // Cell column and row of a point, kept inside the grid.
  int32_t column_of(int32_t x) const;
  int32_t row_of(int32_t y) const;
  CHAIN_OUTLINE_LIST* cell(int32_t column, int32_t row) const { return &cells[column + columns * row]; }
};

// What the nesting needs of a block: its box, its rectangle and where its
// blobs go.
struct NESTING_TARGET {
  BOX16 box;
  BOX16 rect;
  C_BLOB_LIST* blobs = nullptr;
};

int nest_outlines_into_blobs(sdk_instance* instance, const NESTING_TARGET& block, ICOORD bottom_left,
                             ICOORD top_right, CHAIN_OUTLINE_LIST* outlines, int32_t row_flip_height);
int drain_buckets_into_blobs(sdk_instance* instance, const NESTING_TARGET& block, OUTLINE_GRID* grid);
// The inner outlines the top-level tally found, in visiting order, so that
// taking them needs no second containment test.
struct NESTING_INNER_HITS {
  static constexpr int32_t kRoom = 64;
  const CHAIN_OUTLINE* found[kRoom];
  int32_t count = 0;
  bool overflowed = false;
  void add(const CHAIN_OUTLINE* o) {
    if (count < kRoom)
      found[count++] = o;
    else
      overflowed = true;
  }
};

// hits, when given, gets the outlines found inside at the top level.
int32_t tally_inner_outlines(OUTLINE_GRID* grid, sdk_instance* instance, const CHAIN_OUTLINE* outline,
                             int32_t budget, NESTING_INNER_HITS* hits = nullptr);
// With the hits of a finished tally on the unchanged grid, takes those
// without testing again; otherwise tests each outline.
void take_inner_outlines(OUTLINE_GRID* grid, const CHAIN_OUTLINE* outline, SLINK_ITERATOR* blob_it,
                         const NESTING_INNER_HITS* hits = nullptr);
bool admit_as_parent(sdk_instance* instance, OUTLINE_GRID* grid, SLINK_ITERATOR* blob_it, BOX16 block_rect);
bool blob_in_zone_polygon(const sdk_instance* instance, const C_BLOB* blob);

#endif
