// Tidying of finished text rows: rows of noise, flat baseline pieces under
// tall blobs, and noise inside a row's words (thin strokes, speck runs,
// tiny and stray outlines).
#ifndef ENGINE_ROW_TIDYING_H
#define ENGINE_ROW_TIDYING_H

#include <stdint.h>

#include "ccstruct/c_blob.h"
#include "ccstruct/text_block.h"

struct sdk_instance;

constexpr uint16_t W_FIXED_PITCH = 0x100;

bool is_junk_row(const sdk_instance* instance, const TEXT_ROW* row);
int flatten_row_baseline(sdk_instance* instance, TEXT_ROW* row);

int clean_row_words(sdk_instance* instance, TEXT_ROW* row);
// The iterator stands at the word; new words go in after it.
int split_speck_run(WERD* word, SLINK_ITERATOR* row_words, int32_t split_y, int32_t least_run, WERD** rest,
                    bool* split, double speck_size);
int clean_blob_outlines(CHAIN_OUTLINE_LIST* outlines, int32_t tiny, int32_t blob_height, bool use_occupancy,
                        float x_height);
void remove_tiny_outlines(CHAIN_OUTLINE_LIST* outlines, int32_t tiny);
void remove_stray_outlines(CHAIN_OUTLINE_LIST* outlines, int32_t tiny);

#endif
