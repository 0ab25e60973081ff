// The layout's values on a block in progress, named: the record keeps them
// in its general-purpose fields (the hand-over of a region's block writes
// them, row finding and the output read them).
#ifndef ENGINE_LAYOUT_BLOCK_FIELDS_H
#define ENGINE_LAYOUT_BLOCK_FIELDS_H

#include "ccstruct/blob_box.h"

inline int32_t& block_region_index(TO_TEXT_BLOCK* b) { return b->block_ints_a[0]; }
inline int32_t& block_region_count(TO_TEXT_BLOCK* b) { return b->block_ints_a[1]; }
inline int32_t& block_vertical(TO_TEXT_BLOCK* b) { return b->block_ints_b[0]; }
inline int32_t& block_rotation_angle(TO_TEXT_BLOCK* b) { return b->block_ints_b[1]; }
inline int32_t& block_rotation_confidence(TO_TEXT_BLOCK* b) { return b->columnar; }
inline int32_t& block_group_block_count(TO_TEXT_BLOCK* b) { return b->columnar_done; }
inline uint8_t& block_split_off_mark(TO_TEXT_BLOCK* b) { return b->block_byte; }

#endif
