// Gap map of a block: how many rows have a wide gap at each horizontal
// position, so that table gutters are not taken for word spaces.
#ifndef ENGINE_GAP_MAP_H
#define ENGINE_GAP_MAP_H

#include <stdint.h>

struct sdk_instance;
struct TO_TEXT_BLOCK;

struct GAP_MAP {
  int16_t total_rows = 0;  // rows with blob boxes; 0 for an empty map
  int16_t min_left = 0;
  int16_t max_right = 0;
  int16_t bucket_size = 0;
  int32_t map_max = 0;         // index of the last bucket
  int16_t* map = nullptr;      // map_max + 1 row counts; null when empty
  uint8_t any_tabs = 0;

  GAP_MAP() = default;
  GAP_MAP(const GAP_MAP&) = delete;
  GAP_MAP& operator=(const GAP_MAP&) = delete;
  ~GAP_MAP() { release(); }

  // Fills the map from the block's rows; 1, 2 (the map stays empty), or -13.
  int build(sdk_instance* instance, TO_TEXT_BLOCK* block);
  // Whether the gap left .. right touches a bucket where more than half of
  // the rows have a wide gap.
  bool in_table_column(int16_t left, int16_t right) const;
  void release();
};

#endif
