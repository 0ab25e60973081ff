// Blocks laid out in columns: the blob boxes are swept band by band and
// gathered into columns by horizontal overlap. Horizontal text makes one new
// block per column; vertical (East Asian) text makes one row per column.
#ifndef ENGINE_COLUMN_SPLIT_H
#define ENGINE_COLUMN_SPLIT_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;

struct COLUMN_SPAN {
  int16_t left = 0;
  int16_t right = 0;
  BLOBNBOX_LIST blobs;
};

enum COLUMN_VERDICT { COLUMN_JOIN = 0, COLUMN_LEAVE = 1, COLUMN_NEW = 2 };

// Sort orders over blob box pointers: lowest bottom first / highest top first.
int compare_bottoms(const void* a, const void* b);
int compare_tops(const void* a, const void* b);

void add_blob_to_column(COLUMN_SPAN** table, int32_t index, BLOBNBOX* blob, float right, float left, float row_size);
int choose_column(sdk_instance* instance, COLUMN_SPAN** table, int32_t candidate, int32_t live, float right, float left,
                  float row_size, int32_t* chosen, int32_t* new_live, int32_t* verdict);
int make_column_block(BLOBNBOX_LIST* blobs, int32_t height_range, TO_TEXT_BLOCK** out);
// New blocks go to the out list, left to right.
int split_columnar_block(sdk_instance* instance, TO_TEXT_BLOCK* block, TO_TEXT_BLOCK_LIST* out);

int make_vertical_columns(sdk_instance* instance, TO_TEXT_BLOCK* block);
int make_column_row(sdk_instance* instance, TO_TEXT_BLOCK* block, BLOBNBOX_LIST* blobs, TO_ROW** out);

#endif
