// After nesting: drop blobs that no longer match the page when outlines came
// from the cache, the small-blob rules of the MRZ, MICR and CMC7 modes, line
// blobs out of the block, and the page's size verdicts (text-size hint, size
// scale, speck page) from the sizes of what is left.
#ifndef ENGINE_BLOB_FILTERS_H
#define ENGINE_BLOB_FILTERS_H

#include "textord/blob_nesting.h"

int finish_block_blobs(sdk_instance* instance, const NESTING_TARGET& block);

#endif
