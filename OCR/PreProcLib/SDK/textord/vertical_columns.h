// Vertical text columns after they are made: close columns merged, every
// blob box handed to the column it overlaps most, stacked pieces of one
// character joined, heights estimated; then one word per character.
#ifndef ENGINE_VERTICAL_COLUMNS_H
#define ENGINE_VERTICAL_COLUMNS_H

#include <stdint.h>
#include <stdlib.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"

struct sdk_instance;

int fit_vertical_columns(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser, float gradient);
int merge_close_columns(sdk_instance* instance, TO_TEXT_BLOCK* block);
int assign_blobs_to_columns(sdk_instance* instance, TO_TEXT_BLOCK* block);
int join_character_pieces(sdk_instance* instance, TO_TEXT_BLOCK* block);

struct COLUMN_SEGMENT {
  int32_t first = 0;
  int32_t last = 0;
  int32_t pitch = 0;
  int32_t cell_kind = 2;
  int32_t grid_kind = 0;
  int32_t cell_count = 0;
  int32_t* cell_positions = nullptr;
  int32_t* cell_of_box = nullptr;
  uint8_t* cell_hints = nullptr;
  ~COLUMN_SEGMENT() {
    free(cell_positions);
    free(cell_of_box);
    free(cell_hints);
  }
};

// out: the column's text row, or none when no word was made.
int make_column_words(sdk_instance* instance, TO_ROW* column, TEXT_ROW** out);
int measure_column_pitch(const BOX16* boxes, const uint8_t* full_size, int32_t first, int32_t last, int32_t tallest,
                         int32_t* pitch, int32_t* kind);
int split_wide_column_blobs(BLOBNBOX_LIST* blobs, BOX16** boxes, uint8_t** full_size, int32_t* count, int32_t pitch);
int split_column_blob_outlines(CHAIN_OUTLINE_LIST* outlines, C_BLOB** out, BOX16 reference, float scale_x, float scale_y);
int make_column_cells(const uint8_t* full_size, const BOX16* boxes, int32_t pitch, COLUMN_SEGMENT* segment);

#endif
