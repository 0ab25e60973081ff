// Whether a block is set in evenly sized, roughly square characters whose
// proportional rows are best cut one word per blob, and at which gap.
#ifndef ENGINE_BLOB_GAP_ESTIMATE_H
#define ENGINE_BLOB_GAP_ESTIMATE_H

#include <stdint.h>

struct sdk_instance;
struct TO_TEXT_BLOCK;

// *blob_words on or off; *gap_limit 10000 when off. 1, 2, -13.
int estimate_block_blob_gap(sdk_instance* instance, TO_TEXT_BLOCK* block, bool* blob_words, int32_t* gap_limit);

#endif
