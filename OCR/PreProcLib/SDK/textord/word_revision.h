// Revisions of a proportional text row's words after they are made: fuzzy
// non-spaces kept only where the blobs sit well on the row's lines, and
// words split at unusually wide letter gaps or joined across unusually
// narrow word gaps.
#ifndef ENGINE_WORD_REVISION_H
#define ENGINE_WORD_REVISION_H

#include <stdint.h>

struct sdk_instance;
struct TEXT_ROW;
struct TO_TEXT_BLOCK;

void review_fuzzy_non_spaces(sdk_instance* instance, TEXT_ROW* row);

// The counts are the block's: gaps (words - 1 over rows with words) and
// words. 1, 2, -13, or a failed word's status.
int revise_prop_row_words(sdk_instance* instance, TO_TEXT_BLOCK* block, TEXT_ROW* row, int32_t block_gap_count,
                          int32_t block_word_count);

#endif
