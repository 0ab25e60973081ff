// Splitting a blob of touching characters: the vertical profile of its
// widest outline (ink per column, narrow valleys, holes and dots lying over
// it, and a test for four full-height legs) gives the columns to cut at; the
// outline is cut there and the blob replaced in its word by the pieces.
#ifndef ENGINE_WIDE_BLOB_SPLIT_H
#define ENGINE_WIDE_BLOB_SPLIT_H

#include <stdint.h>

#include "ccstruct/c_blob.h"

class Classifier;
struct sdk_instance;
struct WERD_RES;
struct TEXT_ROW;
struct TEXT_BLOCK;

// 1 (also when nothing is cut or the blob is not in the word), 2 with the
// word unchanged, or a callee's failure.
int split_wide_blob(Classifier* recogniser, sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row,
                    const TEXT_BLOCK* block, C_BLOB* blob);
// Adds 1 over the columns each outline of the list (and each nested one)
// shares with the widest outline, whose x-range starts at origin.
int mark_outline_columns(const CHAIN_OUTLINE_LIST* outlines, int32_t* coverage, const CHAIN_OUTLINE* widest,
                         int32_t origin);
// The four-leg test on the blob's first outline within the box; when the
// pattern is there *found is set and the cut flags may be rewritten. 1.
int measure_blob_profile(const C_BLOB* blob, BOX16 box, uint8_t* cuts, int32_t length, bool* found);
int compare_ints(const void* a, const void* b);
int compare_stroke_candidates(const void* a, const void* b);

#endif
