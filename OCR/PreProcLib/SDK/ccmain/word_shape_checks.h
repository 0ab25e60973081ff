// The first pass's look at a word's blob boxes before reading it: over-wide
// blobs go to the wide-blob split, and flags tell how regular the blobs are.
#ifndef ENGINE_WORD_SHAPE_CHECKS_H
#define ENGINE_WORD_SHAPE_CHECKS_H

#include <stdint.h>

class Classifier;
struct sdk_instance;
struct WERD_RES;
struct TEXT_ROW;
struct TEXT_BLOCK;

struct WORD_SHAPE_CHECKS {
  bool uniform_heights = false;  // heights within a tenth of their average
  bool aligned_bottoms = false;  // bottoms within a tenth of the average height
  bool ends_agree = false;       // the first and last tall blobs agree
  int32_t blob_count = 0;        // after the splits
};

// Fills the checks and the word result's square-blob flag; 1, or the wide
// split's failure.
int check_word_shapes(Classifier* recogniser, sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row,
                      const TEXT_BLOCK* block, WORD_SHAPE_CHECKS* out);

#endif
