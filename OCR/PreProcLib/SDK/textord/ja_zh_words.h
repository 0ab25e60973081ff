// Word making of a Japanese or Chinese row: runs of square characters cut
// at gaps over 7/12 pitch, words of about ten characters cut inside long
// runs where no blob joins the next, very long words split at their widest
// gaps, and each blob's join hint for the recognition steps.
#ifndef ENGINE_JA_ZH_WORDS_H
#define ENGINE_JA_ZH_WORDS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"

struct sdk_instance;

// *out is null when the row makes no words. The row's blobs go into the
// words; its boxes stay. 1, 2, -13, or a word's or text row's failure.
int make_ja_zh_words(sdk_instance* instance, TO_ROW* row, TEXT_ROW** out);
// ends[k] = 1 where a word ends after blob k of the run first..last; a blob
// is free when its join value is 0 or -1.
void mark_run_word_ends(uint8_t* ends, int32_t first, int32_t last, const int8_t* joins);
// Splits first..last at its widest gap (the first of equals), and each
// piece of at least limit blobs again; boxes are the row's, in order.
void split_long_word(uint8_t* ends, int32_t first, int32_t last, int32_t limit, const BOX16* boxes);

#endif
