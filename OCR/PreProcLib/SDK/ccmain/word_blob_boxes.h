// The boxes of a word's blobs in order, of either blob kind.
#ifndef ENGINE_WORD_BLOB_BOXES_H
#define ENGINE_WORD_BLOB_BOXES_H

#include <vector>

#include "ccstruct/geometry.h"

struct WERD;

std::vector<BOX16> word_blob_boxes(const WERD* word);

#endif
