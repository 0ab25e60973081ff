// Word making of a Korean row: blobs of one character (a compact part
// beside a tall stroke) joined, small marks and over-wide blobs told apart
// per run of characters, and words of at most 24 blobs.
#ifndef ENGINE_KO_WORDS_H
#define ENGINE_KO_WORDS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"
#include "textord/square_rows.h"

struct sdk_instance;

// A cell run with two more flags per blob: too wide for one character, and
// whose join count is carried out by merging.
struct KO_CELL_RUN : CELL_RUN {
  uint8_t* alone_flags = nullptr;
  uint8_t* joinable_flags = nullptr;
  KO_CELL_RUN() = default;
  KO_CELL_RUN(const KO_CELL_RUN&) = delete;
  KO_CELL_RUN& operator=(const KO_CELL_RUN&) = delete;
  ~KO_CELL_RUN() {
    free(alone_flags);
    free(joinable_flags);
  }
};

// Blob categories of a Korean run.
enum KO_BLOB_CATEGORY : uint8_t {
  KO_ORDINARY = 0,
  KO_LOW_SMALL = 1,
  KO_LOW_SMALL_TALL = 2,
  KO_UPPER_SMALL = 3,
  KO_TALL_NARROW = 4,
  KO_TOO_WIDE = 5,
};

// first and last must be set. categories (optional, a blob each) gets the
// category of each blob. 1, 2 (arrays freed), -13.
int classify_ko_run_blobs(const BOX16* boxes, int32_t pitch, KO_CELL_RUN* run, uint8_t* categories = nullptr);
void free_ko_cell_run(KO_CELL_RUN* run);

// The word of one over-wide blob, for the word recognition of Korean rows.
inline uint8_t& word_single_wide_blob(WERD* word) { return word->extra_mark; }

// *out is null when the row makes no words. 1, 2, -13, or a word's or text
// row's failure.
int make_ko_words(sdk_instance* instance, TO_ROW* row, TEXT_ROW** out);

#endif
