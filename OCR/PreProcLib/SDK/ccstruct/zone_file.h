// Zone files (".uzn" beside the page image): rectangles, each made a text
// block instead of the blocks page segmentation would find.
#ifndef ENGINE_ZONE_FILE_H
#define ENGINE_ZONE_FILE_H

#include <stdint.h>

#include "ccutil/engine_string.h"

struct TEXT_BLOCK_LIST;

// name holds the image path without its extension; ".uzn" is appended to
// it. A missing file: ok false, status 1. Otherwise every zone is appended
// to blocks and ok is true; a block that cannot be made ends the reading
// with its status.
int read_unlv_file(STRING* name, int32_t page_height, TEXT_BLOCK_LIST* blocks, bool* ok);
int full_page_block(int32_t width, int32_t height, TEXT_BLOCK_LIST* blocks);

#endif
