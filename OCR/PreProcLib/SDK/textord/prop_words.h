// Word making of a proportional row: the row's blob boxes gathered into
// words at the gaps the word-break decision calls spaces (or, for rows of
// one word per character, at gaps over a limit), with the row's repeated
// character words put back in their places.
#ifndef ENGINE_PROP_WORDS_H
#define ENGINE_PROP_WORDS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"

struct sdk_instance;

// *out is null when the row has no blob boxes. The row's blobs and repeated
// words are taken over; its boxes stay. 1, 2, -13.
int make_prop_words(sdk_instance* instance, TO_ROW* row, TEXT_ROW** out);
int make_blob_words(sdk_instance* instance, TO_ROW* row, int32_t gap_limit, TEXT_ROW** out);

// Blanks a repeated-character word stands apart by, for its side gap: 0
// when the gap is within its own letter spacing; at least 1 otherwise, at
// most 255, and 1 when the space size is not positive.
uint8_t repeated_word_blanks(const sdk_instance* instance, const WERD* word, int32_t gap, float space_size,
                             bool before_word);

#endif
